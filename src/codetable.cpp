/*
 * Turns a code table file into a CodeTable: readCodeTableFile reads the whole file, parseCodeTable
 * walks its LF lines after dropping CRs and keeps those with a one-character key and exactly one
 * TAB, and insert stores each kept code, so later lines overwrite earlier ones.
 */
#include "codetable.h"

#include "utf8.h"
#include "wholefile.h"

void CodeTable::insert(char32_t cp, const char *code, qsizetype size)
{
    std::unique_ptr<quint32[]> &plane = m_planes[cp >> 16];
    if (!plane)
        plane.reset(new quint32[0x10000]());
    const int n = int(qMin<qsizetype>(size, 2));
    // The top bit keeps an entry non-zero even for an empty code, so find tells it from an absent
    // one; for code "ab" the entry is 0x82006261.
    quint32 entry = 0x80000000u | quint32(n) << 24;
    for (int i = 0; i < n; ++i)
        entry |= quint32(uchar(code[i])) << (8 * i);
    plane[cp & 0xFFFF] = entry;
}

void parseCodeTable(const QByteArray &input, CodeTable &table)
{
    const QByteArray bytes = withoutCRs(input);
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar *end = p + bytes.size();
    while (p < end) {
        char32_t cp = 0;
        // Only a key of exactly one character, then the TAB, can be found.
        bool keep = *p != '\t' && *p != '\n' && decodeUtf8(p, end, cp) && p < end && *p == '\t';
        if (keep)
            ++p;
        const uchar *code = p;
        // A second TAB discards the line, but the scan still runs on to the LF so that the next
        // line starts in the right place.
        for (; p < end && *p != '\n'; ++p)
            if (*p == '\t')
                keep = false;
        if (keep)
            table.insert(cp, reinterpret_cast<const char *>(code), p - code);
        if (p < end)
            ++p; // the LF
    }
}

bool readCodeTableFile(const QString &path, CodeTable &table)
{
    QByteArray bytes;
    if (!readWholeFile(path, QIODevice::ReadOnly, bytes))
        return false;
    parseCodeTable(bytes, table);
    return true;
}
