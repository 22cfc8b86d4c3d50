// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/page_carver.h"

namespace tables {

// Memory for the originals of a file's changed pages: blocks whose sizes are
// powers of two up to a page, carved from the file's page buffers and used
// again once given back. A run that changes every page of a large table keeps
// tens of thousands of them at once; from the heap, each would cost a malloc
// and a free, and its first write a fault on memory the system must clear,
// where the page buffers come in huge blocks made ready ahead.
class OriginalsPool {
public:
    // Carves from `buffers`, whose buffers are `pageBytes` long.
    OriginalsPool(PageCarver& buffers, size_t pageBytes)
        : m_buffers(buffers), m_pageBytes(pageBytes)
    {
    }
    OriginalsPool(const OriginalsPool&) = delete;
    OriginalsPool& operator=(const OriginalsPool&) = delete;

    // A block of `bytes`, a power of two no larger than a page; its contents
    // are undefined. std::bad_alloc when the system has no memory.
    uint8_t* take(size_t bytes);
    // Hands back a block taken here with the same `bytes`.
    void give(uint8_t* block, size_t bytes) { m_free[sizeClass(bytes)].push_back(block); }
    // Forgets every block: the buffers they were carved from are released.
    void clear();

private:
    static size_t sizeClass(size_t bytes);

    PageCarver& m_buffers;
    const size_t m_pageBytes;
    // By the power of two of their size, the blocks free for take().
    std::vector<uint8_t*> m_free[64];
};

}  // namespace tables
