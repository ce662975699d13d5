#include "widget.h"
#include "ui_widget.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextCodec>
#include <QTextStream>
#include <QTime>

#include <cstring>
#include <limits>

namespace {

const QByteArray kCR("\r");

QString chooseFile(QWidget *parent, QFileDialog::AcceptMode mode)
{
    const QString caption = QStringLiteral("open file");
    const QString dir = QStringLiteral("/");
    const QString filter = QStringLiteral("textfile(*.txt);;C file(*.cpp);;All file(*.*)");
    const QString path = mode == QFileDialog::AcceptSave
            ? QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr, QFileDialog::Options())
            : QFileDialog::getOpenFileName(parent, caption, dir, filter, nullptr, QFileDialog::Options());
    return QString::fromUtf8(path.toUtf8());
}

void warnOpenFailed(QWidget *parent)
{
    QMessageBox::warning(parent, QStringLiteral("打开文件"), QStringLiteral("打开文件失败！"),
                         QMessageBox::Ok, QMessageBox::NoButton);
}

// Decodes the well-formed UTF-8 sequence at p into cp and steps over it, or
// gives false. Well-formed as the toolkit's decoder takes it: no overlong
// form, no surrogate, nothing above U+10FFFF, noncharacters allowed.
bool decodeUtf8Sequence(const uchar *&p, const uchar *end, char32_t &cp)
{
    const uchar b = *p;
    int more;
    char32_t min;
    if (b < 0xC2)
        return false;
    if (b < 0xE0) {
        more = 1;
        min = 0x80;
        cp = b & 0x1F;
    } else if (b < 0xF0) {
        more = 2;
        min = 0x800;
        cp = b & 0x0F;
    } else if (b < 0xF5) {
        more = 3;
        min = 0x10000;
        cp = b & 0x07;
    } else {
        return false;
    }
    if (end - p <= more)
        return false;
    for (int i = 1; i <= more; ++i) {
        const uchar c = p[i];
        if ((c & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return false;
    p += more + 1;
    return true;
}

inline bool decodeUtf8(const uchar *&p, const uchar *end, char32_t &cp)
{
    const uchar b = *p;
    if (b < 0x80) {
        cp = b;
        ++p;
        return true;
    }
    // Most characters of a Chinese text: three bytes whose lead can start
    // neither an overlong form nor a surrogate.
    if ((b & 0xF0) == 0xE0 && b != 0xE0 && b != 0xED && end - p > 2
        && ((p[1] ^ 0x80) | (p[2] ^ 0x80)) < 0x40) {
        cp = char32_t(b & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        p += 3;
        return true;
    }
    // Characters outside the BMP, which large tables are full of.
    if (b >= 0xF0 && b <= 0xF4 && end - p > 3 && ((p[1] ^ 0x80) | (p[2] ^ 0x80) | (p[3] ^ 0x80)) < 0x40
        && (b != 0xF0 || p[1] >= 0x90) && (b != 0xF4 || p[1] < 0x90)) {
        cp = char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6
                | (p[3] & 0x3F);
        p += 4;
        return true;
    }
    return decodeUtf8Sequence(p, end, cp);
}

bool isWellFormedUtf8(const char *data, qsizetype size)
{
    const uchar *p = reinterpret_cast<const uchar *>(data);
    const uchar *end = p + size;
    char32_t cp;
    while (p < end) {
        if (*p < 0x80) {
            // ASCII comes in runs: eight bytes at a time.
            ++p;
            quint64 word;
            while (end - p >= 8 && (memcpy(&word, p, 8), !(word & 0x8080808080808080ULL)))
                p += 8;
        } else if (!decodeUtf8(p, end, cp)) {
            return false;
        }
    }
    return true;
}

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

// Reads the raw bytes of the file at path, opened in mode; false when it is
// no regular file, does not open, a read fails or it holds more than one
// byte array can.
bool readWholeFile(const QString &path, QIODevice::OpenMode mode, QByteArray &bytes)
{
    // A named pipe would hold the window until some program wrote to it, and
    // a device such as /dev/zero never ends.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(mode))
        return false;
    // A text file's CRs go later, once its encoding is known.
    file.setTextModeEnabled(false);
    bytes = file.readAll();
    // Of a file too large the toolkit reads nothing: it counts as read whole
    // only when no byte is left after what was read.
    char more;
    return file.error() == QFileDevice::NoError && file.read(&more, 1) == 0;
}

// The bytes less their CRs, dropped in place when nothing else shares them.
QByteArray withoutCRs(QByteArray bytes)
{
    if (memchr(bytes.constData(), '\r', size_t(bytes.size())))
        bytes.replace(kCR, QByteArray());
    return bytes;
}

} // namespace

void CodeTable::insert(char32_t cp, const char *code, qsizetype size)
{
    std::unique_ptr<quint32[]> &plane = m_planes[cp >> 16];
    if (!plane)
        plane.reset(new quint32[0x10000]());
    const int n = int(qMin<qsizetype>(size, 2));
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
        if (utf8Piece.size() > kMaxResultSize - decoded.size())
            return false;
        decoded += utf8Piece;
        piece.remove(0, n);
    }
    phrases = std::move(decoded);
    return true;
}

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

// Room enough for a code: two pieces of twelve bytes at most, each of
// which decoding can make up to three times longer.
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
        : m_bytes(bytes), m_start(bytes.size()), m_used(m_start), m_limit(qMin(limit, kMaxResultSize))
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

WriteStatus writeResultFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return WriteStatus::OpenFailed;
    bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    return ok ? WriteStatus::Written : WriteStatus::WriteFailed;
}

Widget::Widget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Widget)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Velkaro编码器"));
    setWindowFlags(Qt::WindowCloseButtonHint);
    setFixedSize(446, 211);
    m_result = QByteArray();
    ui->lineEdit->setText(QStringLiteral("单字全码表/bm.txt"));
    // A missing default table is not worth a message at start-up.
    LoadCodes();
    connect(ui->button, SIGNAL(clicked()), this, SLOT(MaBiao()));
    connect(ui->button2, SIGNAL(clicked()), this, SLOT(LoadWords()));
    connect(ui->button3, SIGNAL(clicked()), this, SLOT(ResultSlot()));
    connect(ui->button4, SIGNAL(clicked()), this, SLOT(CalcCodes()));
    qDebug() << "";
}

Widget::~Widget()
{
    delete ui;
}

// Reads the table named in the table field into a fresh table, which replaces
// the loaded one only when the file opened.
bool Widget::LoadCodes()
{
    const QTime start = QTime::currentTime();
    CodeTable table;
    if (!readCodeTableFile(ui->lineEdit->text(), table))
        return false;
    m_codes = std::move(table);
    qDebug() << "load codes takes(s):" << start.msecsTo(QTime::currentTime());
    return true;
}

void Widget::MaBiao()
{
    ui->lineEdit->setText(chooseFile(this, QFileDialog::AcceptOpen));
    if (!ui->lineEdit->text().isEmpty() && !LoadCodes())
        warnOpenFailed(this);
}

void Widget::LoadWords()
{
    const QTime start = QTime::currentTime();
    ui->lineEdit2->setText(chooseFile(this, QFileDialog::AcceptOpen));
    ui->lineEdit3->setText(QStringLiteral("result.txt"));
    if (ui->lineEdit2->text().isEmpty())
        return;
    if (!readPhraseFile(ui->lineEdit2->text(), m_words)) {
        warnOpenFailed(this);
        return;
    }
    qDebug() << "load words takes(s):" << start.msecsTo(QTime::currentTime());
}

void Widget::ResultSlot()
{
    ui->lineEdit3->setText(chooseFile(this, QFileDialog::AcceptSave));
}

void Widget::CalcCodes()
{
    const QTime start = QTime::currentTime();
    // Every press starts afresh: lines of a computation whose file could not
    // be written must not turn up in the next file.
    m_result.clear();
    const bool fits = appendResultLines(m_words, m_codes, m_result);
    qDebug() << "calc codes takes(s):" << start.msecsTo(QTime::currentTime());

    // Lines too many to hold cannot be written: the file is left alone
    // rather than emptied and given a part of them.
    const WriteStatus status = fits ? writeResultFile(ui->lineEdit3->text(), m_result) : WriteStatus::WriteFailed;
    m_result.clear();
    switch (status) {
    case WriteStatus::OpenFailed:
        warnOpenFailed(this);
        break;
    case WriteStatus::WriteFailed:
        QMessageBox::warning(this, QStringLiteral("写入文件"), QStringLiteral("写入文件失败！"),
                             QMessageBox::Ok, QMessageBox::NoButton);
        break;
    case WriteStatus::Written:
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("编码完成！"),
                                 QMessageBox::Yes, QMessageBox::NoButton);
        break;
    }
}
