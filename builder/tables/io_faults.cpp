// SPDX-License-Identifier: MIT
#include "tables/io_faults.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace tables {

namespace {
// Puts one process-wide countdown in front of file writes, syncs, truncations and removals: each
// call asks it once before touching the file, and a refused one returns false with errno set to
// EIO, like a real device error.
std::atomic<long> g_remaining{-1};  // -1: not armed
}

void IoFaults::failAfter(long callsBeforeFailure) { g_remaining = callsBeforeFailure; }
void IoFaults::reset() { g_remaining = -1; }
bool IoFaults::armed() { return g_remaining.load() >= 0; }

bool IoFaults::allow()
{
    long left = g_remaining.load();
    if (left < 0) return true;
    // Zero stays zero, so failure lasts until the countdown is set again: after failAfter(2) two
    // calls pass, and the third and later ones fail.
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
        // pwrite may take fewer bytes than asked; the loop resumes after them, still within the
        // one call counted above.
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

}  // namespace io
}  // namespace tables
