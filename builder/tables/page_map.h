// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tables {

// Maps page numbers to cache slots: open addressing with linear probing and
// backward-shift deletion, sized once for the cache, so a lookup is a multiply,
// a shift and usually one compare, with no allocation.
class PageMap {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    explicit PageMap(size_t capacity);

    uint32_t find(uint64_t pageNo) const;
    // Requires: pageNo absent and fewer than `capacity` entries.
    void insert(uint64_t pageNo, uint32_t slot);
    void erase(uint64_t pageNo);
    void clear();

private:
    size_t home(uint64_t pageNo) const
    {
        return static_cast<size_t>((pageNo * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    struct Entry {
        uint64_t pageNo;
        uint32_t slot;
    };
    std::vector<Entry> m_entries;
    size_t m_mask;
    int m_shift;
};

}  // namespace tables
