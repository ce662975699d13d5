#ifndef SUPPORT_H
#define SUPPORT_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "modalanswers.h"
#include "widget.h"

#include <functional>
#include <memory>

class QLineEdit;
class QTemporaryDir;
class QWidget;

namespace support {

// How long a test waits for its window to be shown or made active: the wait
// ends as soon as it is, so only a hang ever waits this long.
constexpr int kWindowWait = 5 * 60 * 1000;

// What the program's own entry point sets up before building the window.
void setUpLikeMain();

// Collects every message of the toolkit's debug channel while it lives.
class MessageLog
{
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    // The texts of the debug (qDebug) messages, in order.
    QStringList debugLines() const;
    // The texts of the warning (qWarning) messages, in order.
    QStringList warningLines() const;
    // Every message with its type, in the order they came: the two lists
    // above hide whether a debug line came before a warning.
    QList<QPair<QtMsgType, QString>> lines() const;
    void clear();

private:
    QStringList textsOf(QtMsgType type) const;
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);
    QList<QPair<QtMsgType, QString>> m_messages;
};

// Makes path the working directory until destroyed.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const QString &path);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;

private:
    QString m_previous;
};

// A temporary folder made afresh for every test function of a fixture:
// renew() from init(), drop() from cleanup().
class TestFolder
{
public:
    TestFolder();
    ~TestFolder();
    Q_DISABLE_COPY(TestFolder)

    void renew();
    void drop();
    QString path() const;
    QString path(const QString &name) const;
    // Where "编码" writes with the result name that the phrase row proposes,
    // when this folder is the working directory.
    QString result() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// w as a T (a QFileDialog, a QMessageBox); when it is something else the
// running test fails and w is closed, so that nothing hangs, and the result
// is null.
QWidget *expectedModal(QWidget *w, const QMetaObject &type, const char *what);
template<class T>
T *expected(QWidget *w, const char *what)
{
    return static_cast<T *>(expectedModal(w, T::staticMetaObject, what));
}

// Ready-made answers for the program's dialogs and boxes. Each one checks
// what the person sees with QVERIFY/QCOMPARE-like checks recorded through
// QTest, so a mismatch fails the running test.

// The file dialog: checks caption "open file", directory "/", the three
// filters with the first selected, and the accept mode; then types path into
// the file name field and accepts, or rejects when path is null.
ModalAnswers::Answer fileDialog(const QString &path, bool save = false);

// A message box: checks its title, text and that its only button is button,
// then clicks that button. icon is a QMessageBox::Icon value.
ModalAnswers::Answer messageBox(const QString &title, const QString &text, int button, int icon);

// Short forms of the program's boxes.
ModalAnswers::Answer openFailedBox();   // "打开文件" / "打开文件失败！", OK
ModalAnswers::Answer writeFailedBox();  // "写入文件" / "写入文件失败！", OK
ModalAnswers::Answer doneBox();         // "提示" / "编码完成！", Yes

// Presses a standard button (a QMessageBox::StandardButton value) of a box
// that the toolkit shows, such as a file dialog's replace question.
ModalAnswers::Answer pressButton(int button);

// The chosen file is gone by the time the program opens it: the dialog
// sees it, and it is removed as the dialog closes. afterwards, when given,
// runs right after that, before the program gets the path back.
ModalAnswers::Answer chooseThenRemove(const QString &path, const std::function<void()> &afterwards = {});

// Likewise, but a folder of the same name takes the file's place.
ModalAnswers::Answer chooseThenReplaceWithFolder(const QString &path,
                                                 const std::function<void()> &afterwards = {});

// Replaces the text of edit as a person typing it would, the characters
// beyond ASCII through an input method's commit.
void typeInto(QLineEdit *edit, const QString &text);

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

// A socket file: it is there for the file dialog, but opening it for
// reading fails.
class SocketFile
{
public:
    explicit SocketFile(const QString &path);
    ~SocketFile();
    Q_DISABLE_COPY(SocketFile)

private:
    int m_fd;
};

// What is at path, without following a link: "file", "folder", "socket",
// "link", "fifo", "block device M,N", "character device M,N" or "missing".
QString fileKind(const QString &path);

// Everything in a folder, recursively: each entry's kind, size, modification
// time and, for a file, its bytes. Taking it first sets every time back to a
// fixed moment long past, so that any later write or any entry made or
// removed in a folder shows as a new time, however coarse the clock.
class FolderSnapshot
{
public:
    explicit FolderSnapshot(const QString &root);

    // How the folder differs now from when it was taken, by name relative
    // to it ("." for the folder itself), sorted: "created NAME",
    // "removed NAME", "changed NAME".
    QStringList changes() const;

private:
    struct Entry
    {
        QString kind;
        qint64 size;
        qint64 modified; // nanoseconds
        QByteArray bytes;
        bool operator==(const Entry &other) const;
    };
    using Entries = QMap<QString, Entry>;
    static Entries read(const QString &root);

    QString m_root;
    Entries m_entries;
};

// Whether text is the timing line with label: the label, a space and a
// whole number of milliseconds (negative across midnight).
bool isTimingLine(const QString &text, const QString &label);

// Rows for a file that the open dialog accepts but the program cannot open:
// a bool "socket" column, true for a socket file, false for a file removed
// as the dialog closes.
void addUnopenableRows();

// Makes that file at path, keeping a socket file alive in socket, and gives
// the answer that chooses it; a removed file holds bytes until then.
ModalAnswers::Answer unopenableChoice(const QString &path, bool isSocket, const QByteArray &bytes,
                                      std::unique_ptr<SocketFile> &socket);

// A shown window built in the working directory dir, which has to hold
// whatever default table the test wants before construction; debug lines
// and modal windows are watched from before the window is built.
class Window
{
public:
    explicit Window(const QString &dir);
    Q_DISABLE_COPY(Window)

    QLineEdit *field(const QString &name);
    void press(const QString &name);

    // Chooses path in the phrase row's dialog (a null path cancels it).
    void loadPhrases(const QString &path);

    // Presses "编码", answers the done box, and gives what was written to
    // resultPath (removed first, so that only this press can have made it).
    QByteArray encode(const QString &resultPath);

    // Debug lines logged so far that are the timing line with label, such
    // as "load words takes(s):".
    int timingLines(const QString &label) const;

    WorkingDirectory cwd;
    MessageLog log;
    ModalAnswers answers;
    Widget widget;
};

} // namespace support

#endif // SUPPORT_H
