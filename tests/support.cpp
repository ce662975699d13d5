#include "support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTextCodec>
#include <QTimer>

#include <deque>

// Checks inside an answer must not leave early: the modal window has to be
// closed whatever they find, or the test would hang.
#define CHECK_EQ(actual, expected) \
    QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)

namespace support {

void setUpLikeMain()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
}

namespace {
MessageLog *activeLog = nullptr;
QtMessageHandler previousHandler = nullptr;
} // namespace

void MessageLog::handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (activeLog)
        activeLog->m_messages.append(qMakePair(type, text));
    // Warnings still reach the test log, where they help to read a failure.
    if (previousHandler && type != QtDebugMsg)
        previousHandler(type, context, text);
}

MessageLog::MessageLog()
{
    activeLog = this;
    previousHandler = qInstallMessageHandler(handler);
}

MessageLog::~MessageLog()
{
    qInstallMessageHandler(previousHandler);
    activeLog = nullptr;
}

QStringList MessageLog::debugLines() const
{
    QStringList lines;
    for (const auto &m : m_messages)
        if (m.first == QtDebugMsg)
            lines << m.second;
    return lines;
}

QStringList MessageLog::warningLines() const
{
    QStringList lines;
    for (const auto &m : m_messages)
        if (m.first == QtWarningMsg)
            lines << m.second;
    return lines;
}

void MessageLog::clear()
{
    m_messages.clear();
}

WorkingDirectory::WorkingDirectory(const QString &path)
    : m_previous(QDir::currentPath())
{
    QVERIFY2(QDir::setCurrent(path), qPrintable(path));
}

WorkingDirectory::~WorkingDirectory()
{
    QDir::setCurrent(m_previous);
}

struct ModalAnswers::Private
{
    QTimer poll;
    std::deque<Answer> pending;
    int used = 0;
    bool busy = false;
};

ModalAnswers::ModalAnswers()
    : d(new Private)
{
    d->poll.setInterval(10);
    QObject::connect(&d->poll, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || d->busy || !modal->isVisible())
            return;
        QPointer<QWidget> target(modal);
        if (d->pending.empty()) {
            QTest::qFail(qPrintable(QStringLiteral("unexpected modal window \"%1\": %2")
                                            .arg(modal->windowTitle(), modal->metaObject()->className())),
                         __FILE__, __LINE__);
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->done(QDialog::Rejected);
            return;
        }
        Answer answer = d->pending.front();
        d->pending.pop_front();
        ++d->used;
        d->busy = true;
        // Acting from a fresh event keeps this timer free to answer whatever
        // the action itself opens (a question on top of a dialog).
        QTimer::singleShot(0, [this, target, answer] {
            d->busy = false;
            if (target)
                answer(target);
        });
    });
    d->poll.start();
}

ModalAnswers::~ModalAnswers()
{
    delete d;
}

void ModalAnswers::add(Answer answer)
{
    d->pending.push_back(std::move(answer));
}

int ModalAnswers::used() const
{
    return d->used;
}

bool ModalAnswers::allUsed() const
{
    return d->pending.empty() && !d->busy;
}

ModalAnswers::Answer fileDialog(const QString &path, bool save)
{
    return [path, save](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog) {
            QTest::qFail(qPrintable(QStringLiteral("expected a file dialog, got %1").arg(w->metaObject()->className())),
                         __FILE__, __LINE__);
            if (auto *other = qobject_cast<QDialog *>(w))
                other->done(QDialog::Rejected);
            return;
        }
        CHECK_EQ(dialog->windowTitle(), QStringLiteral("open file"));
        CHECK_EQ(dialog->directory().absolutePath(), QStringLiteral("/"));
        CHECK_EQ(dialog->nameFilters(),
                 QStringList({"textfile(*.txt)", "C file(*.cpp)", "All file(*.*)"}));
        CHECK_EQ(dialog->selectedNameFilter(), QStringLiteral("textfile(*.txt)"));
        CHECK_EQ(int(dialog->acceptMode()), int(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen));
        CHECK_EQ(int(dialog->fileMode()), int(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile));
        auto *buttons = dialog->findChild<QDialogButtonBox *>("buttonBox");
        QVERIFY(buttons);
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
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box) {
            QTest::qFail(qPrintable(QStringLiteral("expected a message box, got %1").arg(w->metaObject()->className())),
                         __FILE__, __LINE__);
            if (auto *other = qobject_cast<QDialog *>(w))
                other->done(QDialog::Rejected);
            return;
        }
        CHECK_EQ(box->windowTitle(), title);
        CHECK_EQ(box->text(), text);
        CHECK_EQ(int(box->standardButtons()), button);
        CHECK_EQ(int(box->icon()), icon);
        CHECK_EQ(box->buttons().size(), 1);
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
    return messageBox(QStringLiteral("提示"), QStringLiteral("编码完成！"), QMessageBox::Yes,
                      QMessageBox::Information);
}

ModalAnswers::Answer pressButton(int button)
{
    return [button](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QAbstractButton *b = box ? box->button(QMessageBox::StandardButton(button)) : nullptr;
        if (!b) {
            QTest::qFail("expected a box with the button to press", __FILE__, __LINE__);
            if (auto *other = qobject_cast<QDialog *>(w))
                other->done(QDialog::Rejected);
            return;
        }
        b->click();
    };
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        QTest::qFail(qPrintable(QStringLiteral("cannot read %1").arg(path)), __FILE__, __LINE__);
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        QTest::qFail(qPrintable(QStringLiteral("cannot write %1").arg(path)), __FILE__, __LINE__);
}

} // namespace support
