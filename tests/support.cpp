#include "support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QRegularExpression>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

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

QStringList MessageLog::textsOf(QtMsgType type) const
{
    QStringList texts;
    for (const auto &m : m_messages)
        if (m.first == type)
            texts << m.second;
    return texts;
}

QStringList MessageLog::debugLines() const
{
    return textsOf(QtDebugMsg);
}

QStringList MessageLog::warningLines() const
{
    return textsOf(QtWarningMsg);
}

QList<QPair<QtMsgType, QString>> MessageLog::lines() const
{
    return m_messages;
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

TestFolder::TestFolder() = default;
TestFolder::~TestFolder() = default;

void TestFolder::renew()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestFolder::drop()
{
    m_dir.reset();
}

QString TestFolder::path() const
{
    return m_dir->path();
}

QString TestFolder::path(const QString &name) const
{
    return m_dir->filePath(name);
}

QString TestFolder::result() const
{
    return path(QStringLiteral("result.txt"));
}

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
        QMessageBox *box = expected<QMessageBox>(w, "a message box");
        if (!box)
            return;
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
        if (auto *dialog = qobject_cast<QDialog *>(w))
            QObject::connect(dialog, &QDialog::finished, [change, afterwards] {
                change();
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
                CHECK_EQ(QDir().mkdir(path), true);
            },
            afterwards);
}

void typeInto(QLineEdit *edit, const QString &text)
{
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : text) {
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

SocketFile::SocketFile(const QString &path)
    : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0))
{
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (m_fd < 0 || size_t(name.size()) >= sizeof address.sun_path) {
        QTest::qFail("cannot make a socket file", __FILE__, __LINE__);
        return;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        QTest::qFail(qPrintable(QStringLiteral("cannot bind %1").arg(path)), __FILE__, __LINE__);
}

SocketFile::~SocketFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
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
    widget.show();
}

QLineEdit *Window::field(const QString &name)
{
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
    QFile::remove(resultPath);
    answers.add(doneBox());
    press(QStringLiteral("button4"));
    return readFile(resultPath);
}

QString fileKind(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    const QString device = QStringLiteral("%1,%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    switch (st.st_mode & S_IFMT) {
    case S_IFREG:
        return QStringLiteral("file");
    case S_IFDIR:
        return QStringLiteral("folder");
    case S_IFSOCK:
        return QStringLiteral("socket");
    case S_IFLNK:
        return QStringLiteral("link");
    case S_IFIFO:
        return QStringLiteral("fifo");
    case S_IFBLK:
        return QStringLiteral("block device ") + device;
    case S_IFCHR:
        return QStringLiteral("character device ") + device;
    }
    return QStringLiteral("mode %1").arg(st.st_mode, 0, 8);
}

bool FolderSnapshot::Entry::operator==(const Entry &other) const
{
    return kind == other.kind && size == other.size && modified == other.modified && bytes == other.bytes;
}

FolderSnapshot::Entries FolderSnapshot::read(const QString &root)
{
    const QDir dir(root);
    QStringList paths{root};
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();

    Entries entries;
    for (const QString &path : paths) {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            QTest::qFail(qPrintable(QStringLiteral("cannot look at %1").arg(path)), __FILE__, __LINE__);
            continue;
        }
        Entry entry{fileKind(path), qint64(st.st_size),
                    qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, QByteArray()};
        if (S_ISREG(st.st_mode))
            entry.bytes = readFile(path);
        entries.insert(dir.relativeFilePath(path), entry);
    }
    return entries;
}

FolderSnapshot::FolderSnapshot(const QString &root)
    : m_root(root)
{
    // 2001-09-09, long before any test ran.
    const timespec past = {1000000000, 0};
    const timespec times[2] = {past, past};
    for (const QString &name : read(root).keys()) {
        const QByteArray path = QFile::encodeName(QDir(root).filePath(name));
        if (::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
            QTest::qFail(qPrintable(QStringLiteral("cannot set the times of %1").arg(name)), __FILE__, __LINE__);
    }
    m_entries = read(root);
}

QStringList FolderSnapshot::changes() const
{
    const Entries now = read(m_root);
    QStringList names = m_entries.keys() + now.keys();
    names.sort();
    names.removeDuplicates();
    QStringList changes;
    for (const QString &name : names) {
        if (!now.contains(name))
            changes << QStringLiteral("removed ") + name;
        else if (!m_entries.contains(name))
            changes << QStringLiteral("created ") + name;
        else if (!(m_entries.value(name) == now.value(name)))
            changes << QStringLiteral("changed ") + name;
    }
    return changes;
}

bool isTimingLine(const QString &text, const QString &label)
{
    const QRegularExpression line(QStringLiteral("^%1 -?\\d+$").arg(QRegularExpression::escape(label)));
    return line.match(text).hasMatch();
}

int Window::timingLines(const QString &label) const
{
    int count = 0;
    for (const QString &text : log.debugLines())
        if (isTimingLine(text, label))
            ++count;
    return count;
}

} // namespace support
