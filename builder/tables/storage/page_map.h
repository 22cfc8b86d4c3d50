// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tables {

// Maps page numbers to cache slots: open addressing with linear probing and
// backward-shift deletion, so a lookup is a multiply, a shift and usually one
// compare. The table doubles as entries come, so a map for a few pages stays small.
class PageMap {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    PageMap();

    uint32_t find(uint64_t pageNo) const;
    // Requires: pageNo absent.
    void insert(uint64_t pageNo, uint32_t slot);
    void erase(uint64_t pageNo);
    void clear();

private:
    void resize(int bits);

    size_t home(uint64_t pageNo) const
    {
        return static_cast<size_t>((pageNo * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    struct Entry {
        uint64_t pageNo;
        uint32_t slot;
    };
    std::vector<Entry> m_entries;
    size_t m_mask = 0;
    int m_shift = 64;
    size_t m_count = 0;
};

}  // namespace tables
