// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "tables/status.h"
#include "tables/table_options.h"

namespace tables {

// A whole-file lock on a table, held for as long as the table is open. It is
// taken on its own open file description (flock), so it conflicts with any other
// opener, in this process or another, and closing other descriptors of the same
// file never drops it.
class TableLock {
public:
    // Exclusive for writers; shared for readers, which may coexist. A lock
    // held elsewhere is waited for up to `wait.limit`, then answers with
    // Status::locked. `path` is a file or a folder; a pipe, a socket or a
    // device is refused at once.
    static Result<std::unique_ptr<TableLock>> acquire(const std::string& path, bool exclusive,
                                                      const LockWait& wait = {});
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    explicit TableLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

}  // namespace tables
