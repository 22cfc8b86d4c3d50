// SPDX-License-Identifier: MIT
#include "tables/table_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tables {

// Opens the file and takes a lock on it without waiting, shared or exclusive. The TableLock
// returned owns the descriptor and holds the lock until it is destroyed.
Result<std::unique_ptr<TableLock>> TableLock::acquire(const std::string& path, bool exclusive)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return Status::notFound(path + ": no such file");
        return Status::ioError(path + ": cannot open: " + std::strerror(errno));
    }
    int rc;
    // A signal can interrupt the call before the lock is decided, so only that error is tried
    // again.
    do {
        rc = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Kept because close may overwrite errno before it is examined.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return Status::locked(path + ": table is in use by another program");
        return Status::ioError(path + ": cannot lock: " + std::strerror(error));
    }
    return std::unique_ptr<TableLock>(new TableLock(fd));
}

TableLock::~TableLock()
{
    if (m_fd >= 0) ::close(m_fd);  // closing the last descriptor of the description drops the lock
}

// Works on the same descriptor, so the file stays open throughout.
Status TableLock::downgrade()
{
    if (::flock(m_fd, LOCK_SH | LOCK_NB) != 0) return Status::ioError(std::string("cannot share lock: ") + std::strerror(errno));
    return Status::ok();
}

}  // namespace tables
