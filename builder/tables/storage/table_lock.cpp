// SPDX-License-Identifier: MIT
#include "storage/table_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "tables/file_kind.h"

namespace tables {

Result<std::unique_ptr<TableLock>> TableLock::acquire(const std::string& path, bool exclusive,
                                                      const LockWait& wait)
{
    Result<int> opened = openWithoutWaiting(path, O_RDONLY, /*foldersToo=*/true);
    if (!opened.ok()) return opened.status();
    const int fd = opened.value();
    // Polled rather than blocking, so that the wait has an end; readers come
    // and go between the polls, so a writer is not kept out by a busy reader.
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds kPoll{20};
    const Clock::time_point deadline = Clock::now() + wait.limit;
    bool told = false;
    for (;;) {
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) break;
        const int error = errno;
        if (error == EINTR) continue;
        const Clock::time_point now = Clock::now();
        if (error != EWOULDBLOCK || now >= deadline) {
            ::close(fd);
            if (told && wait.onWaitOver) wait.onWaitOver(path, false);
            if (error == EWOULDBLOCK)
                return Status::locked(path + ": table is in use by another program");
            return Status::ioError(path + ": cannot lock: " + std::strerror(error));
        }
        if (!told && wait.onWait) wait.onWait(path);
        told = true;
        std::this_thread::sleep_for(std::min<Clock::duration>(kPoll, deadline - now));
    }
    if (told && wait.onWaitOver) wait.onWaitOver(path, true);
    return std::unique_ptr<TableLock>(new TableLock(fd));
}

TableLock::~TableLock()
{
    if (m_fd >= 0) ::close(m_fd);  // closing the last descriptor of the description drops the lock
}

}  // namespace tables
