#ifndef WINDOWSUPPORT_H
#define WINDOWSUPPORT_H

// Driving the real window: answers for its dialogs and boxes, typing, and a
// shown window in a working directory of the test's.

#include "modalanswers.h"
#include "support.h"
#include "widget.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QLineEdit;

namespace support {

// How long a test waits for its window to be shown or made active: the wait
// ends as soon as it is, so only a hang ever waits this long.
constexpr int kWindowWait = 5 * 60 * 1000;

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

#endif // WINDOWSUPPORT_H
