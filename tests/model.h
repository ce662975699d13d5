#ifndef MODEL_H
#define MODEL_H

// The plain, obviously right form of the program's file formats and coding
// rule, built from the toolkit's own conversions. The program does the same
// work by faster means; the differential test holds the two to the same bytes.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace model {

using CodeTable = QHash<QByteArray, QByteArray>;

void parseCodeTable(QByteArray bytes, CodeTable &table);
// False when the file does not open; a file of zero bytes leaves phrases alone.
bool readPhraseFile(const QString &path, QList<QByteArray> &phrases);
// The result text of a whole computation, as the UTF-8 bytes written to the file.
QByteArray resultBytes(const QList<QByteArray> &phrases, const CodeTable &table);

} // namespace model

#endif // MODEL_H
