// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "storage/page_block.h"

namespace tables {

// Blocks of closed files, kept for the files opened next. A program that
// opens one table after another would otherwise hand its page memory back to
// the system at each close and fault it in again, zeroed, at the next open:
// for a table read whole, that costs more than reading it. Safe to use from
// several threads.
class PageBuffers {
public:
    // Keeps at most `keptBytes` in all; what would go past that is freed.
    explicit PageBuffers(size_t keptBytes) : m_limit(keptBytes) {}
    ~PageBuffers();
    PageBuffers(const PageBuffers&) = delete;
    PageBuffers& operator=(const PageBuffers&) = delete;

    // The blocks the files of this program share: 64 MiB, the default page
    // cache of one table. Builds with the address sanitizer keep none, so that
    // a page used after its file closed is caught rather than served anew.
    static PageBuffers& shared();

    // A block for pages of `pageBytes`: the one given back last if any, else
    // a new one (see PageBlock::make). Its contents are undefined.
    PageBlock take(size_t pageBytes, bool huge);
    // Keeps `block` for a later take(), or frees it.
    void give(PageBlock block);

    size_t keptBytes() const;
    // Whether a huge block made ahead waits for the next take() (for tests).
    bool blockAhead() const;

private:
    // The first write to fresh memory waits while the system clears it, 2 MiB
    // at a time for a huge block: for a table of hundreds of MB that is a
    // good part of a build. So once a huge block had to be made, a thread of
    // its own makes the next one, written through, while the files carve the
    // last; a take() that finds none makes its own.
    void askForBlockAhead();
    void makeBlocksAhead();

    size_t keptBytesHeld() const { return m_kept.size() * PageBlock::kBytes; }

    const size_t m_limit;
    mutable std::mutex m_lock;
    std::vector<PageBlock> m_kept;
    PageBlock m_ahead;
    bool m_aheadWanted = false;
    bool m_makingAhead = false;
    bool m_stopping = false;
    bool m_withoutMaker = false;  // a child of fork(), where the maker thread is not
    std::condition_variable m_aheadChanged;
    std::thread m_maker;  // started at the first huge block asked for ahead
};

}  // namespace tables
