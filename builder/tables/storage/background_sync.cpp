// SPDX-License-Identifier: MIT
#include "storage/background_sync.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "tables/file_io.h"

namespace tables {

void BackgroundSync::start(int fd)
{
    // A thread that has ended stays joinable until finish() joins it, so until then another
    // start() syncs nothing.
    if (m_thread.joinable()) return;
    if (!IoFaults::allow()) {
        m_error = EIO;
        return;
    }
    try {
        m_thread = std::thread([this, fd] {
            if (::fdatasync(fd) != 0) m_error = errno;
        });
    } catch (const std::system_error&) {
    }
}

bool BackgroundSync::finish()
{
    if (m_thread.joinable()) m_thread.join();
    // Read only after the join, which orders it behind the thread's write; clearing it makes a
    // second finish() return true.
    const int error = std::exchange(m_error, 0);
    if (error == 0) return true;
    errno = error;
    return false;
}

}  // namespace tables
