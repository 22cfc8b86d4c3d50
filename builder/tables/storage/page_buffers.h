// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <mutex>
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

private:
    size_t keptBytesHeld() const { return m_kept.size() * PageBlock::kBytes; }

    const size_t m_limit;
    mutable std::mutex m_lock;
    std::vector<PageBlock> m_kept;
};

}  // namespace tables
