#ifndef WHOLEFILE_H
#define WHOLEFILE_H

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <limits>

// Every file is read and written whole, in one byte array.

// What one QByteArray can hold.
constexpr qsizetype kMaxByteArraySize = std::numeric_limits<int>::max() - 64;

// Reads the raw bytes of the file at path, opened in mode; false when it is
// no regular file, does not open, a read fails or it holds more than one
// byte array can.
bool readWholeFile(const QString &path, QIODevice::OpenMode mode, QByteArray &bytes);

// The bytes less their CRs, which both text formats ignore; dropped in place
// when nothing else shares the bytes.
QByteArray withoutCRs(QByteArray bytes);

enum class WriteStatus { Written, OpenFailed, WriteFailed };

// Empties or creates the file at path and writes bytes to it.
WriteStatus writeResultFile(const QString &path, const QByteArray &bytes);

#endif // WHOLEFILE_H
