/*
 * Reference forms of the program's table parsing, phrase reading and result writing, used to
 * compare with it byte for byte: parseCodeTable and readPhraseFile fill the inputs that
 * resultBytes codes phrase by phrase. The local 8-bit conversions assume setUpLikeMain has made
 * the locale codec UTF-8.
 */
#include "model.h"

#include <QBuffer>
#include <QFile>
#include <QTextStream>

namespace model {

void parseCodeTable(QByteArray bytes, CodeTable &table)
{
    bytes.replace(QByteArray("\r"), QByteArray());
    for (const QByteArray &line : bytes.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // Only lines with exactly one TAB become entries, and insert replaces, so a later
        // duplicate key wins.
        if (fields.size() == 2)
            table.insert(fields.at(0), fields.at(1));
    }
}

bool readPhraseFile(const QString &path, QList<QByteArray> &phrases)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    // readAll takes everything, so this body runs once; an empty file skips it and leaves phrases
    // unchanged.
    while (!in.atEnd()) {
        QByteArray bytes = in.readAll().toLocal8Bit();
        bytes.replace(QByteArray("\r"), QByteArray());
        phrases = bytes.split('\n');
    }
    return true;
}

QByteArray resultBytes(const QList<QByteArray> &phrases, const CodeTable &table)
{
    QString result;
    for (const QByteArray &entry : phrases) {
        const QString phrase = QString::fromUtf8(entry);
        if (phrase.isEmpty())
            continue;
        QByteArray buffer;
        int length = 0;
        bool walking = true;
        // length counts every code point, even past a miss, while the buffer only grows until the
        // first character absent from the table.
        for (int i = 0; i < phrase.size(); ++length) {
            // A character is a code point: a surrogate pair is one.
            const int n = phrase.at(i).isHighSurrogate() && i + 1 < phrase.size()
                            && phrase.at(i + 1).isLowSurrogate() ? 2 : 1;
            if (walking) {
                const auto it = table.find(phrase.mid(i, n).toLocal8Bit());
                if (it == table.end())
                    walking = false;
                else
                    buffer.append(it->left(2));
            }
            i += n;
        }
        result += phrase + QLatin1Char('\t');
        // Example: seven characters with two-byte codes give 14 bytes; the first 10 plus the last
        // 2 keep the codes of characters one to five and seven.
        if (length > 5)
            result += QString::fromUtf8(buffer.mid(0, 10)) + QString::fromUtf8(buffer.right(2));
        else
            result += QString::fromUtf8(buffer);
        result += QLatin1Char('\n');
    }
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    QTextStream out(&device);
    out << result;
    out.flush();
    return bytes;
}

} // namespace model
