// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace tables {

enum class SyncMode {
    Full,  // fsync the journal before touching the files and the files before the commit ends
    None,  // same order of writes, no fsync: safe against a crashed program, not a power cut
};

// How long an opener waits for a lock held elsewhere, and whom it tells
// (once) that it waits, and then (once) that the wait is over: with the lock,
// or without it when the limit passed.
struct LockWait {
    std::chrono::milliseconds limit{0};
    std::function<void(const std::string& path)> onWait;
    std::function<void(const std::string& path, bool locked)> onWaitOver;
};

struct TableOptions {
    bool readOnly = false;  // shared lock, no journal, writes refused
    SyncMode syncMode = SyncMode::Full;
    // The page cache of each file, in 4 KiB pages. 0 (the default): as large
    // as the file grows, up to memoryBudget, so that a table that fits is read
    // and written once a run, and one that does not spills to its files.
    size_t cachePages = 0;
    // What one open table's page caches may hold, in bytes: its table file's
    // pages up to this, its index's up to an eighth of it. A run's changed
    // pages keep their bytes on disk beside them, where they changed. A
    // read-only table's caches hold at most kReaderCacheBytes each.
    size_t memoryBudget = kDefaultMemoryBudget;
    static constexpr size_t kDefaultMemoryBudget = size_t(1) << 30;
    static constexpr size_t kReaderCacheBytes = size_t(64) << 20;
    LockWait lockWait;  // none: a table in use is refused at once
    // Read-only only: the records alone, the .cdx left unopened, to tell a
    // table whose index cannot be opened from a table that cannot be.
    bool withoutIndex = false;
    // Read-only only: a table whose last change was interrupted (its journal
    // waits for the next writer to roll it back) is read as that writer will
    // find it once rolled back, in memory, instead of being refused. For
    // readers that predict a writer: the lint, the dry run.
    bool asRolledBack = false;
    // A table under a temporary name that no one else sees, put in place by
    // its owner when complete or thrown away whole: no journal, and commits
    // only write its pages, syncing nothing.
    bool unpublished = false;
};

}  // namespace tables
