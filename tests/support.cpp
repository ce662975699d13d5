/*
 * Test helpers around the window under test: the locale codec set as the program's entry point
 * sets it, Qt messages captured through a process-wide handler, a scoped working directory, a
 * temporary folder renewed per test, file reading and writing that fail the test on error, a bound
 * Unix socket file, and a recursive folder snapshot whose changes() lists what was created,
 * removed or changed. A FolderSnapshot must be taken before the code under test touches the
 * folder.
 */
#include "support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

namespace support {

void setUpLikeMain()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf-8"));
}

namespace {
// The static handler reaches the live log only through this pointer; a second MessageLog would
// replace both values, and messages after destruction go uncollected.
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
    // On failure QVERIFY2 records it and returns from the constructor; m_previous is already set,
    // so the destructor still restores the old directory.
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
    // The new folder is made before the old one is destroyed, and destroying a QTemporaryDir
    // removes its folder; path() needs renew() to have run first.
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

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // qFail records the failure without stopping here; an unopened file reads as empty bytes.
    if (!file.open(QIODevice::ReadOnly))
        QTest::qFail(qPrintable(QStringLiteral("cannot read %1").arg(path)), __FILE__, __LINE__);
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first, so a path under a folder that does not exist yet can be
    // written.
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
    // The >= leaves room for the terminating zero that the memset already put in sun_path.
    if (m_fd < 0 || size_t(name.size()) >= sizeof address.sun_path) {
        QTest::qFail("cannot make a socket file", __FILE__, __LINE__);
        return;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // bind makes the socket file on disk; closing the descriptor later does not remove that file.
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        QTest::qFail(qPrintable(QStringLiteral("cannot bind %1").arg(path)), __FILE__, __LINE__);
}

SocketFile::~SocketFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString fileKind(const QString &path)
{
    struct stat st;
    // lstat reports a link itself, not what it points to.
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
        // Seconds and nanoseconds become one nanosecond count; the past time set below, 1000000000
        // s, gives 10^18, within qint64.
        Entry entry{fileKind(path), qint64(st.st_size),
                    qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, QByteArray()};
        // Only regular files are read, so a fifo never blocks the snapshot.
        if (S_ISREG(st.st_mode))
            entry.bytes = readFile(path);
        // Paths are relative to root, the root itself being ".".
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
    // Each entry, including the root, and links themselves through AT_SYMLINK_NOFOLLOW, gets the
    // same past access and modification time.
    for (const QString &name : read(root).keys()) {
        const QByteArray path = QFile::encodeName(QDir(root).filePath(name));
        if (::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
            QTest::qFail(qPrintable(QStringLiteral("cannot set the times of %1").arg(name)), __FILE__, __LINE__);
    }
    // Read again so the kept entries hold the past times, not the ones found before they were set.
    m_entries = read(root);
}

QStringList FolderSnapshot::changes() const
{
    const Entries now = read(m_root);
    // The union of both name sets, sorted so the changes come out in name order.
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
    // The label is escaped, so its parentheses are literal: "load codes takes(s): 12" and "load
    // codes takes(s): -3" match, "load codes takes(s): 1.5" does not.
    const QRegularExpression line(QStringLiteral("^%1 -?\\d+$").arg(QRegularExpression::escape(label)));
    return line.match(text).hasMatch();
}

} // namespace support
