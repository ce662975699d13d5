#ifndef PHRASEFILE_H
#define PHRASEFILE_H

#include <QByteArray>
#include <QString>

// The phrases of a phrase file: its text as UTF-8 without CRs, one entry a
// line. No entry holds LF, so the lines are the list, and one buffer holds it
// without an allocation per phrase.
using PhraseList = QByteArray;

// Reads a phrase file into phrases; false when the path names no regular
// file, or the file does not open or cannot be read whole, or its text as
// UTF-8 would not fit in one byte array. A file of zero bytes leaves phrases
// as they were.
bool readPhraseFile(const QString &path, PhraseList &phrases);

#endif // PHRASEFILE_H
