#ifndef WIDGET_H
#define WIDGET_H

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <limits>
#include <memory>

namespace Ui {
class Widget;
}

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

// The phrases of a phrase file: its text as UTF-8 without CRs, one entry a
// line. No entry holds LF, so the lines are the list, and one buffer holds it
// without an allocation per phrase.
using PhraseList = QByteArray;

// Reads a phrase file into phrases; false when the path names no regular
// file, or the file does not open or cannot be read whole, or its text as
// UTF-8 would not fit in one byte array. A file of zero bytes leaves phrases
// as they were.
bool readPhraseFile(const QString &path, PhraseList &phrases);

// What one QByteArray can hold.
constexpr qsizetype kMaxResultSize = std::numeric_limits<int>::max() - 64;

// Appends "phrase TAB code LF", in UTF-8, for every non-empty entry. When
// the lines would take result past limit bytes (a line needs room for the
// longest code it could have), result is left as it was and the answer is
// false.
bool appendResultLines(const PhraseList &phrases, const CodeTable &table, QByteArray &result,
                       qsizetype limit = kMaxResultSize);

enum class WriteStatus { Written, OpenFailed, WriteFailed };

// Empties or creates the file at path and writes bytes to it.
WriteStatus writeResultFile(const QString &path, const QByteArray &bytes);

class Widget : public QWidget
{
    Q_OBJECT

public:
    explicit Widget(QWidget *parent = nullptr);
    ~Widget() override;

private slots:
    void MaBiao();
    void LoadWords();
    void ResultSlot();
    void CalcCodes();

private:
    bool LoadCodes();

    Ui::Widget *ui;
    QByteArray m_result;  // the result lines, UTF-8
    CodeTable m_codes;
    PhraseList m_words;
};

#endif // WIDGET_H
