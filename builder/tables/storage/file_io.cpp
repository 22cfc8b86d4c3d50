// SPDX-License-Identifier: MIT
#include "tables/file_io.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

namespace tables {

namespace {
// Wraps the system calls that change, sync or close files, so that tests can make them fail on
// demand. Each wrapper first asks IoFaults::allow(), which counts down one number shared by the
// whole process; when it refuses, the wrapper returns false with errno set to EIO, like a real
// disk error. Callers build their messages from errno, so it has to survive any cleanup done
// before returning.
std::atomic<long> g_remaining{-1};  // -1: not armed
}

void IoFaults::failAfter(long callsBeforeFailure)
{
    g_remaining = callsBeforeFailure;
}
void IoFaults::reset()
{
    g_remaining = -1;
}
bool IoFaults::armed()
{
    return g_remaining.load() >= 0;
}

bool IoFaults::allow()
{
    long left = g_remaining.load();
    if (left < 0) return true;
    // Zero is not counted down further, so every later call fails too until reset(). After
    // failAfter(2), two calls pass and the third and all after it fail.
    if (left == 0) return false;
    g_remaining = left - 1;
    return true;
}

namespace io {

bool writeAt(int fd, const void* data, size_t n, uint64_t offset)
{
    if (!IoFaults::allow()) {
        errno = EIO;
        return false;
    }
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t done = ::pwrite(fd, p, n, static_cast<off_t>(offset));
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += done;
        n -= static_cast<size_t>(done);
        offset += static_cast<uint64_t>(done);
    }
    return true;
}

bool writePiecesAt(int fd, const ::iovec* pieces, int count, uint64_t offset)
{
    if (!IoFaults::allow()) {
        errno = EIO;
        return false;
    }
    ::iovec left[64];
    if (count > 64) {
        errno = EINVAL;
        return false;
    }
    // Works on a copy, because a partial write moves the start of a piece and the caller's array
    // is const.
    std::copy(pieces, pieces + count, left);
    ::iovec* next = left;
    while (count > 0) {
        ssize_t done = ::pwritev(fd, next, count, static_cast<off_t>(offset));
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        offset += static_cast<uint64_t>(done);
        // Skip the pieces written whole, then the written part of the next one.
        while (count > 0 && static_cast<size_t>(done) >= next->iov_len) {
            // For pieces of 4, 6 and 5 bytes and 7 written, the first is skipped and done falls to
            // 3; the second then starts 3 bytes further on with 3 left.
            done -= static_cast<ssize_t>(next->iov_len);
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + done;
            next->iov_len -= static_cast<size_t>(done);
        }
    }
    return true;
}

bool syncFile(int fd)
{
    if (!IoFaults::allow()) {
        errno = EIO;
        return false;
    }
    return ::fdatasync(fd) == 0;
}

bool truncateFile(int fd, uint64_t size)
{
    if (!IoFaults::allow()) {
        errno = EIO;
        return false;
    }
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

bool removeFile(const char* path)
{
    if (!IoFaults::allow()) {
        errno = EIO;
        return false;
    }
    return std::remove(path) == 0;
}

bool renameFile(const char* from, const char* to)
{
    if (!IoFaults::allow()) {
        errno = EIO;
        return false;
    }
    return std::rename(from, to) == 0;
}

bool linkFile(const char* from, const char* to)
{
    if (!IoFaults::allow()) {
        errno = EIO;
        return false;
    }
    return ::link(from, to) == 0;
}

bool closeFile(int fd)
{
    const bool allowed = IoFaults::allow();
    // Closes even when a fault is due, so a simulated failure does not leak the descriptor.
    const bool closed = ::close(fd) == 0;
    if (!allowed) errno = EIO;
    return allowed && closed;
}

bool syncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // The slash is kept, so "/a.dbf" gives "/" and not an empty name.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = syncFile(fd);
    // Saved because close may change errno, and callers report why the sync failed.
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

}  // namespace io
}  // namespace tables
