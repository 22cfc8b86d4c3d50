// SPDX-License-Identifier: MIT
#include "whole_file_write.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace vessa {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why the file or its folder cannot be written, in the system's words, which
// QSaveFile's own refusal does not give; nothing when both may be written.
std::optional<QString> accessFailure(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    if (::access(file.constData(), F_OK) == 0 && ::access(file.constData(), W_OK) != 0)
        return systemReason(errno);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::access(folder.constData(), W_OK | X_OK) != 0) return systemReason(errno);
    return std::nullopt;
}

// Writes every byte straight to the file's descriptor, past Qt's buffer: a
// write cut short by a full disk or a file size limit is retried, so that the
// system names what stopped it.
std::optional<QString> writeAll(int descriptor, const QByteArray& bytes)
{
    const char* next = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return systemReason(errno);
        if (written == 0) return systemReason(EIO);
        next += written;
        left -= static_cast<size_t>(written);
    }
    return std::nullopt;
}

// The bytes written so far, on the disk. A file that cannot be synced (a
// device, some file systems: EINVAL) has nothing more to write.
std::optional<QString> syncFailure(int descriptor)
{
    if (::fsync(descriptor) == 0 || errno == EINVAL) return std::nullopt;
    return systemReason(errno);
}

std::optional<QString> writeInPlace(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    return writeAll(file.handle(), bytes);
}

}  // namespace

std::optional<QString> writeWholeFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir()) return writeInPlace(path, bytes);
    if (std::optional<QString> refused = accessFailure(path)) return refused;

    // QSaveFile writes a temporary beside the file and renames it. Its
    // commit() does not check its own last flush of buffered bytes, so a full
    // disk would still put a short file in place: the bytes go to the
    // temporary here, unbuffered, and are synced before the rename.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    std::optional<QString> failure = writeAll(file.handle(), bytes);
    if (!failure) failure = syncFailure(file.handle());
    if (failure) {
        file.cancelWriting();
        return failure;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

}  // namespace vessa
