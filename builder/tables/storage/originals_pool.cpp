// SPDX-License-Identifier: MIT
#include "storage/originals_pool.h"

#include <bit>
#include <cassert>

namespace tables {

size_t OriginalsPool::sizeClass(size_t bytes)
{
    assert(std::has_single_bit(bytes));
    return size_t(std::countr_zero(bytes));
}

uint8_t* OriginalsPool::take(size_t bytes)
{
    assert(bytes <= m_pageBytes);
    std::vector<uint8_t*>& free = m_free[sizeClass(bytes)];
    if (free.empty()) {
        // A whole page buffer cut into blocks of this size: most pages that
        // change ask for the same sizes, so little of it waits unused.
        uint8_t* buffer = m_buffers.take();
        for (size_t at = m_pageBytes; at >= bytes; at -= bytes) free.push_back(buffer + at - bytes);
    }
    uint8_t* block = free.back();
    free.pop_back();
    return block;
}

void OriginalsPool::clear()
{
    for (std::vector<uint8_t*>& free : m_free) free.clear();
}

}  // namespace tables
