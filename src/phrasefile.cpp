#include "phrasefile.h"

#include "utf8.h"
#include "wholefile.h"

#include <QBuffer>
#include <QTextCodec>
#include <QTextStream>

#include <cstring>

namespace {

// Where the toolkit's text stream, reading well-formed UTF-8, drops a U+FEFF
// as a byte-order mark, or -1. It reads 16384 bytes at a time and takes the
// first character that is not ASCII for a mark when that is U+FEFF and it
// opens a read or reaches into one: at the very start of the file, or after
// nothing but ASCII.
qsizetype streamByteOrderMark(const QByteArray &bytes)
{
    constexpr qsizetype kStreamRead = 16384;
    const char *data = bytes.constData();
    qsizetype i = 0;
    while (i < bytes.size() && uchar(data[i]) < 0x80)
        ++i;
    if (bytes.size() - i < 3 || memcmp(data + i, "\xEF\xBB\xBF", 3) != 0)
        return -1;
    const qsizetype offset = i % kStreamRead;
    return offset == 0 || offset > kStreamRead - 3 ? i : -1;
}

} // namespace

bool readPhraseFile(const QString &path, PhraseList &phrases)
{
    QByteArray bytes;
    if (!readWholeFile(path, QIODevice::ReadOnly | QIODevice::Text, bytes))
        return false;
    if (bytes.isEmpty())
        return true;

    const bool otherUnicode = bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE")
            || bytes.startsWith(QByteArray("\0\0\xFE\xFF", 4));
    if (!otherUnicode && isWellFormedUtf8(bytes.constData(), bytes.size())) {
        // Decoding and encoding again would give the same bytes, less the one
        // U+FEFF that the text stream takes for a byte-order mark.
        const qsizetype mark = streamByteOrderMark(bytes);
        if (mark >= 0)
            bytes.remove(int(mark), 3);
        phrases = withoutCRs(std::move(bytes));
        return true;
    }

    // Another Unicode form, or bytes to replace: the toolkit's text stream
    // decides, as it would reading the file itself. In text mode it drops
    // the CRs of the decoded text. The text is encoded a piece at a time, as
    // it is decoded: no one string holds all of it, and the encoder's room
    // of three bytes a character is only ever asked for one piece. UTF-8
    // that one byte array could not hold makes a file that could not be read.
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QBuffer device;
    device.setData(bytes);
    bytes.clear(); // the buffer holds the only copy now
    device.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream in(&device);
    in.setCodec(utf8);
    constexpr int kPiece = 1 << 20;
    QByteArray decoded;
    QString piece;
    for (bool last = false; !last;) {
        const QString more = in.read(kPiece);
        last = more.isEmpty();
        piece += more;
        // A piece is encoded up to its last character that is no surrogate,
        // whose bytes do not depend on what follows; the rest waits for the
        // next piece, so that the encoder sees every surrogate beside its
        // neighbours as it would in the whole text.
        int n = piece.size();
        while (!last && n > 0 && piece.at(n - 1).isSurrogate())
            --n;
        // The codec, not QString::toUtf8: it drops a surrogate left alone at
        // the end where toUtf8 would write a '?'.
        const QByteArray utf8Piece = utf8->fromUnicode(piece.constData(), n);
        if (utf8Piece.size() > kMaxByteArraySize - decoded.size())
            return false;
        decoded += utf8Piece;
        piece.remove(0, n);
    }
    phrases = std::move(decoded);
    return true;
}
