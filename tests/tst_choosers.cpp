// The file choosers of the three rows: what each dialog offers, what lands
// in the fields, and how choosing a code table replaces the loaded one.

#include "windowsupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

// Relative to the folder each window gets; windowWithPhrases writes the first table here so the
// window finds it at start.
const QString kDefaultTable = QStringLiteral("单字全码表/bm.txt");

// The default table, a second table without 甲, and phrases whose codes tell
// which of them (or a merge of both) was used.
const QByteArray kFirstTable = QByteArray("甲\tabcd\n乙\tefgh\n丙\tijkl\n");
// CRLF lines, so the CRs must be stripped; without 甲, any phrase starting with it codes to
// nothing.
const QByteArray kSecondTable = QByteArray("乙\twxyz\r\n丙\tmnop\r\n");
const QByteArray kPhrases = QByteArray("甲乙\n乙丙\n");
// Each character adds its code's first two bytes: 甲乙 is ab+ef, 乙丙 is ef+ij.
const QByteArray kFirstResult = QByteArray("甲乙\tabef\n乙丙\tefij\n");
// With the second table 甲 is absent, which ends the walk of 甲乙 at once; 乙丙 is wx+mn. A merge of
// both tables would give 甲乙 a code.
const QByteArray kSecondResult = QByteArray("甲乙\t\n乙丙\twxmn\n");
// No table loaded: every first character is absent, so every code is empty.
const QByteArray kEmptyTableResult = QByteArray("甲乙\t\n乙丙\t\n");

// Counting debug lines with this label tells how many table loads the window timed.
const QString kCodesTiming = QStringLiteral("load codes takes(s):");

// Picks the file name in folder with filter selected, as a person who
// browsed there would; no checks, unlike support::fileDialog.
support::ModalAnswers::Answer browseAndChoose(const QString &folder, const QString &filter, const QString &name,
                                              bool save)
{
    // Captured by value: the answer runs later, when the dialog is shown.
    return [=](QWidget *w) {
        QFileDialog *dialog = support::expected<QFileDialog>(w, "a file dialog");
        if (!dialog)
            return;
        dialog->setDirectory(folder);
        dialog->selectNameFilter(filter);
        // fileNameEdit and buttonBox are children of Qt's own widget-based file dialog, not of a
        // native one.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
        // Save for a save dialog, Open otherwise.
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
                ->button(save ? QDialogButtonBox::Save : QDialogButtonBox::Open)
                ->click();
    };
}

// Types the name of a file that does not exist and tries to open it: the
// Open button is disabled, and Return brings up the toolkit's own refusal.
support::ModalAnswers::Answer tryMissingFile(const QString &path)
{
    return [path](QWidget *w) {
        QFileDialog *dialog = support::expected<QFileDialog>(w, "a file dialog");
        if (!dialog)
            return;
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QPushButton *open =
                dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open);
        name->setText(path);
        // qVerify is called without returning on failure, so the clicks below still run and the
        // dialog is still answered.
        QTest::qVerify(!open->isEnabled(), "!open->isEnabled()", "Open offered for a missing file", __FILE__,
                       __LINE__);
        // A click on the disabled button does nothing; Return in the name field asks the dialog to
        // accept, which brings up the refusal.
        open->click();
        QTest::keyClick(name, Qt::Key_Return);
    };
}

} // namespace

class TestChoosers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyDialogStartsAfresh_data();
    void everyDialogStartsAfresh();
    void cancelEmptiesField_data();
    void cancelEmptiesField();
    void chinesePathShownAsChosen_data();
    void chinesePathShownAsChosen();
    void saveDialogLeavesDiskAlone_data();
    void saveDialogLeavesDiskAlone();
    void openDialogRefusesMissingFile_data();
    void openDialogRefusesMissingFile();

    void choosingTableReplacesLoadedOne_data();
    void choosingTableReplacesLoadedOne();
    void tableThatDoesNotOpenKeepsLoadedOne_data();
    void tableThatDoesNotOpenKeepsLoadedOne();
    void cancelledTableChoiceKeepsLoadedOne();
    void missingDefaultTableIsSilent_data();
    void missingDefaultTableIsSilent();
    void cancelledResultChoiceThenEncode();

private:
    // A window with the first table as its default table and the phrases
    // loaded, so that "result.txt" is the result path.
    std::unique_ptr<support::Window> windowWithPhrases();

    // Renewed in init() and dropped in cleanup(), so each test function and each data row starts
    // from an empty folder.
    support::TestFolder m_folder;
};

void TestChoosers::initTestCase()
{
    support::setUpLikeMain();
}

void TestChoosers::init()
{
    m_folder.renew();
}

void TestChoosers::cleanup()
{
    m_folder.drop();
}

std::unique_ptr<support::Window> TestChoosers::windowWithPhrases()
{
    // Both files exist before the window does, so the default table loads while it is being built.
    support::writeFile(m_folder.path(kDefaultTable), kFirstTable);
    support::writeFile(m_folder.path(QStringLiteral("phrases.txt")), kPhrases);
    std::unique_ptr<support::Window> win(new support::Window(m_folder.path()));
    win->loadPhrases(m_folder.path(QStringLiteral("phrases.txt")));
    return win;
}

void TestChoosers::everyDialogStartsAfresh_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("browse");

    // The table, phrase and result rows are button, button2 and button3 with fields lineEdit,
    // lineEdit2 and lineEdit3; only the result row opens a save dialog.
    for (bool browse : {false, true}) {
        const char *how = browse ? "browsed with another filter" : "typed path";
        QTest::addRow("table row, %s", how) << "button" << "lineEdit" << false << browse;
        QTest::addRow("phrase row, %s", how) << "button2" << "lineEdit2" << false << browse;
        QTest::addRow("result row, %s", how) << "button3" << "lineEdit3" << true << browse;
    }
}

void TestChoosers::everyDialogStartsAfresh()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(bool, save);
    QFETCH(bool, browse);

    const QString folder = m_folder.path(QStringLiteral("elsewhere"));
    const QString chosen = folder + QStringLiteral("/chosen.cpp");
    // An open dialog needs an existing file; a save dialog only needs its folder, which mkpath
    // makes.
    if (!save)
        support::writeFile(chosen, kFirstTable);
    QVERIFY(QDir().mkpath(folder));

    support::Window win(m_folder.path());
    // Browsing sets another folder and the .cpp filter on the dialog, so the next press shows
    // whether either carried over.
    if (browse)
        win.answers.add(browseAndChoose(folder, QStringLiteral("C file(*.cpp)"), QStringLiteral("chosen.cpp"), save));
    else
        win.answers.add(support::fileDialog(chosen, save));
    win.press(button);
    // Every queued answer used means each expected dialog did appear.
    QVERIFY(win.answers.allUsed());
    // The field shows the full chosen path, whichever way it was picked.
    QCOMPARE(win.field(field)->text(), chosen);

    // The next dialog is in "/" with the first filter all the same.
    win.answers.add(support::fileDialog(QString(), save));
    // An empty path cancels, which empties the field.
    win.press(button);
    QVERIFY(win.answers.allUsed());
    QCOMPARE(win.field(field)->text(), QString());
}

void TestChoosers::cancelEmptiesField_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("typed");

    QTest::newRow("table row, default path") << "button" << "lineEdit" << false << QString();
    QTest::newRow("table row, typed path") << "button" << "lineEdit" << false << "tables/other.txt";
    QTest::newRow("result row, result.txt") << "button3" << "lineEdit3" << true << "result.txt";
    QTest::newRow("result row, Chinese path") << "button3" << "lineEdit3" << true << "结果/编码.txt";
}

void TestChoosers::cancelEmptiesField()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(bool, save);
    QFETCH(QString, typed);

    support::Window win(m_folder.path());
    QLineEdit *edit = win.field(field);
    // A null typed keeps the default table path the window starts with.
    if (typed.isNull()) {
        QCOMPARE(edit->text(), kDefaultTable);
    } else {
        support::typeInto(edit, typed);
        QCOMPARE(edit->text(), typed);
    }
    // Cleared so only what the cancelled dialog brings is checked: no debug line means no load was
    // timed or reported.
    win.log.clear();
    win.answers.add(support::fileDialog(QString(), save));
    win.press(button);
    QVERIFY(win.answers.allUsed());
    // A cancel empties the field whatever was in it before, rather than keeping the old text.
    QCOMPARE(edit->text(), QString());
    QCOMPARE(win.log.debugLines(), QStringList());
}

void TestChoosers::chinesePathShownAsChosen_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("save");

    QTest::newRow("table row") << "button" << "lineEdit" << false;
    QTest::newRow("phrase row") << "button2" << "lineEdit2" << false;
    QTest::newRow("result row") << "button3" << "lineEdit3" << true;
}

void TestChoosers::chinesePathShownAsChosen()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(bool, save);

    // Chinese characters, a space and full-width parentheses, which must reach the field
    // unchanged.
    const QString folder = m_folder.path(QStringLiteral("词库/第一 组"));
    const QString chosen = folder + QStringLiteral("/单字全码表（新）.txt");
    QVERIFY(QDir().mkpath(folder));
    if (!save)
        support::writeFile(chosen, kFirstTable);

    support::Window win(m_folder.path());
    win.answers.add(support::fileDialog(chosen, save));
    win.press(button);
    QVERIFY(win.answers.allUsed());
    QCOMPARE(win.field(field)->text(), chosen);
    // Choosing a save name does not create the file; the open rows find the file written above.
    QCOMPARE(QFile::exists(chosen), !save);
}

void TestChoosers::saveDialogLeavesDiskAlone_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QList<int>>("replies");
    QTest::addColumn<bool>("chosen");

    // replies answer the replace confirmation; after No the save dialog is still open and the test
    // cancels it.
    QTest::newRow("new name") << false << QList<int>() << true;
    QTest::newRow("existing file, replace confirmed") << true << QList<int>{QMessageBox::Yes} << true;
    QTest::newRow("existing file, replace refused, then cancelled") << true << QList<int>{QMessageBox::No} << false;
}

void TestChoosers::saveDialogLeavesDiskAlone()
{
    QFETCH(bool, exists);
    QFETCH(QList<int>, replies);
    QFETCH(bool, chosen);

    const QString target = m_folder.path(QStringLiteral("old result.txt"));
    // Kept to show that confirming a replace does not yet overwrite anything.
    const QByteArray oldBytes("甲乙\tabef\nold line\n");
    if (exists)
        support::writeFile(target, oldBytes);

    support::Window win(m_folder.path());
    // A result path is set so that a write to result.txt would be seen below.
    win.field(QStringLiteral("lineEdit3"))->setText(QStringLiteral("result.txt"));
    win.answers.add(support::fileDialog(target, true));
    for (int reply : replies)
        win.answers.add(support::pressButton(reply));
    if (!chosen)
        win.answers.add(support::fileDialog(QString(), true));
    win.press(QStringLiteral("button3"));
    QVERIFY(win.answers.allUsed());
    QCOMPARE(win.field(QStringLiteral("lineEdit3"))->text(), chosen ? target : QString());
    QCOMPARE(QFile::exists(target), exists);
    if (exists)
        QCOMPARE(support::readFile(target), oldBytes);
    QVERIFY(!QFile::exists(m_folder.result()));
}

void TestChoosers::openDialogRefusesMissingFile_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");

    QTest::newRow("table row") << "button" << "lineEdit";
    QTest::newRow("phrase row") << "button2" << "lineEdit2";
}

void TestChoosers::openDialogRefusesMissingFile()
{
    QFETCH(QString, button);
    QFETCH(QString, field);

    // With the first table and phrases loaded, the final encode shows whether the refused choice
    // changed either.
    auto win = windowWithPhrases();
    win->log.clear();
    win->answers.add(tryMissingFile(m_folder.path(QStringLiteral("missing.txt"))));
    // Ok closes the toolkit's refusal box.
    win->answers.add(support::pressButton(QMessageBox::Ok));
    // The dialog is still open: the person gives up.
    win->answers.add(support::fileDialog(QString()));
    win->press(button);
    QVERIFY(win->answers.allUsed());
    // The cancel empties the field, and no debug line means nothing was loaded.
    QCOMPARE(win->field(field)->text(), QString());
    QCOMPARE(win->log.debugLines(), QStringList());
    QVERIFY(!QFile::exists(m_folder.path(QStringLiteral("missing.txt"))));
    // Neither the table nor the phrases changed.
    QCOMPARE(win->encode(m_folder.result()), kFirstResult);
    QVERIFY(win->answers.allUsed());
}

void TestChoosers::choosingTableReplacesLoadedOne_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("another table") << kSecondTable << kSecondResult;
    // An empty file still replaces the loaded table instead of leaving it, so every code comes out
    // empty.
    QTest::newRow("empty table file") << QByteArray() << kEmptyTableResult;
}

void TestChoosers::choosingTableReplacesLoadedOne()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, expected);

    auto win = windowWithPhrases();
    // The first table is in use before the choice.
    QCOMPARE(win->encode(m_folder.result()), kFirstResult);

    // writeFile makes the Chinese-named subfolder.
    const QString chosen = m_folder.path(QStringLiteral("码表/第二.txt"));
    support::writeFile(chosen, table);
    win->log.clear();
    win->answers.add(support::fileDialog(chosen));
    win->press(QStringLiteral("button"));
    QVERIFY(win->answers.allUsed());
    QCOMPARE(win->field(QStringLiteral("lineEdit"))->text(), chosen);
    // One timing line, and it is the only debug line: the chosen table loaded once.
    QCOMPARE(win->timingLines(kCodesTiming), 1);
    QCOMPARE(win->log.debugLines().size(), 1);
    QCOMPARE(win->encode(m_folder.result()), expected);
    QVERIFY(win->answers.allUsed());
}

void TestChoosers::tableThatDoesNotOpenKeepsLoadedOne_data()
{
    // Shared rows that supply the socket column fetched below.
    support::addUnopenableRows();
}

void TestChoosers::tableThatDoesNotOpenKeepsLoadedOne()
{
    QFETCH(bool, socket);

    auto win = windowWithPhrases();
    const QString chosen = m_folder.path(QStringLiteral("第二.txt"));
    // Held by the test function so it outlives the dialog answer that receives it.
    std::unique_ptr<support::SocketFile> socketFile;
    win->answers.add(support::unopenableChoice(chosen, socket, kSecondTable, socketFile));
    // The failed open brings up a box, answered here.
    win->answers.add(support::openFailedBox());
    win->log.clear();
    win->press(QStringLiteral("button"));
    QVERIFY(win->answers.allUsed());
    // The field keeps the chosen path though it did not open, while no debug line and the first
    // table's result show the loaded table was kept.
    QCOMPARE(win->field(QStringLiteral("lineEdit"))->text(), chosen);
    QCOMPARE(win->log.debugLines(), QStringList());
    QCOMPARE(win->encode(m_folder.result()), kFirstResult);
    QVERIFY(win->answers.allUsed());
}

void TestChoosers::cancelledTableChoiceKeepsLoadedOne()
{
    auto win = windowWithPhrases();
    // Load the second table first, so that a cancel that fell back to the
    // default table would show.
    const QString chosen = m_folder.path(QStringLiteral("第二.txt"));
    support::writeFile(chosen, kSecondTable);
    win->answers.add(support::fileDialog(chosen));
    win->press(QStringLiteral("button"));
    QCOMPARE(win->encode(m_folder.result()), kSecondResult);

    win->log.clear();
    win->answers.add(support::fileDialog(QString()));
    win->press(QStringLiteral("button"));
    QVERIFY(win->answers.allUsed());
    // After the cancel the field is empty but the second table is still the one used.
    QCOMPARE(win->field(QStringLiteral("lineEdit"))->text(), QString());
    QCOMPARE(win->log.debugLines(), QStringList());
    QCOMPARE(win->encode(m_folder.result()), kSecondResult);
    QVERIFY(win->answers.allUsed());
}

void TestChoosers::missingDefaultTableIsSilent_data()
{
    // What stands at the default path instead of a table.
    QTest::addColumn<QString>("instead");
    // Each row stops the default table from opening: nothing there, a folder, or a pipe.
    QTest::newRow("nothing") << QString();
    QTest::newRow("a folder") << "folder";
    // Opening it would wait for a writer and the window would never show.
    QTest::newRow("a named pipe") << "pipe";
}

void TestChoosers::missingDefaultTableIsSilent()
{
    QFETCH(QString, instead);
    const QString tablePath = m_folder.path(kDefaultTable);
    // The folder and pipe rows need the table's parent folder, 单字全码表, made first.
    if (!instead.isEmpty())
        QVERIFY(QDir().mkpath(QFileInfo(tablePath).path()));
    if (instead == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(tablePath));
    // A fifo with owner read and write; mkfifo returns 0 on success.
    if (instead == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(tablePath).constData(), 0600), 0);
    support::writeFile(m_folder.path(QStringLiteral("phrases.txt")), kPhrases);
    support::Window win(m_folder.path());
    QVERIFY(win.answers.allUsed());
    // The failed start-up load leaves one empty debug line and no timing line, and the field keeps
    // the default path.
    QCOMPARE(win.log.debugLines(), QStringList{QString()});
    QCOMPARE(win.field(QStringLiteral("lineEdit"))->text(), kDefaultTable);

    win.loadPhrases(m_folder.path(QStringLiteral("phrases.txt")));
    // The window still codes, with an empty table.
    QCOMPARE(win.encode(m_folder.result()), kEmptyTableResult);

    // The table row still loads a table chosen later.
    const QString chosen = m_folder.path(QStringLiteral("第二.txt"));
    support::writeFile(chosen, kSecondTable);
    win.log.clear();
    win.answers.add(support::fileDialog(chosen));
    win.press(QStringLiteral("button"));
    // A table chosen later is loaded and timed once.
    QCOMPARE(win.timingLines(kCodesTiming), 1);
    QCOMPARE(win.encode(m_folder.result()), kSecondResult);
    QVERIFY(win.answers.allUsed());
}

void TestChoosers::cancelledResultChoiceThenEncode()
{
    auto win = windowWithPhrases();
    QCOMPARE(win->field(QStringLiteral("lineEdit3"))->text(), QStringLiteral("result.txt"));
    win->answers.add(support::fileDialog(QString(), true));
    win->press(QStringLiteral("button3"));
    QVERIFY(win->answers.allUsed());
    // Cancelling the save dialog leaves the result field empty.
    QCOMPARE(win->field(QStringLiteral("lineEdit3"))->text(), QString());

    // Listed before encoding, so any file the failed encode made would show.
    const QStringList before = QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    win->log.clear();
    // With an empty result path the file cannot be opened and a box reports it.
    win->answers.add(support::openFailedBox());
    win->press(QStringLiteral("button4"));
    QVERIFY(win->answers.allUsed());
    // The computation is still timed once, and that timing line is the only debug line.
    QCOMPARE(win->timingLines(QStringLiteral("calc codes takes(s):")), 1);
    QCOMPARE(win->log.debugLines().size(), 1);
    QCOMPARE(QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

QTEST_MAIN(TestChoosers)
#include "tst_choosers.moc"
