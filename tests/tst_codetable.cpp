// The code table file: how its bytes become entries, how a file that does not
// open is treated, and which table the window loads at start.

#include "codetable.h"
#include "windowsupport.h"

#include <QDir>
#include <QLineEdit>
#include <QPair>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kDefaultTable = QStringLiteral("单字全码表/bm.txt");
const QString kCodesTiming = QStringLiteral("load codes takes(s):");

// A phrase and the code the window gives it. A null code marks a probe
// whose character is absent from the table; coded alone, an absent
// character and one with an empty full code both give an empty code, so a
// probe of two characters tells them apart where that matters.
using Probes = QList<QPair<QByteArray, QByteArray>>;
const QByteArray kAbsent;

// A character outside the Basic Multilingual Plane: one character, four bytes.
const QByteArray kSupplementary = "\xF0\xA0\x80\x80";

} // namespace

class TestCodeTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void format_data();
    void format();
    void fileThatDoesNotOpen_data();
    void fileThatDoesNotOpen();
    void defaultTableFromWorkingDirectory_data();
    void defaultTableFromWorkingDirectory();
};

void TestCodeTable::initTestCase()
{
    support::setUpLikeMain();
}

void TestCodeTable::format_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Probes>("probes");

    // A key is found only when it is exactly one character; a code shows
    // its first two bytes.
    const Probes women = {{"我", "wo"}, {"们", "me"}};

    QTest::newRow("LF lines") << QByteArray("我\two\n们\tmen\n") << women;
    QTest::newRow("CRLF lines") << QByteArray("我\two\r\n们\tmen\r\n") << women;
    // Codes of one byte, so that a CR left at a line's end would show.
    QTest::newRow("CRLF lines, codes of one byte")
            << QByteArray("我\tw\r\n们\tm\r\n") << Probes{{"我", "w"}, {"们", "m"}};
    QTest::newRow("CR before the TAB and inside the code")
            << QByteArray("我\r\two\n们\tm\ren\n") << women;
    // The one entry has the key 我们, which no lookup uses.
    QTest::newRow("CR-only line ends, one TAB in the file")
            << QByteArray("我\r们\two\rmen\r") << Probes{{"我", kAbsent}, {"们", kAbsent}};
    QTest::newRow("CR-only line ends, several TABs")
            << QByteArray("我\two\r们\tmen\r") << Probes{{"我", kAbsent}, {"们", kAbsent}};
    QTest::newRow("UTF-8 BOM stays in the first key")
            << QByteArray("\xEF\xBB\xBF我\two\n们\tmen\n") << Probes{{"我", kAbsent}, {"们", "me"}};
    QTest::newRow("BOM line, then the character again")
            << QByteArray("\xEF\xBB\xBF我\two\n我\twx\n") << Probes{{"我", "wx"}};
    QTest::newRow("lines without TAB, an empty line")
            << QByteArray("我 wo\n\n们\tmen\n我\n") << Probes{{"我", kAbsent}, {"们", "me"}};
    QTest::newRow("two TABs: skipped, earlier entry kept")
            << QByteArray("我\two\n我\twx\ty\n们\tmen\n") << women;
    QTest::newRow("trailing TAB after the code")
            << QByteArray("我\two\t\n们\tmen\n") << Probes{{"我", kAbsent}, {"们", "me"}};
    // The empty key is never looked up, not even for a character outside
    // the Basic Multilingual Plane.
    QTest::newRow("empty key") << QByteArray("\two\n们\tmen\n")
                               << Probes{{kSupplementary, kAbsent}, {"们", "me"}};
    QTest::newRow("a line that is a single TAB")
            << QByteArray("\t\n") << Probes{{kSupplementary, kAbsent}, {"我", kAbsent}};
    // 我 is found with an empty code, so the walk goes on to 们.
    QTest::newRow("empty code") << QByteArray("我\t\n们\tmen\n")
                                << Probes{{"我", ""}, {"们", "me"}, {"我们", "me"}};
    // The key is "我 " and the code " wo ": 我 alone is not in the table.
    QTest::newRow("spaces around the TAB") << QByteArray("我 \t wo \n们\tmen\n")
                                           << Probes{{"我", kAbsent}, {"们", "me"}};
    QTest::newRow("spaces around a code") << QByteArray("我\t wo\n们\tm \n")
                                          << Probes{{"我", " w"}, {"们", "m "}};
    QTest::newRow("duplicates: last wins")
            << QByteArray("我\two\n们\tmen\n我\twx\n我\twy\n") << Probes{{"我", "wy"}, {"们", "me"}};
    QTest::newRow("key of two characters") << QByteArray("我们\twomen\n")
                                           << Probes{{"我", kAbsent}, {"们", kAbsent}};
    QTest::newRow("key outside the BMP") << QByteArray("\xF0\xA0\x80\x80\tab\n") << Probes{{kSupplementary, "ab"}};
    QTest::newRow("no final LF") << QByteArray("我\two\n们\tmen") << women;
    QTest::newRow("only line feeds") << QByteArray("\n\n\n") << Probes{{"我", kAbsent}};
    QTest::newRow("empty file") << QByteArray() << Probes{{"我", kAbsent}};
}

void TestCodeTable::format()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Probes, probes);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    support::writeFile(dir.filePath(kDefaultTable), bytes);
    QByteArray phrases;
    QByteArray expected;
    // A character found with a code, to follow each absent one: an absent
    // character stops the walk, one with an empty code would let it through.
    QByteArray witness;
    for (const auto &probe : probes)
        if (!probe.second.isEmpty() && witness.isEmpty())
            witness = probe.first;
    for (const auto &probe : probes) {
        phrases += probe.first + '\n';
        expected += probe.first + '\t' + probe.second + '\n';
        if (probe.second.isNull() && !witness.isEmpty()) {
            phrases += probe.first + witness + '\n';
            expected += probe.first + witness + "\t\n";
        }
    }
    const QString phraseFile = dir.filePath(QStringLiteral("probes.txt"));
    support::writeFile(phraseFile, phrases);

    support::Window win(dir.path());
    // The table opened: only then is the load timed.
    QCOMPARE(win.timingLines(kCodesTiming), 1);
    win.loadPhrases(phraseFile);
    QVERIFY(win.answers.allUsed());
    QCOMPARE(win.encode(dir.filePath(QStringLiteral("result.txt"))), expected);
    QVERIFY(win.answers.allUsed());
}

void TestCodeTable::fileThatDoesNotOpen_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("a folder") << "folder";
    QTest::newRow("a missing file") << "missing.txt";
    QTest::newRow("under a missing folder") << "nowhere/bm.txt";
    QTest::newRow("empty path") << "";
}

void TestCodeTable::fileThatDoesNotOpen()
{
    QFETCH(QString, path);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    support::WorkingDirectory cwd(dir.path());
    QVERIFY(QDir().mkdir("folder"));

    // What a table that failed to load still holds is seen through the
    // window, where the loaded table has to survive such a choice.
    CodeTable table;
    QVERIFY(!readCodeTableFile(path, table));
}

void TestCodeTable::defaultTableFromWorkingDirectory_data()
{
    QTest::addColumn<bool>("haveTable");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("phrases");
    QTest::addColumn<QByteArray>("result");

    QTest::newRow("table present") << true << QByteArray("我\twoxx\n们\tmenx\n")
                                   << QByteArray("我们\n") << QByteArray("我们\twome\n");
    // Another directory, another table: the one found there is the one used.
    QTest::newRow("other table present")
            << true << QByteArray("我\tabcd\r\n们\tefgh\r\n") << QByteArray("我们\n")
            << QByteArray("我们\tabef\n");
    QTest::newRow("table missing") << false << QByteArray() << QByteArray("我们\n")
                                   << QByteArray("我们\t\n");
}

void TestCodeTable::defaultTableFromWorkingDirectory()
{
    QFETCH(bool, haveTable);
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, phrases);
    QFETCH(QByteArray, result);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (haveTable)
        support::writeFile(dir.filePath(kDefaultTable), table);
    const QString phrasePath = dir.filePath("phrases.txt");
    support::writeFile(phrasePath, phrases);

    support::Window win(dir.path());
    QVERIFY(QTest::qWaitForWindowExposed(&win.widget, support::kWindowWait));
    QLineEdit *tableField = win.field("lineEdit");
    QLineEdit *resultField = win.field("lineEdit3");
    QVERIFY(tableField && resultField);
    // The field keeps the relative path; only the load resolves it.
    QCOMPARE(tableField->text(), kDefaultTable);

    win.loadPhrases(phrasePath);
    QVERIFY(win.answers.allUsed());
    QCOMPARE(resultField->text(), QStringLiteral("result.txt"));

    QCOMPARE(win.encode(dir.filePath("result.txt")), result);
    QVERIFY(win.answers.allUsed());
}

QTEST_MAIN(TestCodeTable)
#include "tst_codetable.moc"
