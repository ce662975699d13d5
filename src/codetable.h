#ifndef CODETABLE_H
#define CODETABLE_H

#include <QByteArray>
#include <QString>

#include <memory>

// The code table as the coding reads it: for each character (a Unicode code
// point) whether the table holds it and the first two bytes of its full code,
// the only part of a full code that a phrase's code ever takes. Kept in
// directly indexed planes of 65536 characters, made when first needed.
// (clang-tidy 14 takes the compiler's own index in the implicit move of
// m_planes for a reserved name of ours.)
// NOLINTNEXTLINE(bugprone-reserved-identifier)
class CodeTable
{
public:
    // Records that the table holds cp with this full code; a later call for
    // the same character replaces the earlier one.
    void insert(char32_t cp, const char *code, qsizetype size);
    // Zero when the table does not hold cp; otherwise a non-zero value whose
    // contributionSize() and contributionByte() give the contribution.
    quint32 find(char32_t cp) const
    {
        const quint32 *plane = cp <= 0x10FFFF ? m_planes[cp >> 16].get() : nullptr;
        return plane ? plane[cp & 0xFFFF] : 0;
    }
    static int contributionSize(quint32 entry) { return int(entry >> 24) & 3; }
    static char contributionByte(quint32 entry, int i) { return char(entry >> (8 * i)); }

private:
    std::unique_ptr<quint32[]> m_planes[17];
};

// Adds the entries of a code table file's bytes to table: CRs dropped, LF
// lines, a line an entry only when it holds exactly one TAB; later lines win.
// A key that is not exactly one character can never be looked up, so it is
// not kept.
void parseCodeTable(const QByteArray &bytes, CodeTable &table);

// Reads a code table file into table; false when the path names no regular
// file, or the file does not open or cannot be read whole.
bool readCodeTableFile(const QString &path, CodeTable &table);

#endif // CODETABLE_H
