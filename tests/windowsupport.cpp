/*
 * Test helpers that drive the real window's modal dialogs and boxes, its text fields and its
 * buttons. Each answer factory returns a callback that takes the modal widget, confirms its type
 * through expectedModal, records mismatches with non-returning checks, and then closes it by
 * clicking a button or rejecting it, so that the blocked click can return. chooseThenChange wraps
 * a file-dialog answer so that the file system changes when the dialog finishes. Window holds a
 * working directory, a message log, the queued answers and a shown Widget. Members are built in
 * declaration order, so the widget comes last, and its helpers queue an answer before pressing the
 * button that opens the matching modal window.
 */
#include "windowsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// Checks inside an answer must not leave early: the modal window has to be
// closed whatever they find, or the test would hang.
#define CHECK_EQ(actual, expected) \
    QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)

namespace support {

// type.cast returns w when its class is, or inherits, the requested type. Otherwise the test fails
// and a dialog is rejected; any other widget is left open, and null is returned either way.
QWidget *expectedModal(QWidget *w, const QMetaObject &type, const char *what)
{
    if (type.cast(w))
        return w;
    QTest::qFail(qPrintable(QStringLiteral("expected %1, got %2").arg(QLatin1String(what), w->metaObject()->className())),
                 __FILE__, __LINE__);
    if (auto *other = qobject_cast<QDialog *>(w))
        other->done(QDialog::Rejected);
    return nullptr;
}

ModalAnswers::Answer fileDialog(const QString &path, bool save)
{
    // path and save are captured by value, so the answer can outlive this call.
    return [path, save](QWidget *w) {
        QFileDialog *dialog = expected<QFileDialog>(w, "a file dialog");
        if (!dialog)
            return;
        // Modal to the program's window, not a window of its own.
        CHECK_EQ(QByteArray(dialog->parentWidget() ? dialog->parentWidget()->metaObject()->className() : ""),
                 QByteArray("Widget"));
        CHECK_EQ(dialog->windowTitle(), QStringLiteral("open file"));
        CHECK_EQ(dialog->directory().absolutePath(), QStringLiteral("/"));
        CHECK_EQ(dialog->nameFilters(),
                 QStringList({"textfile(*.txt)", "C file(*.cpp)", "All file(*.*)"}));
        CHECK_EQ(dialog->selectedNameFilter(), QStringLiteral("textfile(*.txt)"));
        CHECK_EQ(int(dialog->acceptMode()), int(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen));
        CHECK_EQ(int(dialog->fileMode()), int(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile));
        // These object names are those of the toolkit's widget-based file dialog.
        auto *buttons = dialog->findChild<QDialogButtonBox *>("buttonBox");
        QVERIFY(buttons);
        // Only a null path cancels the dialog. An empty but non-null path is typed in as empty
        // text and then accepted.
        if (path.isNull()) {
            buttons->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        name->setText(path);
        buttons->button(save ? QDialogButtonBox::Save : QDialogButtonBox::Open)->click();
    };
}

ModalAnswers::Answer messageBox(const QString &title, const QString &text, int button, int icon)
{
    return [title, text, button, icon](QWidget *w) {
        QMessageBox *box = expected<QMessageBox>(w, "a message box");
        if (!box)
            return;
        CHECK_EQ(QByteArray(box->parentWidget() ? box->parentWidget()->metaObject()->className() : ""),
                 QByteArray("Widget"));
        CHECK_EQ(box->windowTitle(), title);
        CHECK_EQ(box->text(), text);
        CHECK_EQ(int(box->standardButtons()), button);
        CHECK_EQ(int(box->icon()), icon);
        CHECK_EQ(box->buttons().size(), 1);
        // When the requested button is absent, the box is rejected so that it still closes.
        if (QAbstractButton *b = box->button(QMessageBox::StandardButton(button)))
            b->click();
        else
            box->done(QDialog::Rejected);
    };
}

ModalAnswers::Answer openFailedBox()
{
    return messageBox(QStringLiteral("打开文件"), QStringLiteral("打开文件失败！"), QMessageBox::Ok,
                      QMessageBox::Warning);
}

ModalAnswers::Answer writeFailedBox()
{
    return messageBox(QStringLiteral("写入文件"), QStringLiteral("写入文件失败！"), QMessageBox::Ok,
                      QMessageBox::Warning);
}

ModalAnswers::Answer doneBox()
{
    // Unlike the two failure boxes, this box uses a Yes button and the information icon.
    return messageBox(QStringLiteral("提示"), QStringLiteral("编码完成！"), QMessageBox::Yes,
                      QMessageBox::Information);
}

ModalAnswers::Answer pressButton(int button)
{
    return [button](QWidget *w) {
        QMessageBox *box = expected<QMessageBox>(w, "a message box");
        if (!box)
            return;
        // Title and text are not checked here, so this answer fits any message box, including one
        // shown by the toolkit itself.
        if (QAbstractButton *b = box->button(QMessageBox::StandardButton(button))) {
            b->click();
        } else {
            QTest::qFail("expected a box with the button to press", __FILE__, __LINE__);
            box->done(QDialog::Rejected);
        }
    };
}

namespace {

// Chooses path in the open dialog and, as the dialog closes, makes change to
// the file system and then runs afterwards.
ModalAnswers::Answer chooseThenChange(const QString &path, const std::function<void()> &change,
                                      const std::function<void()> &afterwards)
{
    const ModalAnswers::Answer choose = fileDialog(path);
    return [choose, change, afterwards](QWidget *w) {
        // The connection is made before choose(w) clicks, so change runs as the dialog finishes,
        // before the program gets the chosen path back. A widget that is not a dialog goes
        // straight to choose, which fails the test.
        if (auto *dialog = qobject_cast<QDialog *>(w))
            QObject::connect(dialog, &QDialog::finished, [change, afterwards] {
                change();
                // An empty std::function is skipped, so afterwards is optional.
                if (afterwards)
                    afterwards();
            });
        choose(w);
    };
}

} // namespace

ModalAnswers::Answer chooseThenRemove(const QString &path, const std::function<void()> &afterwards)
{
    return chooseThenChange(path, [path] { CHECK_EQ(QFile::remove(path), true); }, afterwards);
}

ModalAnswers::Answer chooseThenReplaceWithFolder(const QString &path, const std::function<void()> &afterwards)
{
    return chooseThenChange(
            path,
            [path] {
                CHECK_EQ(QFile::remove(path), true);
                // The file is removed first, so that mkdir can create a folder at the same path.
                CHECK_EQ(QDir().mkdir(path), true);
            },
            afterwards);
}

void typeInto(QLineEdit *edit, const QString &text)
{
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    // Selecting everything and pressing Delete clears the existing text before typing starts.
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : text) {
        // ASCII characters are sent as key clicks. Any other character is committed as
        // input-method text, one event per character.
        if (c.unicode() < 0x80) {
            QTest::keyClicks(edit, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(edit, &commit);
        }
    }
    QCOMPARE(edit->text(), text);
}

void addUnopenableRows()
{
    QTest::addColumn<bool>("socket");
    QTest::newRow("socket file") << true;
    QTest::newRow("removed after it was chosen") << false;
}

ModalAnswers::Answer unopenableChoice(const QString &path, bool isSocket, const QByteArray &bytes,
                                      std::unique_ptr<SocketFile> &socket)
{
    // The caller's unique_ptr keeps the socket file alive while the test runs. Otherwise a regular
    // file holding bytes is written and then removed as the dialog closes.
    if (isSocket) {
        socket.reset(new SocketFile(path));
        return fileDialog(path);
    }
    writeFile(path, bytes);
    return chooseThenRemove(path);
}

Window::Window(const QString &dir)
    : cwd(dir)
{
    // Shown in the body, after every member, the widget included, has been constructed.
    widget.show();
}

QLineEdit *Window::field(const QString &name)
{
    // Unlike the window test's child(), this searches every descendant, not only direct children.
    return widget.findChild<QLineEdit *>(name);
}

void Window::press(const QString &name)
{
    auto *button = widget.findChild<QPushButton *>(name);
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

void Window::loadPhrases(const QString &path)
{
    answers.add(fileDialog(path));
    press(QStringLiteral("button2"));
}

QByteArray Window::encode(const QString &resultPath)
{
    // Removed first, so whatever is read afterwards can only come from this press.
    QFile::remove(resultPath);
    answers.add(doneBox());
    press(QStringLiteral("button4"));
    return readFile(resultPath);
}

int Window::timingLines(const QString &label) const
{
    int count = 0;
    // Counts only the timing lines with this label, among all debug lines logged since the window
    // was built.
    for (const QString &text : log.debugLines())
        if (isTimingLine(text, label))
            ++count;
    return count;
}

} // namespace support
