#include "coding.h"

#include "utf8.h"

#include <QString>

#include <cstring>

namespace {

// Gathers the contributions of a phrase's characters: all of them for the
// short form, the first ten bytes and the last two for the long one.
struct CodeBuffer
{
    // Only the first headSize bytes are ever read, but a zeroed head costs
    // next to nothing and leaves no byte of a Walk unset.
    char head[10] = {};
    int headSize = 0;
    char tail[2] = {0, 0};
    int size = 0;
    bool plain = true; // printable ASCII only, which decoding leaves alone

    void append(char c)
    {
        if (headSize < 10)
            head[headSize++] = c;
        tail[0] = tail[1];
        tail[1] = c;
        ++size;
        plain = plain && uchar(c) - 1u < 0x7Fu;
    }
};

// Room enough for a code: twelve bytes at most (a head of ten, a tail of
// two), each of which decoding can make up to three times longer.
constexpr int kMaxCodeBytes = 36;

// Writes a piece of code as the toolkit's UTF-8 decoding of it gives it.
char *writeCodePiece(const char *p, int n, bool plain, char *out)
{
    if (plain) {
        memcpy(out, p, size_t(n));
        return out + n;
    }
    const QByteArray decoded = QString::fromUtf8(QByteArray(p, n)).toUtf8();
    memcpy(out, decoded.constData(), size_t(decoded.size()));
    return out + decoded.size();
}

// One phrase's characters in order: the walk takes contributions until the
// first character that the table does not hold, and counts every character.
struct Walk
{
    CodeBuffer buffer;
    int length = 0;
    bool walking = true;

    void add(const CodeTable &table, char32_t cp)
    {
        ++length;
        if (!walking)
            return;
        const quint32 entry = table.find(cp);
        walking = entry != 0;
        const int n = CodeTable::contributionSize(entry);
        if (n > 0)
            buffer.append(CodeTable::contributionByte(entry, 0));
        if (n > 1)
            buffer.append(CodeTable::contributionByte(entry, 1));
    }

    // The short form's code, or the long form's two pieces, each decoded alone.
    char *writeCode(char *out) const
    {
        out = writeCodePiece(buffer.head, buffer.headSize, buffer.plain, out);
        if (length > 5) {
            const int n = qMin(buffer.size, 2);
            out = writeCodePiece(buffer.tail + 2 - n, n, buffer.plain, out);
        }
        return out;
    }
};

// The result text being written: grown ahead of each line, cut to what was
// written at the end. When a line would take it past its limit, it is full:
// it takes no more lines and ends as it began.
class Output
{
public:
    // Made for the lines of phrases: a line gains a TAB and a code of a few
    // bytes, so twice the phrases is seldom outgrown.
    Output(QByteArray &bytes, const PhraseList &phrases, qsizetype limit)
        : m_bytes(bytes), m_start(bytes.size()), m_used(m_start), m_limit(qMin(limit, kMaxByteArraySize))
    {
        m_bytes.resize(int(qBound(m_used, m_used + 2 * qsizetype(phrases.size()) + 64, m_limit)));
    }
    ~Output()
    {
        if (!m_full) {
            m_bytes.resize(int(m_used));
            return;
        }
        // Shrinking keeps the memory; what a full result grew to goes.
        m_bytes.resize(int(m_start));
        m_bytes.squeeze();
    }
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    bool full() const { return m_full; }

    // Room for n more bytes, or null when they would pass the limit.
    char *room(qsizetype n)
    {
        if (m_used + n > m_bytes.size()) {
            if (m_full || m_used + n > m_limit) {
                m_full = true;
                return nullptr;
            }
            m_bytes.resize(int(qBound<qsizetype>(m_used + n, qsizetype(m_bytes.size()) * 3 / 2, m_limit)));
        }
        return m_bytes.data() + m_used;
    }
    void done(const char *end) { m_used = end - m_bytes.constData(); }

    // One result line: the phrase's UTF-8, a TAB, the walk's code, LF.
    void writeLine(const char *phrase, qsizetype size, const Walk &walk)
    {
        char *o = room(size + 2 + kMaxCodeBytes);
        if (!o)
            return;
        memcpy(o, phrase, size_t(size));
        o += size;
        *o++ = '\t';
        o = walk.writeCode(o);
        *o++ = '\n';
        done(o);
    }

private:
    QByteArray &m_bytes;
    const qsizetype m_start;
    qsizetype m_used;
    const qsizetype m_limit;
    bool m_full = false;
};

// An entry that is not well-formed UTF-8 goes through the toolkit's decoding,
// which replaces what it cannot read.
void writeDecodedLine(const QByteArray &entry, const CodeTable &table, Output &out)
{
    const QString phrase = QString::fromUtf8(entry);
    if (phrase.isEmpty())
        return;
    Walk walk;
    for (int i = 0; i < phrase.size(); ++i) {
        const QChar c = phrase.at(i);
        if (c.isHighSurrogate() && i + 1 < phrase.size() && phrase.at(i + 1).isLowSurrogate()) {
            walk.add(table, QChar::surrogateToUcs4(c, phrase.at(i + 1)));
            ++i;
        } else {
            walk.add(table, c.unicode());
        }
    }
    const QByteArray text = phrase.toUtf8();
    out.writeLine(text.constData(), text.size(), walk);
}

// Codes the entry that starts at line and gives where the next one starts.
// The bytes end with a zero byte at end, as a QByteArray's do.
const char *writeResultLine(const char *line, const char *end, const CodeTable &table, Output &out)
{
    const uchar *s = reinterpret_cast<const uchar *>(line);
    const uchar *stop = reinterpret_cast<const uchar *>(end);
    // A byte-order mark at the start is no part of the phrase.
    if (s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)
        s += 3;

    Walk walk;
    const uchar *p = s;
    for (;;) {
        const uchar b = *p;
        if (b < 0x80) {
            // A zero byte ends the phrase, whatever follows it on the line.
            if (b == '\n' || b == 0)
                break;
            ++p;
            walk.add(table, b);
            continue;
        }
        char32_t cp;
        if (!decodeUtf8(p, stop, cp)) {
            const char *eol = static_cast<const char *>(memchr(p, '\n', size_t(stop - p)));
            if (!eol)
                eol = end;
            writeDecodedLine(QByteArray::fromRawData(line, int(eol - line)), table, out);
            return eol == end ? end : eol + 1;
        }
        walk.add(table, cp);
    }

    if (p != s)
        out.writeLine(reinterpret_cast<const char *>(s), p - s, walk);
    const char *eol = *p == '\n' ? reinterpret_cast<const char *>(p)
                                 : static_cast<const char *>(memchr(p, '\n', size_t(stop - p)));
    return eol ? eol + 1 : end;
}

} // namespace

bool appendResultLines(const PhraseList &phrases, const CodeTable &table, QByteArray &result, qsizetype limit)
{
    Output out(result, phrases, limit);
    const char *p = phrases.constData();
    const char *end = p + phrases.size();
    while (p < end && !out.full())
        p = writeResultLine(p, end, table, out);
    return !out.full();
}
