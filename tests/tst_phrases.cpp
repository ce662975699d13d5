// The phrase file: how its bytes become phrases, and what the phrase row's
// "浏览" does with the list, the phrase field and the result field.

#include "phrasefile.h"
#include "windowsupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

#include <memory>

// The entries a phrase file should give, as plain data.
using Phrases = QList<QByteArray>;

namespace {

// Bytes of a literal, embedded zero bytes included.
template<int N>
QByteArray raw(const char (&s)[N])
{
    // N counts the terminating zero the literal carries, so N - 1 keeps every byte before it,
    // embedded zeros included: raw("a\x00" "b") gives three bytes where the const char *
    // constructor would stop after "a".
    return QByteArray(s, N - 1);
}

// text in a UTF-16 or UTF-32 form, without the byte-order mark that the
// toolkit's codecs would put in front.
QByteArray encoded(const char *codec, const QString &text)
{
    // IgnoreHeader leaves the byte-order mark out, so each row below prepends its own mark, or
    // none, and controls exactly how the file begins.
    QTextEncoder encoder(QTextCodec::codecForName(codec), QTextCodec::IgnoreHeader);
    return encoder.fromUnicode(text);
}

// Byte-order marks as they start a file. The UTF-32 LE mark begins with the UTF-16 LE one, so the
// UTF-32 LE row tells the two apart only by the two zero bytes that follow.
const QByteArray kBom16LE = raw("\xFF\xFE");
const QByteArray kBom16BE = raw("\xFE\xFF");
const QByteArray kBom32LE = raw("\xFF\xFE\x00\x00");
const QByteArray kBom32BE = raw("\x00\x00\xFE\xFF");
// U+FFFD in UTF-8, which stands in the expected entries wherever the file's bytes are no valid
// UTF-8.
const QByteArray kReplacement = raw("\xEF\xBF\xBD");

// The default table of every window here, so that a result file shows which
// phrases were coded.
const QByteArray kTable = QByteArray("甲\tabcd\n乙\tefgh\n丙\tijkl\n丁\tmnop\n");

// Each character contributes the first two letters of its code, as the expected results show: 甲
// abcd and 乙 efgh give 甲乙 the code abef, and 乙丙丁 gives efijmn.
const QByteArray kFirstPhrases = QByteArray("甲乙\n乙丙丁\n");
const QByteArray kFirstResult = QByteArray("甲乙\tabef\n乙丙丁\tefijmn\n");
// No final LF, so this file yields one entry and one result line: 丁 mn plus 甲 ab gives mnab.
const QByteArray kSecondPhrases = QByteArray("丁甲");
const QByteArray kSecondResult = QByteArray("丁甲\tmnab\n");

// The debug line written when a phrase file loads. A count of one means the file was read; zero
// means it was refused.
const QString kWordsTiming = QStringLiteral("load words takes(s):");

} // namespace

// The first five slots check how a file's bytes become entries and when the list is kept. The rest
// drive the phrase row's buttons and check the phrase field, the result field and the result file.
class TestPhrases : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fileFormat_data();
    void fileFormat();
    void zeroByteFileKeepsList();
    void unopenableFileKeepsList_data();
    void unopenableFileKeepsList();

    void choosingLoadsAndFillsBothFields();
    void cancelKeepsEarlierPhrases();
    void fileThatDoesNotOpen_data();
    void fileThatDoesNotOpen();
    void zeroByteFileThroughWindow();
    void secondFileReplacesFirst();
    void chosenResultPathIsReplaced_data();
    void chosenResultPathIsReplaced();
    void typedPhrasePathIsNeverLoaded_data();
    void typedPhrasePathIsNeverLoaded();

private:
    // A window whose phrase list holds the first phrases, loaded by hand.
    std::unique_ptr<support::Window> windowWithFirstPhrases();

    // Renewed before each test and dropped after it, so files written by one test never reach the
    // next.
    support::TestFolder m_folder;
};

void TestPhrases::initTestCase()
{
    support::setUpLikeMain();
}

void TestPhrases::init()
{
    // Every window in the folder-based tests codes with kTable, so a result file shows which
    // phrases it coded.
    m_folder.renew();
    support::writeFile(m_folder.path(QStringLiteral("单字全码表/bm.txt")), kTable);
}

void TestPhrases::cleanup()
{
    m_folder.drop();
}

std::unique_ptr<support::Window> TestPhrases::windowWithFirstPhrases()
{
    // The baseline that later tests expect to see either kept, as kFirstResult, or replaced.
    support::writeFile(m_folder.path(QStringLiteral("first.txt")), kFirstPhrases);
    std::unique_ptr<support::Window> win(new support::Window(m_folder.path()));
    win->loadPhrases(m_folder.path(QStringLiteral("first.txt")));
    return win;
}

void TestPhrases::fileFormat_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Phrases>("expected");

    const QString text = QStringLiteral("词组\n第二行");
    const Phrases textLines = {"词组", "第二行"};
    const QString textCRLF = QStringLiteral("词组\r\n第二行\r\n");
    // The final CRLF gives an empty last entry, just as a final LF does. text has no final line
    // break and so gives two entries.
    const Phrases textCRLFLines = {"词组", "第二行", ""};

    QTest::newRow("LF, final LF gives an empty last entry") << raw("x\ny\n") << Phrases{"x", "y", ""};
    QTest::newRow("LF, no final LF") << raw("x\ny") << Phrases{"x", "y"};
    QTest::newRow("only LFs") << raw("\n\n") << Phrases{"", "", ""};
    QTest::newRow("CRLF") << raw("x\r\ny\r\n") << Phrases{"x", "y", ""};
    // A lone CR is dropped, not treated as a line end, so the three pieces join into one entry.
    QTest::newRow("CR alone ends no line") << raw("x\ry\rz") << Phrases{"xyz"};
    QTest::newRow("CR inside a line") << raw("a\rb\nc\r") << Phrases{"ab", "c"};
    QTest::newRow("UTF-8 BOM") << raw("\xEF\xBB\xBF") + text.toUtf8() << textLines;
    QTest::newRow("UTF-8 BOM, CRLF") << raw("\xEF\xBB\xBF") + textCRLF.toUtf8() << textCRLFLines;
    QTest::newRow("UTF-16 LE") << kBom16LE + encoded("UTF-16LE", text) << textLines;
    QTest::newRow("UTF-16 BE") << kBom16BE + encoded("UTF-16BE", text) << textLines;
    QTest::newRow("UTF-16 LE, CRLF") << kBom16LE + encoded("UTF-16LE", textCRLF) << textCRLFLines;
    QTest::newRow("UTF-16 BE, CRLF") << kBom16BE + encoded("UTF-16BE", textCRLF) << textCRLFLines;
    QTest::newRow("UTF-32 LE") << kBom32LE + encoded("UTF-32LE", text) << textLines;
    QTest::newRow("UTF-32 BE") << kBom32BE + encoded("UTF-32BE", textCRLF) << textCRLFLines;
    // 中文 in UTF-16 LE is 2D 4E 87 65: two ASCII bytes, a stray
    // continuation byte and another ASCII byte once read as UTF-8.
    QTest::newRow("UTF-16 LE without BOM is read as UTF-8")
            << raw("\x2D\x4E\x87\x65\x0A\x00") << Phrases{"-N" + kReplacement + "e", raw("\x00")};
    QTest::newRow("stray FF byte") << raw("a\xFF" "b") << Phrases{"a" + kReplacement + "b"};
    QTest::newRow("stray continuation byte") << raw("\x80x") << Phrases{kReplacement + "x"};
    // The truncated two-byte sequence leaves an empty entry, not a replacement character.
    QTest::newRow("sequence cut off at the end") << raw("a\n\xE4\xB8") << Phrases{"a", ""};
    QTest::newRow("overlong form") << raw("\xC0\xAF") << Phrases{kReplacement + kReplacement};
    QTest::newRow("encoded surrogate")
            << raw("\xED\xA0\x80") << Phrases{kReplacement + kReplacement + kReplacement};
    QTest::newRow("above U+10FFFF") << raw("\xF4\x90\x80\x80")
                                     << Phrases{kReplacement + kReplacement + kReplacement + kReplacement};
    QTest::newRow("character outside the BMP") << raw("\xF0\x9F\x98\x80\n") << Phrases{raw("\xF0\x9F\x98\x80"), ""};
    QTest::newRow("spaces and TABs kept") << raw(" \t甲 乙\t \n") << Phrases{" \t甲 乙\t ", ""};
    QTest::newRow("a line of spaces") << raw("x\n   \ny") << Phrases{"x", "   ", "y"};
    // The entries keep their zero bytes. The check at the end of fileFormat cuts each one at its
    // first zero, so this row expects "a\t\n".
    QTest::newRow("zero byte inside a line") << raw("a\x00" "b\n\x00") << Phrases{raw("a\x00" "b"), raw("\x00")};
    QTest::newRow("only a UTF-8 BOM") << raw("\xEF\xBB\xBF") << Phrases{""};
    QTest::newRow("only a UTF-16 LE BOM") << raw("\xFF\xFE") << Phrases{""};
    QTest::newRow("only a UTF-32 BE BOM") << kBom32BE << Phrases{""};
    QTest::newRow("only CRs") << raw("\r\r\r") << Phrases{""};
    QTest::newRow("one byte") << raw("x") << Phrases{"x"};
}

void TestPhrases::fileFormat()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Phrases, expected);

    // No table here: every code is empty, so the result shows the phrase
    // text alone.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString before = dir.filePath(QStringLiteral("before.txt"));
    support::writeFile(before, QByteArray("left over\n"));
    const QString file = dir.filePath(QStringLiteral("phrases.txt"));
    support::writeFile(file, bytes);
    const QString result = dir.filePath(QStringLiteral("result.txt"));

    support::Window win(dir.path());
    // Guards the premise above: the temporary folder has no default table file, so no phrase gets
    // a code.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("单字全码表/bm.txt"))));
    // A first file, so that the row's file has to replace its phrases.
    win.loadPhrases(before);
    // With empty codes, each line is the phrase and a TAB, which shows the window now holds the
    // earlier file's single phrase.
    QCOMPARE(win.encode(result), QByteArray("left over\t\n"));

    win.log.clear();
    win.loadPhrases(file);
    QVERIFY(win.answers.allUsed());
    // Exactly one timing line shows the row's file was loaded, not refused, even for odd contents
    // such as a bare mark or only CRs.
    QCOMPARE(win.timingLines(kWordsTiming), 1);

    // Coding reads an entry up to its first zero byte and skips an empty one.
    QByteArray lines;
    for (const QByteArray &entry : expected) {
        // Copying through the const char * constructor stops at the first zero byte: "a\0b"
        // becomes "a", and "\0" becomes empty and is skipped, as coding does.
        const QByteArray text(entry.constData());
        if (!text.isEmpty())
            lines += text + "\t\n";
    }
    QCOMPARE(win.encode(result), lines);
    QVERIFY(win.answers.allUsed());
}

void TestPhrases::zeroByteFileKeepsList()
{
    const QString seed = m_folder.path(QStringLiteral("seed.txt"));
    support::writeFile(seed, QByteArray("甲乙\n\n丙"));
    PhraseList phrases;
    QVERIFY(readPhraseFile(seed, phrases));
    // The seed must give a non-empty list. Otherwise the final comparison would also pass if the
    // empty file had cleared the list.
    QVERIFY(!(phrases == PhraseList()));
    const PhraseList before = phrases;

    const QString file = m_folder.path(QStringLiteral("empty.txt"));
    support::writeFile(file, QByteArray());
    // A zero-byte file counts as a success, yet the list stays exactly as the seed left it.
    QVERIFY(readPhraseFile(file, phrases));
    QCOMPARE(phrases, before);
}

void TestPhrases::unopenableFileKeepsList_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("missing folder") << QStringLiteral("missing/phrases.txt");
    QTest::newRow("socket") << QStringLiteral("socket");
}

void TestPhrases::unopenableFileKeepsList()
{
    QFETCH(QString, name);
    // Both the folder and the socket are made for every row, so each row's path is in the state it
    // names; the missing folder row's parent is never created.
    QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("folder")));
    support::SocketFile socket(m_folder.path(QStringLiteral("socket")));
    const QString seed = m_folder.path(QStringLiteral("seed.txt"));
    support::writeFile(seed, QByteArray("甲乙"));
    PhraseList phrases;
    QVERIFY(readPhraseFile(seed, phrases));
    QVERIFY(!(phrases == PhraseList()));
    const PhraseList before = phrases;

    // A file that cannot be opened makes readPhraseFile return false and leaves the list
    // untouched.
    QVERIFY(!readPhraseFile(m_folder.path(name), phrases));
    QCOMPARE(phrases, before);
}

void TestPhrases::choosingLoadsAndFillsBothFields()
{
    // A name with a space and non-ASCII characters, so the field must show the full path as
    // chosen.
    const QString file = m_folder.path(QStringLiteral("词组 一.txt"));
    support::writeFile(file, kFirstPhrases);
    support::Window win(m_folder.path());
    win.log.clear();
    win.loadPhrases(file);
    QVERIFY(win.answers.allUsed());
    QCOMPARE(win.field("lineEdit2")->text(), file);
    QCOMPARE(win.field("lineEdit3")->text(), QStringLiteral("result.txt"));
    QCOMPARE(win.timingLines(kWordsTiming), 1);
    // The timing line is the only debug line a successful load writes.
    QCOMPARE(win.log.debugLines().size(), 1);
    QCOMPARE(win.encode(m_folder.result()), kFirstResult);
    QVERIFY(win.answers.allUsed());
}

void TestPhrases::cancelKeepsEarlierPhrases()
{
    auto win = windowWithFirstPhrases();
    // Another result name, so that the cancel has to put "result.txt" back.
    win->field("lineEdit3")->setText(QStringLiteral("other.txt"));
    win->log.clear();
    // An empty path stands for a cancelled dialog. The phrase field is cleared and the result
    // field reset, but the earlier list still codes.
    win->loadPhrases(QString());
    QVERIFY(win->answers.allUsed());
    QCOMPARE(win->field("lineEdit2")->text(), QString());
    QCOMPARE(win->field("lineEdit3")->text(), QStringLiteral("result.txt"));
    QCOMPARE(win->log.debugLines(), QStringList());
    QCOMPARE(win->encode(m_folder.result()), kFirstResult);
    QVERIFY(win->answers.allUsed());
}

void TestPhrases::fileThatDoesNotOpen_data()
{
    support::addUnopenableRows();
}

void TestPhrases::fileThatDoesNotOpen()
{
    QFETCH(bool, socket);
    auto win = windowWithFirstPhrases();
    const QString file = m_folder.path(QStringLiteral("gone.txt"));
    // Held here so that whatever unopenableChoice stores in it lives until the test ends.
    std::unique_ptr<support::SocketFile> socketFile;
    win->log.clear();
    win->answers.add(support::unopenableChoice(file, socket, kSecondPhrases, socketFile));
    win->answers.add(support::openFailedBox());
    win->press("button2");
    QVERIFY(win->answers.allUsed());
    // The field keeps the refused path even though nothing loaded, and the earlier phrases are
    // still the ones coded.
    QCOMPARE(win->field("lineEdit2")->text(), file);
    QCOMPARE(win->field("lineEdit3")->text(), QStringLiteral("result.txt"));
    QCOMPARE(win->timingLines(kWordsTiming), 0);
    QCOMPARE(win->encode(m_folder.result()), kFirstResult);
    QVERIFY(win->answers.allUsed());
}

void TestPhrases::zeroByteFileThroughWindow()
{
    auto win = windowWithFirstPhrases();
    const QString file = m_folder.path(QStringLiteral("empty.txt"));
    support::writeFile(file, QByteArray());
    win->log.clear();
    // Counts as a load, since a timing line is written and the field is set, yet the earlier list
    // stays in use.
    win->loadPhrases(file);
    QVERIFY(win->answers.allUsed());
    QCOMPARE(win->field("lineEdit2")->text(), file);
    QCOMPARE(win->timingLines(kWordsTiming), 1);
    QCOMPARE(win->encode(m_folder.result()), kFirstResult);
    QVERIFY(win->answers.allUsed());
}

void TestPhrases::secondFileReplacesFirst()
{
    auto win = windowWithFirstPhrases();
    const QString file = m_folder.path(QStringLiteral("second.txt"));
    support::writeFile(file, kSecondPhrases);
    win->log.clear();
    win->loadPhrases(file);
    QVERIFY(win->answers.allUsed());
    QCOMPARE(win->timingLines(kWordsTiming), 1);
    QCOMPARE(win->encode(m_folder.result()), kSecondResult);
    QVERIFY(win->answers.allUsed());
}

void TestPhrases::chosenResultPathIsReplaced_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("phrase dialog cancelled") << true << kFirstResult;
    QTest::newRow("phrase file chosen") << false << kSecondResult;
}

void TestPhrases::chosenResultPathIsReplaced()
{
    QFETCH(bool, cancel);
    QFETCH(QByteArray, expected);
    auto win = windowWithFirstPhrases();
    const QString chosen = m_folder.path(QStringLiteral("chosen.txt"));
    win->answers.add(support::fileDialog(chosen, true));
    // Gives the result field a path of its own before the phrase row runs.
    win->press("button3");
    QCOMPARE(win->field("lineEdit3")->text(), chosen);

    const QString second = m_folder.path(QStringLiteral("second.txt"));
    support::writeFile(second, kSecondPhrases);
    win->loadPhrases(cancel ? QString() : second);
    QVERIFY(win->answers.allUsed());
    // Either outcome of the phrase dialog puts "result.txt" back. Coding therefore writes there,
    // and the chosen path is never created.
    QCOMPARE(win->field("lineEdit3")->text(), QStringLiteral("result.txt"));
    QCOMPARE(win->encode(m_folder.result()), expected);
    QVERIFY(!QFile::exists(chosen));
    QVERIFY(win->answers.allUsed());
}

void TestPhrases::typedPhrasePathIsNeverLoaded_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("next dialog cancelled") << true;
    QTest::newRow("next dialog chooses another file") << false;
}

void TestPhrases::typedPhrasePathIsNeverLoaded()
{
    QFETCH(bool, cancel);
    auto win = windowWithFirstPhrases();
    const QString typed = m_folder.path(QStringLiteral("typed.txt"));
    support::writeFile(typed, kSecondPhrases);
    const QString third = m_folder.path(QStringLiteral("third.txt"));
    support::writeFile(third, QByteArray("丙丁\n"));

    QLineEdit *phraseField = win->field("lineEdit2");
    phraseField->clear();
    // Typing only changes the field. The next coding still uses the first list and writes no load
    // timing line.
    QTest::keyClicks(phraseField, typed);
    QCOMPARE(phraseField->text(), typed);
    win->log.clear();
    QCOMPARE(win->encode(m_folder.result()), kFirstResult);
    QCOMPARE(win->timingLines(kWordsTiming), 0);

    win->loadPhrases(cancel ? QString() : third);
    QVERIFY(win->answers.allUsed());
    QCOMPARE(phraseField->text(), cancel ? QString() : third);
    // For the chosen file, 丙 contributes ij and 丁 contributes mn, hence ijmn.
    QCOMPARE(win->encode(m_folder.result()), cancel ? kFirstResult : QByteArray("丙丁\tijmn\n"));
    QVERIFY(win->answers.allUsed());
}

QTEST_MAIN(TestPhrases)
#include "tst_phrases.moc"
