#include "wholefile.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

bool readWholeFile(const QString &path, QIODevice::OpenMode mode, QByteArray &bytes)
{
    // A named pipe would hold the program until some program wrote to it, and
    // a device such as /dev/zero never ends.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(mode))
        return false;
    // A text file's CRs go later, once its encoding is known.
    file.setTextModeEnabled(false);
    bytes = file.readAll();
    // Of a file too large the toolkit reads nothing: it counts as read whole
    // only when no byte is left after what was read.
    char more;
    return file.error() == QFileDevice::NoError && file.read(&more, 1) == 0;
}

QByteArray withoutCRs(QByteArray bytes)
{
    if (memchr(bytes.constData(), '\r', size_t(bytes.size())))
        bytes.replace(QByteArray("\r"), QByteArray());
    return bytes;
}

WriteStatus writeResultFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return WriteStatus::OpenFailed;
    bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    return ok ? WriteStatus::Written : WriteStatus::WriteFailed;
}
