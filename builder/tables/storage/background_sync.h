// SPDX-License-Identifier: MIT
#pragma once

#include <thread>

namespace tables {

// One sync of a file on a thread of its own: the caller goes on while the
// disk takes what was written so far, and the file's next sync then waits
// only for what came after. finish() comes before the file is closed.
class BackgroundSync {
public:
    BackgroundSync() = default;
    ~BackgroundSync() { (void)finish(); }
    BackgroundSync(const BackgroundSync&) = delete;
    BackgroundSync& operator=(const BackgroundSync&) = delete;

    // Starts syncing `fd`, unless a sync is going on. A fault armed for tests
    // (IoFaults) is met here, on the caller's thread, so that the calls count
    // in the same order at every run; its failure is finish()'s to tell. With
    // no thread to be had, nothing is synced: the file's next sync takes all.
    void start(int fd);
    // Waits for the sync started, if any: false, errno set, when it failed.
    bool finish();

private:
    std::thread m_thread;
    int m_error = 0;  // written by the thread, read once it has joined
};

}  // namespace tables
