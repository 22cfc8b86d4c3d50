// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tables {

// Maps page numbers to cache slots. A file's pages are numbered from 0 up to
// its size, so the map is mostly an array by page number, which grows as
// pages come and which a walk over a file reads in order; page numbers past
// kDenseLimit (a file of many gigabytes) go to a hash table with open
// addressing and backward-shift deletion.
class PageMap {
public:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr uint64_t kDenseLimit = uint64_t(1) << 24;

    PageMap();

    uint32_t find(uint64_t pageNo) const
    {
        if (pageNo < m_dense.size()) return m_dense[pageNo];
        return pageNo < kDenseLimit ? kNone : findSparse(pageNo);
    }
    // Requires: pageNo absent.
    void insert(uint64_t pageNo, uint32_t slot);
    void erase(uint64_t pageNo);
    void clear();

private:
    uint32_t findSparse(uint64_t pageNo) const;
    void resize(int bits);

    size_t home(uint64_t pageNo) const
    {
        return static_cast<size_t>((pageNo * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    std::vector<uint32_t> m_dense;  // by page number below kDenseLimit; kNone where absent
    struct Entry {
        uint64_t pageNo;
        uint32_t slot;
    };
    std::vector<Entry> m_entries;  // the others
    size_t m_mask = 0;
    int m_shift = 64;
    size_t m_count = 0;
};

}  // namespace tables
