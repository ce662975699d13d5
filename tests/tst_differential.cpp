// The program's fast table, phrase and coding functions against the plain
// model of the same rules, over many generated inputs: well-formed and broken
// UTF-8, other Unicode forms, CRs, TABs, zero bytes and byte-order marks,
// characters inside and outside the BMP, tables with duplicates, empty keys
// and short codes. Any byte of difference fails.

#include "codetable.h"
#include "coding.h"
#include "model.h"
#include "phrasefile.h"
#include "support.h"
#include "wholefile.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

#include <random>

namespace {

// Characters the inputs are made of: ASCII, two- to four-byte forms at the
// edges of their ranges, a byte-order mark, a noncharacter and U+FFFD.
const char *const kCharacters[] = {
    "a", "b", "z", " ", "é", "一", "二", "中", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80",
    "\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBD", "\xF0\xA0\x80\x80", "\xF0\xAA\x9A\xA5",
    "\xF4\x8F\xBF\xBF",
};

// Bytes that are no well-formed character: stray, overlong, surrogate, too
// large, cut short.
const char *const kBroken[] = {
    "\xFF", "\xFE", "\x80", "\xBF", "\xC0\xAF", "\xC1\x81", "\xE0\x80\x80", "\xED\xA0\x80",
    "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xE4\xB8", "\xF0\xA0\x80", "\xC3",
};

class Generator
{
public:
    explicit Generator(unsigned seed) : m_engine(seed) {}

    int below(int n) { return int(m_engine() % unsigned(n)); }
    bool chance(int percent) { return below(100) < percent; }

    template <int N>
    QByteArray pick(const char *const (&from)[N])
    {
        return QByteArray(from[below(N)]);
    }

    QByteArray character() { return pick(kCharacters); }

    // A piece of a line: mostly characters, sometimes broken bytes or the
    // bytes that the formats give a meaning to.
    QByteArray token()
    {
        const int r = below(100);
        if (r < 72)
            return character();
        if (r < 82)
            return pick(kBroken);
        if (r < 87)
            return QByteArray("\r");
        if (r < 92)
            return QByteArray("\t");
        if (r < 96)
            return QByteArray(1, '\0');
        return QByteArray(1, char(below(256)));
    }

    QByteArray code()
    {
        QByteArray bytes;
        const int size = below(6);
        for (int i = 0; i < size; ++i) {
            const int r = below(100);
            if (r < 70)
                bytes += char('a' + below(26));
            else if (r < 80)
                bytes += character();
            else if (r < 85)
                bytes += '\0';
            else
                bytes += char(0x80 + below(128));
        }
        return bytes;
    }

    QByteArray table()
    {
        QByteArray bytes = chance(5) ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        const int lines = below(30);
        for (int i = 0; i < lines; ++i) {
            const int keySize = chance(80) ? 1 : below(3);
            for (int k = 0; k < keySize; ++k)
                bytes += chance(90) ? character() : pick(kBroken);
            const int tabs = chance(85) ? 1 : below(3);
            for (int t = 0; t < tabs; ++t)
                bytes += '\t' + code();
            if (chance(5))
                bytes.insert(below(bytes.size() + 1), '\r');
            bytes += chance(15) ? "\r\n" : "\n";
        }
        if (chance(30) && bytes.endsWith('\n'))
            bytes.chop(1);
        return bytes;
    }

    QByteArray lines()
    {
        QByteArray bytes;
        const int count = below(8);
        for (int i = 0; i < count; ++i) {
            if (chance(5))
                bytes += "\xEF\xBB\xBF";
            const int tokens = below(9);
            for (int t = 0; t < tokens; ++t)
                bytes += token();
            bytes += chance(20) ? "\r\n" : "\n";
        }
        if (chance(40) && bytes.endsWith('\n'))
            bytes.chop(1);
        return bytes;
    }

    // Valid text only, for the forms whose encoder needs it.
    QString text()
    {
        QString s;
        const int count = below(30);
        for (int i = 0; i < count; ++i) {
            const int r = below(100);
            s += r < 80 ? QString::fromUtf8(character()) : r < 90 ? QStringLiteral("\n") : QStringLiteral("\r\n");
        }
        return s;
    }

    QByteArray phraseFile()
    {
        const int r = below(100);
        if (r < 60)
            return lines();
        if (r < 70)
            return "\xEF\xBB\xBF" + lines();
        if (r < 80)
            return encoded(chance(50) ? "UTF-16LE" : "UTF-16BE", chance(90));
        if (r < 85)
            return encoded(chance(50) ? "UTF-32LE" : "UTF-32BE", true);
        QByteArray bytes;
        const int size = below(40);
        for (int i = 0; i < size; ++i)
            bytes += char(below(256));
        return bytes;
    }

private:
    QByteArray encoded(const char *codecName, bool withMark)
    {
        QTextCodec *codec = QTextCodec::codecForName(codecName);
        QTextEncoder encoder(codec, QTextCodec::IgnoreHeader);
        QString text = this->text();
        // Now and then a surrogate with no partner.
        if (chance(10))
            text.insert(below(text.size() + 1), QChar(chance(50) ? 0xD800 : 0xDC00));
        const QByteArray mark = encoder.fromUnicode(QString(QChar(0xFEFF)));
        return (withMark ? mark : QByteArray()) + encoder.fromUnicode(text);
    }

    std::mt19937 m_engine;
};

QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex(' ');
}

// One case: the same table and phrase file through both, with a list left
// over from an earlier load in each.
void compareCase(const QString &dir, const QByteArray &table, const QByteArray &phraseFile)
{
    const QString path = dir + QStringLiteral("/phrases.txt");
    support::writeFile(path, phraseFile);

    model::CodeTable modelTable;
    model::parseCodeTable(table, modelTable);
    QList<QByteArray> modelPhrases = {"left", "over"};
    QVERIFY(model::readPhraseFile(path, modelPhrases));

    CodeTable programTable;
    parseCodeTable(table, programTable);
    PhraseList programPhrases = "left\nover";
    QVERIFY(readPhraseFile(path, programPhrases));

    const QByteArray context = "\ntable:   " + hex(table) + "\nphrases: " + hex(phraseFile);
    QVERIFY2(programPhrases == modelPhrases.join('\n'), (context + "\nlist:    " + hex(programPhrases)
                                                          + "\nmodel:   " + hex(modelPhrases.join('\n')))
                                                                 .constData());

    QByteArray result;
    appendResultLines(programPhrases, programTable, result);
    const QByteArray expected = model::resultBytes(modelPhrases, modelTable);
    QVERIFY2(result == expected,
             (context + "\nresult:  " + hex(result) + "\nmodel:   " + hex(expected)).constData());
}

} // namespace

class TestDifferential : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void generatedFiles_data();
    void generatedFiles();
    void arbitraryEntries();
    void largeFiles();
    void markAtStreamReads_data();
    void markAtStreamReads();
    void surrogatesAtMillionCharacters_data();
    void surrogatesAtMillionCharacters();
    void writtenFile();

private:
    QTemporaryDir m_dir;
};

void TestDifferential::initTestCase()
{
    support::setUpLikeMain();
    QVERIFY(m_dir.isValid());
}

void TestDifferential::generatedFiles_data()
{
    QTest::addColumn<unsigned>("seed");
    // Fixed seeds: a failure names the one to run again.
    for (unsigned seed = 1; seed <= 40; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TestDifferential::generatedFiles()
{
    QFETCH(unsigned, seed);
    Generator gen(seed);
    for (int i = 0; i < 100; ++i) {
        compareCase(m_dir.path(), gen.table(), gen.phraseFile());
        if (QTest::currentTestFailed())
            return;
    }
}

// Entries as no phrase file load would give them (broken UTF-8, a mark in
// the middle of the list), straight to the coding.
void TestDifferential::arbitraryEntries()
{
    Generator gen(4242);
    for (int i = 0; i < 3000; ++i) {
        const QByteArray table = gen.table();
        QByteArray entries = gen.lines();
        entries.replace('\r', QByteArray());

        model::CodeTable modelTable;
        model::parseCodeTable(table, modelTable);
        CodeTable programTable;
        parseCodeTable(table, programTable);

        QByteArray result;
        appendResultLines(entries, programTable, result);
        const QByteArray expected = model::resultBytes(entries.split('\n'), modelTable);
        QVERIFY2(result == expected, ("\ntable:   " + hex(table) + "\nentries: " + hex(entries) + "\nresult:  "
                                      + hex(result) + "\nmodel:   " + hex(expected))
                                             .constData());
    }
}

// Files longer than the text stream's buffer, so that a character or a
// broken sequence falls across the boundaries of its reads.
void TestDifferential::largeFiles()
{
    Generator gen(777);
    const QByteArray table = gen.table() + "一\tab\n中\tcd\n\xF0\xA0\x80\x80\tef\n";
    for (int i = 0; i < 12; ++i) {
        QByteArray phrases;
        while (phrases.size() < 40000)
            phrases += gen.lines() + '\n';
        if (i % 3 == 0)
            phrases = "\xEF\xBB\xBF" + phrases;
        compareCase(m_dir.path(), table, phrases);
        if (QTest::currentTestFailed())
            return;
    }
}

// The text stream reads a file 16384 bytes at a time, and a U+FEFF that
// opens a read, or reaches into one, after nothing but ASCII counts as a
// byte-order mark.
void TestDifferential::markAtStreamReads_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("before");
    for (int offset : {0, 1, 2, 3, 16380, 16381, 16382, 16383, 16384, 16385, 32766, 32767, 32768, 49152}) {
        const QByteArray tag = QByteArray::number(offset);
        QTest::newRow(tag + ", ASCII before") << offset << QByteArray("a\r\nb ");
        QTest::newRow(tag + ", a character before") << offset << QByteArray("a\xC3\xA9" "b ");
    }
}

void TestDifferential::markAtStreamReads()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, before);
    QByteArray phrases;
    while (phrases.size() < offset)
        phrases += before;
    phrases.truncate(offset);
    // A cut-off character would send the file down the toolkit's own path.
    while (!phrases.isEmpty() && uchar(phrases.back()) >= 0x80)
        phrases.back() = 'x';
    phrases += "\xEF\xBB\xBF" "b\n\xEF\xBB\xBF\xE4\xB8\xAD\n";
    compareCase(m_dir.path(), "b\tcd\n\xEF\xBB\xBF\tef\n\xE4\xB8\xAD\tgh\n", phrases);
}

// Text read through the toolkit's stream is encoded again a million
// characters at a time; a surrogate pair, or a surrogate alone, at such a
// boundary must come out as it would from the whole text.
void TestDifferential::surrogatesAtMillionCharacters_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("units");
    QTest::addColumn<bool>("utf16");

    const int boundary = 1 << 20;
    const QChar high(0xD840), low(0xDC00);
    const QString pair = QString(high) + low;
    for (const bool utf16 : {true, false}) {
        const QByteArray form = utf16 ? ", UTF-16" : ", UTF-8 with a stray byte";
        QTest::newRow("pair across" + form) << boundary - 1 << pair << utf16;
        QTest::newRow("pair before" + form) << boundary - 2 << pair << utf16;
        QTest::newRow("pair after" + form) << boundary << pair + pair << utf16;
    }
    // Only UTF-16 carries a surrogate alone.
    QTest::newRow("high alone before") << boundary - 1 << QString(high) << true;
    QTest::newRow("low alone before") << boundary - 1 << QString(low) << true;
    QTest::newRow("low alone after") << boundary << QString(low) << true;
    QTest::newRow("high, then a pair across") << boundary - 2 << QString(high) + pair << true;
}

void TestDifferential::surrogatesAtMillionCharacters()
{
    QFETCH(int, at);
    QFETCH(QString, units);
    QFETCH(bool, utf16);

    // Lines of ASCII, so that a character is a code unit of the decoded text
    // and the units land where asked; a line after them holds a pair that
    // the table has. The table lacks x: the walk along those lines is short.
    QString text;
    text.reserve(at + 8192);
    while (text.size() < at)
        text += text.size() % 70 == 0 ? QStringLiteral("\n") : QStringLiteral("x");
    text.truncate(at);
    text += units + QStringLiteral("b\n") + QChar(0xD840) + QChar(0xDC00) + QStringLiteral("a\n");
    while (text.size() < at + 4096)
        text += QStringLiteral("ab\n");

    QByteArray bytes;
    if (utf16) {
        bytes = "\xFF\xFE";
        for (const QChar c : qAsConst(text)) {
            bytes += char(c.unicode() & 0xFF);
            bytes += char(c.unicode() >> 8);
        }
    } else {
        // The stray byte, a character of its own, takes the place of the
        // first unit, so that the rest stays where it was.
        bytes = "\xFF" + text.mid(1).toUtf8();
    }
    compareCase(m_dir.path(), "a\tgh\nb\tij\n\xF0\xA0\x80\x80\tkl\n", bytes);
}

// What reaches the disk is the result text itself.
void TestDifferential::writtenFile()
{
    Generator gen(99);
    const QString path = m_dir.filePath(QStringLiteral("result.txt"));
    for (int i = 0; i < 50; ++i) {
        model::CodeTable modelTable;
        const QByteArray table = gen.table();
        model::parseCodeTable(table, modelTable);
        CodeTable programTable;
        parseCodeTable(table, programTable);
        QByteArray entries = gen.lines();
        entries.replace('\r', QByteArray());

        QByteArray result;
        appendResultLines(entries, programTable, result);
        QCOMPARE(writeResultFile(path, result), WriteStatus::Written);
        QCOMPARE(support::readFile(path), model::resultBytes(entries.split('\n'), modelTable));
    }
}

QTEST_MAIN(TestDifferential)
#include "tst_differential.moc"
