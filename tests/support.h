#ifndef SUPPORT_H
#define SUPPORT_H

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QWidget;

namespace support {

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
    void clear();

private:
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

// Answers modal windows as a person would. Each answer waits for the next
// modal widget (a file dialog, a message box) that it has not seen before,
// and acts on it from inside its event loop. Answers are used in order.
class ModalAnswers
{
public:
    using Answer = std::function<void(QWidget *)>;
    ModalAnswers();
    ~ModalAnswers();
    ModalAnswers(const ModalAnswers &) = delete;
    ModalAnswers &operator=(const ModalAnswers &) = delete;

    void add(Answer answer);
    // How many answers have been used so far.
    int used() const;
    // True when every answer added has been used.
    bool allUsed() const;

private:
    struct Private;
    Private *d;
};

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

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

} // namespace support

#endif // SUPPORT_H
