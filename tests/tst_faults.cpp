// Files that fail the program: a chosen file gone or made a folder before it
// is read, a pipe or a device, files too large to hold or whose text would
// not fit, a result file that does not open or does not take the bytes, and
// lines too many to hold. Each fault gets its box, keeps the loaded table and
// phrase list as they were, and writes nothing at all; the next good press
// writes the result file and nothing else.

#include "codetable.h"
#include "coding.h"
#include "wholefile.h"
#include "windowsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace {

// The default table, the table chosen over it, and phrases whose codes tell
// which table (if any) and which phrases were used.
const QByteArray kDefaultTable = QByteArray("甲\tabcd\n乙\tefgh\n丙\tijkl\n");
const QByteArray kChosenTable = QByteArray("甲\tmnop\r\n乙\tqrst\r\n丙\tuvwx\r\n");
const QByteArray kPhrases = QByteArray("甲乙\n乙丙甲\n");
const QByteArray kResult = QByteArray("甲乙\tmnqr\n乙丙甲\tqruvmn\n");

// What a file that goes away holds while the dialog shows it: different
// codes and phrases, so that reading it after all would show.
const QByteArray kVanishingTable = QByteArray("甲\tzzzz\n乙\tyyyy\n");
const QByteArray kVanishingPhrases = QByteArray("丙\n");

const QString kCalcTiming = QStringLiteral("calc codes takes(s):");
// Joins a folder's changes, so that a failure names them.
const QString kSeparator = QStringLiteral("; ");

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chosenFileGoneBeforeRead_data();
    void chosenFileGoneBeforeRead();
    void resultFileFails_data();
    void resultFileFails();
    void fileTooLargeToHold_data();
    void fileTooLargeToHold();
    void phraseFileWhoseUtf8CannotBeHeld();
    void phraseFileOfManyCharactersToReplace_data();
    void phraseFileOfManyCharactersToReplace();
    void chosenFileNotRegular_data();
    void chosenFileNotRegular();
    void resultTooLargeToHold_data();
    void resultTooLargeToHold();

private:
    // A window whose table is the chosen one, not the default, and whose
    // phrase list holds the phrases; its result path is "result.txt".
    std::unique_ptr<support::Window> loadedWindow();
    // Presses "编码" over a stale result file and checks that the press
    // rewrites just that file, in place, with the loaded lists' lines.
    void goodPressWritesOnlyResult(support::Window &win);
    // Chooses path with button: the warning box, nothing in the folder
    // changed, nothing logged, and the loaded table and phrases still used.
    void choiceRefused(support::Window &win, const QString &button, const QString &path);

    support::TestFolder m_folder;
};

void TestFaults::initTestCase()
{
    support::setUpLikeMain();
}

void TestFaults::init()
{
    m_folder.renew();
    support::writeFile(m_folder.path(QStringLiteral("单字全码表/bm.txt")), kDefaultTable);
    support::writeFile(m_folder.path(QStringLiteral("码表/第二.txt")), kChosenTable);
    support::writeFile(m_folder.path(QStringLiteral("phrases.txt")), kPhrases);
}

void TestFaults::cleanup()
{
    m_folder.drop();
}

std::unique_ptr<support::Window> TestFaults::loadedWindow()
{
    std::unique_ptr<support::Window> win(new support::Window(m_folder.path()));
    win->answers.add(support::fileDialog(m_folder.path(QStringLiteral("码表/第二.txt"))));
    win->press(QStringLiteral("button"));
    win->loadPhrases(m_folder.path(QStringLiteral("phrases.txt")));
    return win;
}

void TestFaults::goodPressWritesOnlyResult(support::Window &win)
{
    QCOMPARE(win.field(QStringLiteral("lineEdit3"))->text(), QStringLiteral("result.txt"));
    support::writeFile(m_folder.result(), QByteArray("stale\n"));
    const support::FolderSnapshot before(m_folder.path());
    win.log.clear();
    win.answers.add(support::doneBox());
    win.press(QStringLiteral("button4"));
    QVERIFY(win.answers.allUsed());
    QCOMPARE(win.timingLines(kCalcTiming), 1);
    QCOMPARE(support::readFile(m_folder.result()), kResult);
    // Written in place: a file made beside it and renamed over it would
    // change the folder too.
    QCOMPARE(before.changes().join(kSeparator), QStringLiteral("changed result.txt"));
}

void TestFaults::choiceRefused(support::Window &win, const QString &button, const QString &path)
{
    const support::FolderSnapshot before(m_folder.path());
    win.answers.add(support::fileDialog(path));
    win.answers.add(support::openFailedBox());
    win.log.clear();
    win.press(button);
    QVERIFY(win.answers.allUsed());
    QCOMPARE(before.changes().join(kSeparator), QString());
    QCOMPARE(win.log.debugLines(), QStringList());

    goodPressWritesOnlyResult(win);
}

void TestFaults::chosenFileGoneBeforeRead_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("folder");

    QTest::newRow("phrase file removed") << "button2" << "lineEdit2" << kVanishingPhrases << false;
    QTest::newRow("phrase file replaced by a folder") << "button2" << "lineEdit2" << kVanishingPhrases << true;
    QTest::newRow("table removed") << "button" << "lineEdit" << kVanishingTable << false;
    QTest::newRow("table replaced by a folder") << "button" << "lineEdit" << kVanishingTable << true;
}

void TestFaults::chosenFileGoneBeforeRead()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, folder);

    auto win = loadedWindow();
    QCOMPARE(win->encode(m_folder.result()), kResult);

    const QString chosen = m_folder.path(QStringLiteral("新/gone.txt"));
    support::writeFile(chosen, bytes);
    // Taken once the file is gone, so that it holds what the program finds.
    std::optional<support::FolderSnapshot> before;
    const auto takeSnapshot = [&] { before.emplace(m_folder.path()); };
    win->answers.add(folder ? support::chooseThenReplaceWithFolder(chosen, takeSnapshot)
                            : support::chooseThenRemove(chosen, takeSnapshot));
    win->answers.add(support::openFailedBox());
    win->log.clear();
    win->press(button);
    QVERIFY(win->answers.allUsed());
    QVERIFY(before);
    QCOMPARE(before->changes().join(kSeparator), QString());
    QCOMPARE(support::fileKind(chosen), folder ? QStringLiteral("folder") : QStringLiteral("missing"));
    QCOMPARE(win->field(field)->text(), chosen);
    // No timing line of a load, nor anything else.
    QCOMPARE(win->log.debugLines(), QStringList());

    goodPressWritesOnlyResult(*win);
}

void TestFaults::resultFileFails_data()
{
    // A name in the test folder, which holds "folder" and "socket", or an
    // absolute path.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");

    QTest::newRow("full device") << "/dev/full" << "character device 1,7" << true;
    QTest::newRow("under a missing folder") << "missing/result.txt" << "missing" << false;
    QTest::newRow("folder") << "folder" << "folder" << false;
    QTest::newRow("socket file") << "socket" << "socket" << false;
}

void TestFaults::resultFileFails()
{
    QFETCH(QString, target);
    QFETCH(QString, kind);
    QFETCH(bool, opens);

    QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("folder")));
    support::SocketFile socket(m_folder.path(QStringLiteral("socket")));
    auto win = loadedWindow();
    QCOMPARE(win->encode(m_folder.result()), kResult);

    const QString path = QDir(m_folder.path()).filePath(target);
    QCOMPARE(support::fileKind(path), kind);
    QLineEdit *resultField = win->field(QStringLiteral("lineEdit3"));
    support::typeInto(resultField, path);
    const support::FolderSnapshot before(m_folder.path());
    win->log.clear();
    win->answers.add(opens ? support::writeFailedBox() : support::openFailedBox());
    win->press(QStringLiteral("button4"));
    QVERIFY(win->answers.allUsed());
    QCOMPARE(support::fileKind(path), kind);
    QCOMPARE(before.changes().join(kSeparator), QString());
    QCOMPARE(resultField->text(), path);
    QCOMPARE(win->timingLines(kCalcTiming), 1);
    QCOMPARE(win->log.debugLines().size(), 1);

    // The lines of the failed press are gone: the next file holds them once.
    support::typeInto(resultField, QStringLiteral("result.txt"));
    goodPressWritesOnlyResult(*win);
}

void TestFaults::fileTooLargeToHold_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("size");

    const qint64 byteArray = std::numeric_limits<int>::max();
    QTest::newRow("phrase file") << "button2" << kVanishingPhrases << byteArray + 4096;
    QTest::newRow("table") << "button" << kVanishingTable << byteArray + 4096;
}

// More than one byte array can hold: it reads as nothing, which must not
// pass for an empty file.
void TestFaults::fileTooLargeToHold()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, size);

    auto win = loadedWindow();
    QCOMPARE(win->encode(m_folder.result()), kResult);

    // Beside the test folder, whose snapshot reads every file, and sparse
    // where the file system allows.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString chosen = elsewhere.filePath(QStringLiteral("large.txt"));
    support::writeFile(chosen, bytes);
    QFile file(chosen);
    QVERIFY(file.resize(size));

    choiceRefused(*win, button, chosen);
}

// Bytes that are no UTF-8 become U+FFFD, three bytes each: more of them than
// a third of what one byte array holds cannot be held as UTF-8.
void TestFaults::phraseFileWhoseUtf8CannotBeHeld()
{
    auto win = loadedWindow();
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString chosen = elsewhere.filePath(QStringLiteral("replaced.txt"));
    {
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray chunk(1 << 20, '\xFF');
        for (qint64 left = kMaxByteArraySize / 3 + 1; left > 0; left -= chunk.size())
            QCOMPARE(file.write(chunk.constData(), qMin<qint64>(left, chunk.size())), qMin<qint64>(left, chunk.size()));
    }

    choiceRefused(*win, QStringLiteral("button2"), chosen);
}

void TestFaults::phraseFileOfManyCharactersToReplace_data()
{
    QTest::addColumn<qint64>("size");

    const qint64 byteArray = std::numeric_limits<int>::max();
    // The toolkit's encoder asks room for three bytes a character.
    QTest::newRow("more characters than the encoder takes at once") << byteArray / 3 + 4096;
    QTest::newRow("more characters than a string holds") << byteArray / 2 + 4096;
}

// A byte that is no UTF-8 sends the file to the text stream; its characters
// are too many to encode at once, or to hold in one string, but their UTF-8
// fits in one byte array: the file loads.
void TestFaults::phraseFileOfManyCharactersToReplace()
{
    QFETCH(qint64, size);

    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString chosen = elsewhere.filePath(QStringLiteral("many.txt"));
    support::writeFile(chosen, QByteArray("\xFF") + kVanishingPhrases);
    QFile file(chosen);
    QVERIFY(file.resize(size));

    auto win = loadedWindow();
    win->answers.add(support::fileDialog(chosen));
    win->log.clear();
    win->press(QStringLiteral("button2"));
    QVERIFY(win->answers.allUsed());
    QCOMPARE(win->timingLines(QStringLiteral("load words takes(s):")), 1);

    // The byte became U+FFFD, which the table lacks; the zero bytes end
    // their entries before any character.
    win->answers.add(support::doneBox());
    win->press(QStringLiteral("button4"));
    QVERIFY(win->answers.allUsed());
    QCOMPARE(support::readFile(m_folder.result()), QByteArray("\xEF\xBF\xBD丙\t\n"));
}

void TestFaults::chosenFileNotRegular_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("path");

    // An empty string: a named pipe made in a folder of the test's own.
    QTest::newRow("phrase file, a named pipe") << "button2" << QString();
    QTest::newRow("table, a named pipe") << "button" << QString();
    QTest::newRow("phrase file, a device that never ends") << "button2" << "/dev/zero";
    QTest::newRow("table, a device that never ends") << "button" << "/dev/zero";
}

// A path typed into the dialog may name a pipe, which would hold the window
// until something wrote to it, or a device: neither is a file to read.
void TestFaults::chosenFileNotRegular()
{
    QFETCH(QString, button);
    QFETCH(QString, path);

    auto win = loadedWindow();
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    if (path.isEmpty()) {
        path = elsewhere.filePath(QStringLiteral("pipe.txt"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }

    choiceRefused(*win, button, path);
}

void TestFaults::resultTooLargeToHold_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("fits");

    // Lines go after "earlier\n", 8 bytes; each needs room for its phrase,
    // a TAB, LF and the longest code there could be, 36 bytes.
    QTest::newRow("ample") << 1000 << true;
    QTest::newRow("the first line fits, the second not") << 60 << false;
    QTest::newRow("no line fits") << 20 << false;
    QTest::newRow("already past the limit") << 4 << false;
}

// More lines than the result can hold: none of them is kept, and the answer
// says so, rather than a part of them passing for the whole.
void TestFaults::resultTooLargeToHold()
{
    QFETCH(int, limit);
    QFETCH(bool, fits);

    CodeTable table;
    parseCodeTable(kChosenTable, table);
    const QByteArray earlier = "earlier\n";
    QByteArray result = earlier;
    QCOMPARE(appendResultLines(kPhrases, table, result, limit), fits);
    QCOMPARE(result, fits ? earlier + kResult : earlier);
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
