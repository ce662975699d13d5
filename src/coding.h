#ifndef CODING_H
#define CODING_H

#include "codetable.h"
#include "phrasefile.h"
#include "wholefile.h"

#include <QByteArray>

// Appends "phrase TAB code LF", in UTF-8, for every non-empty entry. When
// the lines would take result past limit bytes (a line needs room for the
// longest code it could have), result is left as it was and the answer is
// false.
bool appendResultLines(const PhraseList &phrases, const CodeTable &table, QByteArray &result,
                       qsizetype limit = kMaxByteArraySize);

#endif // CODING_H
