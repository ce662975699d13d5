// Arbitrary bytes as a code table file, added to a table already loaded: the
// program's table must hold exactly the characters the model's does, with
// the same contributions.

#include "fuzz_common.h"
#include "codetable.h"
#include "model.h"

#include <QSet>
#include <QString>
#include <QVector>

namespace {

// The UTF-8 bytes the coding looks a character up by.
QByteArray keyOf(char32_t cp)
{
    // Not QString::fromUcs4, which takes a U+FEFF for a byte-order mark.
    if (!QChar::requiresSurrogates(cp))
        return QString(QChar(char16_t(cp))).toUtf8();
    const QChar pair[2] = {QChar::highSurrogate(cp), QChar::lowSurrogate(cp)};
    return QString(pair, 2).toUtf8();
}

// Every character the table's bytes could make a key of, read leniently: at
// every offset, one to four bytes taken as a UTF-8 form whether well-formed
// or not, so that a decoder that took a broken form is caught too.
QSet<char32_t> candidates(const QByteArray &bytes)
{
    QSet<char32_t> cps;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    for (int i = 0; i < bytes.size(); ++i) {
        cps.insert(p[i]);
        static const uchar leadMask[] = {0, 0x1F, 0x0F, 0x07};
        for (int more = 1; more <= 3 && i + more < bytes.size(); ++more) {
            char32_t cp = p[i] & leadMask[more];
            for (int k = 1; k <= more; ++k)
                cp = cp << 6 | (p[i + k] & 0x3F);
            cps.insert(cp);
        }
    }
    return cps;
}

QByteArray contribution(quint32 entry)
{
    QByteArray bytes;
    for (int i = 0; i < CodeTable::contributionSize(entry); ++i)
        bytes += CodeTable::contributionByte(entry, i);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::setUpLikeMain();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    model::CodeTable expected;
    model::parseCodeTable(fuzz::baseTable(), expected);
    model::parseCodeTable(bytes, expected);
    CodeTable table;
    parseCodeTable(fuzz::baseTable(), table);
    parseCodeTable(bytes, table);

    // Whatever the program holds, the model holds too, with the same first
    // two bytes of the full code.
    for (const char32_t cp : candidates(fuzz::baseTable() + bytes)) {
        const quint32 entry = table.find(cp);
        if (!entry)
            continue;
        const auto it = expected.constFind(keyOf(cp));
        if (it == expected.constEnd())
            fuzz::differs("a character held", keyOf(cp), QByteArray());
        fuzz::check("a contribution", contribution(entry), it->left(2));
    }
    // And every key the coding could find in the model's table, the
    // program's table holds: a key of one character in its own UTF-8.
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        const QVector<uint> cps = QString::fromUtf8(it.key()).toUcs4();
        if (cps.size() != 1 || keyOf(cps.at(0)) != it.key())
            continue;
        if (!table.find(cps.at(0)))
            fuzz::differs("a character missing", QByteArray(), it.key());
    }
    return 0;
}
