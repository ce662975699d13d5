// Arbitrary bytes as a table and a list of entries: the result lines the
// program appends must be the model's, byte for byte. The first two bytes
// give the length of the table part; the rest is the entries, split at LF.

#include "fuzz_common.h"
#include "codetable.h"
#include "coding.h"
#include "model.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::setUpLikeMain();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t tableSize = qMin<size_t>(size_t(data[0] | data[1] << 8), size - 2);
    const QByteArray table = fuzz::bytesOf(data + 2, tableSize);
    const QByteArray entries = fuzz::bytesOf(data + 2 + tableSize, size - 2 - tableSize);

    model::CodeTable modelTable;
    model::parseCodeTable(fuzz::baseTable(), modelTable);
    model::parseCodeTable(table, modelTable);
    CodeTable programTable;
    parseCodeTable(fuzz::baseTable(), programTable);
    parseCodeTable(table, programTable);

    // Lines go after what the result already holds.
    const QByteArray before = "earlier\tline\n";
    QByteArray result = before;
    appendResultLines(entries, programTable, result);
    fuzz::check("the result", result, before + model::resultBytes(entries.split('\n'), modelTable));
    return 0;
}
