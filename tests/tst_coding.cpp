// The "编码" button: the code each phrase gets, the result file it writes and
// what the user is told when that file cannot be written.

#include "windowsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kDefaultTable = QStringLiteral("单字全码表/bm.txt");
const QByteArray kReplacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// Bytes of a literal that may hold zero bytes.
template <int N>
QByteArray raw(const char (&bytes)[N])
{
    return QByteArray(bytes, N - 1);
}

// One line of the result file.
QByteArray line(const QByteArray &phrase, const QByteArray &code)
{
    return phrase + '\t' + code + '\n';
}

// Seven found characters with codes of four bytes and one of two; 八 is in no
// table below.
const QByteArray kTable = "一\tabcd\n"
                          "二\tefgh\n"
                          "三\tijkl\n"
                          "四\tmnop\n"
                          "五\tqrst\n"
                          "六\tuvwx\n"
                          "七\tyz\n";

const QString kCalcTiming = QStringLiteral("calc codes takes(s):");

// A window started in an empty working directory of its own, holding the
// default code table when one is given (a null table leaves the file out).
class Session
{
public:
    explicit Session(const QByteArray &table)
        : win(withTable(table))
    {
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Chooses a phrase file holding bytes with the phrase row's button.
    void loadPhrases(const QByteArray &bytes)
    {
        const QString file = path(QStringLiteral("phrases.txt"));
        support::writeFile(file, bytes);
        win.loadPhrases(file);
        QVERIFY(win.answers.allUsed());
        QVERIFY(win.field("lineEdit3"));
        QCOMPARE(win.field("lineEdit3")->text(), QStringLiteral("result.txt"));
    }

    // Replaces the result path as a person typing it would.
    void typeResultPath(const QString &text)
    {
        support::typeInto(win.field("lineEdit3"), text);
    }

    // Names in the working directory besides the default table's folder.
    QStringList otherEntries() const
    {
        QStringList names = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        names.removeAll(QStringLiteral("单字全码表"));
        names.removeAll(QStringLiteral("phrases.txt"));
        return names;
    }

private:
    QString withTable(const QByteArray &table) const
    {
        if (!table.isNull())
            support::writeFile(m_dir.filePath(kDefaultTable), table);
        return m_dir.path();
    }

    // Before win, which is built in it.
    QTemporaryDir m_dir;

public:
    support::Window win;
};

} // namespace

class TestCoding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void coding_data();
    void coding();

    void existingLongerFileIsEmptied();
    void pressingAgainWritesTheSameFile();
    void emptyPhraseListWritesEmptyFile_data();
    void emptyPhraseListWritesEmptyFile();
    void emptyResultPath();
    void unopenableResultFile_data();
    void unopenableResultFile();
    void failedWrite();
    void failedPressLeavesNothingForTheNext_data();
    void failedPressLeavesNothingForTheNext();
};

void TestCoding::initTestCase()
{
    support::setUpLikeMain();
}

void TestCoding::coding_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("phrases");
    QTest::addColumn<QByteArray>("expected");

    // The worked examples of the coding rule.
    QTest::newRow("three found") << kTable << QByteArray("一二三\n") << line("一二三", "abefij");
    QTest::newRow("exactly five: all contributions")
            << kTable << QByteArray("一二三四五\n") << line("一二三四五", "abefijmnqr");
    QTest::newRow("exactly six: all twelve bytes")
            << kTable << QByteArray("一二三四五六\n") << line("一二三四五六", "abefijmnqruv");
    QTest::newRow("seven: the sixth is dropped")
            << kTable << QByteArray("一二三四五六七\n") << line("一二三四五六七", "abefijmnqryz");
    QTest::newRow("seven, third missing: pieces overlap")
            << kTable << QByteArray("一二八四五六七\n") << line("一二八四五六七", "abefef");
    QTest::newRow("missing first, short") << kTable << QByteArray("八一\n") << line("八一", "");

    // A character that is not in the table ends the walk, even when later
    // ones are there; the length alone still picks the form.
    QTest::newRow("missing first, long") << kTable << QByteArray("八一二三四五六\n") << line("八一二三四五六", "");
    QTest::newRow("missing in the middle, short") << kTable << QByteArray("一八三\n") << line("一八三", "ab");
    QTest::newRow("missing last, short") << kTable << QByteArray("一二八\n") << line("一二八", "abef");
    QTest::newRow("missing last of seven")
            << kTable << QByteArray("一二三四五六八\n") << line("一二三四五六八", "abefijmnqruv");

    // Full codes shorter than two bytes.
    QTest::newRow("empty full code: the walk goes on")
            << kTable + "甲\t\n" << QByteArray("一甲二\n") << line("一甲二", "abef");
    QTest::newRow("one-byte full code")
            << kTable + "乙\tq\n" << QByteArray("一乙二\n") << line("一乙二", "abqef");
    QTest::newRow("long form of six one-byte codes")
            << kTable + "乙\tq\n" << QByteArray("乙乙乙乙乙乙\n") << line("乙乙乙乙乙乙", "qqqqqqqq");
    QTest::newRow("long form of a single byte")
            << kTable + "乙\tq\n" << QByteArray("乙八一二三四五\n") << line("乙八一二三四五", "qq");

    // Full codes cut after their second byte, inside a UTF-8 character.
    QTest::newRow("non-ASCII code cut inside a character")
            << kTable + "丙\t中文\n"
            << QByteArray("丙\n") << line("丙", kReplacement + kReplacement);
    QTest::newRow("ASCII then a cut character")
            << kTable + "丁\ta中\n" << QByteArray("丁二\n") << line("丁二", "a" + kReplacement + "ef");
    QTest::newRow("short form decodes the buffer whole")
            << kTable + "丁\ta中\n己\t\xB8\xAD\n"
            << QByteArray("丁己\n") << line("丁己", "a中");
    QTest::newRow("long form decodes its two pieces apart")
            << kTable + "戊\tq中\n己\t\xB8\xAD\n"
            << QByteArray("一二三四戊己\n")
            << line("一二三四戊己", "abefijmnq" + kReplacement + kReplacement + kReplacement);

    // A zero byte in a full code ends the text of the piece that holds it.
    QTest::newRow("zero byte in a full code, short")
            << kTable + raw("庚\t\0z\n") << QByteArray("一庚二\n") << line("一庚二", "ab");
    QTest::newRow("zero byte in a full code, long")
            << kTable + raw("庚\t\0z\n") << QByteArray("庚一二三四五六\n") << line("庚一二三四五六", "uv");

    // A character outside the Basic Multilingual Plane is one character with
    // its own four-byte key.
    QTest::newRow("supplementary found and missing")
            << kTable + "𠀀\tSupp\n"
            << QByteArray("一𠀀二\n一𠀁二\n") << line("一𠀀二", "abSuef") + line("一𠀁二", "ab");
    QTest::newRow("five with one supplementary: short")
            << kTable + "𠀀\tSupp\n" << QByteArray("一二𠀀四五\n") << line("一二𠀀四五", "abefSumnqr");
    QTest::newRow("six with one supplementary: long")
            << kTable + "𠀀\tSupp\n" << QByteArray("一二𠀀四八六\n") << line("一二𠀀四八六", "abefSumnmn");
    QTest::newRow("empty key is never used")
            << kTable + "\tzz\n𠀀\tSupp\n"
            << QByteArray("一𠀀二\n一𠀁二\n𠀁\n") << line("一𠀀二", "abSuef") + line("一𠀁二", "ab") + line("𠀁", "");

    // What the phrase text is made of.
    QTest::newRow("TAB inside a phrase") << kTable << QByteArray("一\t二\n") << line("一\t二", "ab");
    QTest::newRow("zero byte inside an entry")
            << kTable << raw("一二\0三\n\0一\n") << line("一二", "abef");
    QTest::newRow("entry starting with a byte-order mark")
            << kTable << QByteArray("一\n\xEF\xBB\xBF二三\n") << line("一", "ab") + line("二三", "efij");
    QTest::newRow("empty lines and the piece after the last LF")
            << kTable << QByteArray("\n一\n\n\n二\n") << line("一", "ab") + line("二", "ef");
    QTest::newRow("no final LF") << kTable << QByteArray("一\n二") << line("一", "ab") + line("二", "ef");
    QTest::newRow("duplicate phrase")
            << kTable << QByteArray("一二\n一二\n") << line("一二", "abef") + line("一二", "abef");
    QTest::newRow("no code table")
            << QByteArray() << QByteArray("一二\n一二三四五六七\n") << line("一二", "") + line("一二三四五六七", "");
}

void TestCoding::coding()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, phrases);
    QFETCH(QByteArray, expected);

    Session session(table);
    support::Window &win = session.win;
    QCOMPARE(QFileInfo::exists(kDefaultTable), !table.isNull());
    session.loadPhrases(phrases);

    win.log.clear();
    QCOMPARE(win.encode(session.path(QStringLiteral("result.txt"))), expected);
    QVERIFY(win.answers.allUsed());
    QCOMPARE(win.timingLines(kCalcTiming), 1);
}

void TestCoding::existingLongerFileIsEmptied()
{
    Session session(kTable);
    support::Window &win = session.win;
    const QString result = session.path(QStringLiteral("result.txt"));
    support::writeFile(result, QByteArray(4096, 'x') + "\r\n");
    session.loadPhrases("一二\n");

    // Not encode(): the old file has to be there when the button is pressed.
    win.answers.add(support::doneBox());
    win.press("button4");
    QVERIFY(win.answers.allUsed());
    QCOMPARE(support::readFile(result), line("一二", "abef"));
}

void TestCoding::pressingAgainWritesTheSameFile()
{
    Session session(kTable);
    support::Window &win = session.win;
    const QString result = session.path(QStringLiteral("result.txt"));
    session.loadPhrases("一二三\n八\n一二三四五六七\n");
    const QByteArray expected = line("一二三", "abefij") + line("八", "") + line("一二三四五六七", "abefijmnqryz");

    win.log.clear();
    // The file is complete, and the timing line written, by the time the
    // box is up.
    QByteArray whileBoxShown;
    int timingLinesWhileBoxShown = -1;
    win.answers.add([&](QWidget *box) {
        whileBoxShown = support::readFile(result);
        timingLinesWhileBoxShown = win.timingLines(kCalcTiming);
        support::doneBox()(box);
    });
    win.press("button4");
    QVERIFY(win.answers.allUsed());
    QCOMPARE(whileBoxShown, expected);
    QCOMPARE(timingLinesWhileBoxShown, 1);
    QCOMPARE(support::readFile(result), expected);

    // Spoil the file so that only a real second write restores it.
    support::writeFile(result, "stale");
    win.answers.add(support::doneBox());
    win.press("button4");
    QVERIFY(win.answers.allUsed());
    QCOMPARE(support::readFile(result), expected);
    QCOMPARE(win.timingLines(kCalcTiming), 2);
    QCOMPARE(win.log.debugLines().size(), 2);
}

void TestCoding::emptyPhraseListWritesEmptyFile_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("exists");

    QTest::newRow("typed, new file") << false << false;
    QTest::newRow("typed, existing file") << false << true;
    QTest::newRow("chosen, new file") << true << false;
    QTest::newRow("chosen, existing file") << true << true;
}

void TestCoding::emptyPhraseListWritesEmptyFile()
{
    QFETCH(bool, chosen);
    QFETCH(bool, exists);

    Session session(kTable);
    support::Window &win = session.win;
    const QString result = session.path(QStringLiteral("out.txt"));
    if (exists)
        support::writeFile(result, "一\tab\n");

    if (chosen) {
        win.answers.add(support::fileDialog(result, true));
        if (exists)
            win.answers.add(support::pressButton(QMessageBox::Yes)); // replace it
        win.press("button3");
        QVERIFY(win.answers.allUsed());
        QVERIFY(win.field("lineEdit3"));
        QCOMPARE(win.field("lineEdit3")->text(), result);
    } else {
        session.typeResultPath(result);
    }

    // Not encode(): an existing file has to be emptied, not made afresh.
    win.log.clear();
    win.answers.add(support::doneBox());
    win.press("button4");
    QVERIFY(win.answers.allUsed());
    QCOMPARE(win.timingLines(kCalcTiming), 1);
    QVERIFY(QFileInfo(result).isFile());
    QCOMPARE(support::readFile(result), QByteArray(""));
}

void TestCoding::emptyResultPath()
{
    Session session(kTable);
    support::Window &win = session.win;
    QVERIFY(win.field("lineEdit3"));
    QCOMPARE(win.field("lineEdit3")->text(), QString());

    win.log.clear();
    win.answers.add(support::openFailedBox());
    win.press("button4");
    QVERIFY(win.answers.allUsed());

    QCOMPARE(win.timingLines(kCalcTiming), 1);
    const QString warning = QStringLiteral("QFSFileEngine::open: No file name specified");
    QVERIFY(win.log.warningLines().contains(warning));
    // The timing line comes before the attempt to open the file.
    const QList<QPair<QtMsgType, QString>> messages = win.log.lines();
    int timing = -1;
    int warned = -1;
    QStringList texts;
    for (int i = 0; i < messages.size(); ++i) {
        const QString &text = messages.at(i).second;
        texts << text;
        if (timing < 0 && messages.at(i).first == QtDebugMsg && support::isTimingLine(text, kCalcTiming))
            timing = i;
        if (warned < 0 && messages.at(i).first == QtWarningMsg && text == warning)
            warned = i;
    }
    QVERIFY(timing >= 0);
    QVERIFY(warned >= 0);
    QVERIFY2(timing < warned, qPrintable(texts.join(QLatin1Char('|'))));
    QCOMPARE(session.otherEntries(), QStringList());
}

void TestCoding::unopenableResultFile_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("under a missing folder") << QStringLiteral("missing/result.txt");
}

void TestCoding::unopenableResultFile()
{
    QFETCH(QString, name);

    Session session(kTable);
    support::Window &win = session.win;
    QVERIFY(QDir(session.path(QString())).mkdir(QStringLiteral("folder")));
    session.loadPhrases("一二\n");
    session.typeResultPath(session.path(name));

    win.log.clear();
    win.answers.add(support::openFailedBox());
    win.press("button4");
    QVERIFY(win.answers.allUsed());
    QCOMPARE(win.timingLines(kCalcTiming), 1);

    QCOMPARE(session.otherEntries(), QStringList({QStringLiteral("folder")}));
    QCOMPARE(QDir(session.path(QStringLiteral("folder"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void TestCoding::failedWrite()
{
    Session session(kTable);
    support::Window &win = session.win;
    session.loadPhrases("一二\n");
    session.typeResultPath(QStringLiteral("/dev/full"));

    win.log.clear();
    win.answers.add(support::writeFailedBox());
    win.press("button4");
    QVERIFY(win.answers.allUsed());
    QCOMPARE(win.timingLines(kCalcTiming), 1);
}

void TestCoding::failedPressLeavesNothingForTheNext_data()
{
    QTest::addColumn<QString>("badPath");
    QTest::addColumn<bool>("opens");

    QTest::newRow("open failed") << QStringLiteral("folder") << false;
    QTest::newRow("write failed") << QStringLiteral("/dev/full") << true;
}

void TestCoding::failedPressLeavesNothingForTheNext()
{
    QFETCH(QString, badPath);
    QFETCH(bool, opens);

    Session session(kTable);
    support::Window &win = session.win;
    QVERIFY(QDir(session.path(QString())).mkdir(QStringLiteral("folder")));
    session.loadPhrases("一二\n三\n");
    session.typeResultPath(badPath);

    win.answers.add(opens ? support::writeFailedBox() : support::openFailedBox());
    win.press("button4");
    QVERIFY(win.answers.allUsed());

    const QString result = session.path(QStringLiteral("good.txt"));
    session.typeResultPath(result);
    QCOMPARE(win.encode(result), line("一二", "abef") + line("三", "ij"));
    QVERIFY(win.answers.allUsed());
}

QTEST_MAIN(TestCoding)
#include "tst_coding.moc"
