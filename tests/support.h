#ifndef SUPPORT_H
#define SUPPORT_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class QTemporaryDir;

namespace support {

// What the program's own entry point sets up before anything reads a file.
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

} // namespace support

#endif // SUPPORT_H
