// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/page_block.h"

namespace tables {

// A file's page buffers, carved one after another from its blocks. A file's
// cache only grows until it is released whole, so no buffer is given back
// alone; one carved for a read that failed is kept for the next.
class PageCarver {
public:
    explicit PageCarver(size_t pageBytes) : m_pageBytes(pageBytes) {}
    ~PageCarver() { release(); }
    PageCarver(const PageCarver&) = delete;
    PageCarver& operator=(const PageCarver&) = delete;

    // A buffer of one page; std::bad_alloc when the system has no memory.
    uint8_t* take();
    // Hands `buffer`, taken here, back for the next take().
    void putBack(uint8_t* buffer) { m_spare.push_back(buffer); }
    // Every block back to PageBuffers::shared(): no buffer taken stays valid.
    void release();

private:
    const size_t m_pageBytes;
    std::vector<PageBlock> m_blocks;
    size_t m_carved = 0;  // bytes of the last block given out
    std::vector<uint8_t*> m_spare;
};

}  // namespace tables
