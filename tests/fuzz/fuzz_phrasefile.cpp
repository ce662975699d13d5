// Arbitrary bytes as a phrase file, read over a list already loaded: the
// program's list must be the model's, and so must the result of coding it.
//
// The first byte puts a byte-order mark (none, UTF-8, UTF-16 or UTF-32 in
// either order) in front, and the next two a run of ASCII lines, so that the
// other Unicode forms and the text stream's read boundaries are a mutation
// away; the rest is the file's own bytes.

#include "fuzz_common.h"
#include "codetable.h"
#include "coding.h"
#include "model.h"
#include "phrasefile.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// The file every input is written to, in a folder removed at exit.
QString path()
{
    static QTemporaryDir folder;
    return folder.filePath(QStringLiteral("phrases.txt"));
}

// The same table for every input: the list is what varies.
model::CodeTable *modelTable = nullptr;
CodeTable *table = nullptr;

QByteArray fileBytes(const unsigned char *data, size_t size)
{
    static const char *const marks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    static const QByteArray utf32[] = {QByteArray("\xFF\xFE\0\0", 4), QByteArray("\0\0\xFE\xFF", 4)};
    if (size < 3)
        return fuzz::bytesOf(data, size);
    const int form = data[0] % 6;
    QByteArray bytes = form < 4 ? QByteArray(marks[form]) : utf32[form - 4];
    // Up to three of the stream's 16384-byte reads, give or take 16 bytes:
    // what follows lands on either side of a read boundary.
    const int ascii = qMax(0, (data[1] & 3) * 16384 + data[2] % 32 - 16);
    QByteArray lines(ascii, 'a');
    for (int i = 7; i < ascii; i += 8)
        lines[i] = '\n';
    return bytes + lines + fuzz::bytesOf(data + 3, size - 3);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::setUpLikeMain();
    modelTable = new model::CodeTable;
    model::parseCodeTable(fuzz::baseTable(), *modelTable);
    table = new CodeTable;
    parseCodeTable(fuzz::baseTable(), *table);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    QFile file(path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(fileBytes(data, size)) < 0)
        std::abort();
    file.close();

    QList<QByteArray> expected = {"left", "over"};
    if (!model::readPhraseFile(path(), expected))
        std::abort();
    PhraseList phrases = "left\nover";
    if (!readPhraseFile(path(), phrases))
        std::abort();
    fuzz::check("the phrase list", phrases, expected.join('\n'));

    QByteArray result;
    appendResultLines(phrases, *table, result);
    fuzz::check("the result", result, model::resultBytes(expected, *modelTable));
    return 0;
}
