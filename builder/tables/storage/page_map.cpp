// SPDX-License-Identifier: MIT
#include "storage/page_map.h"

#include <algorithm>

namespace tables {

namespace {
constexpr int kFirstBits = 6;
}

PageMap::PageMap()
{
    resize(kFirstBits);
}

void PageMap::resize(int bits)
{
    std::vector<Entry> old = std::move(m_entries);
    m_entries.assign(size_t(1) << bits, Entry{0, kNone});
    m_mask = (size_t(1) << bits) - 1;
    m_shift = 64 - bits;
    m_count = 0;
    for (const Entry& e : old) {
        if (e.slot != kNone) insert(e.pageNo, e.slot);
    }
}

uint32_t PageMap::findSparse(uint64_t pageNo) const
{
    for (size_t i = home(pageNo);; i = (i + 1) & m_mask) {
        const Entry& e = m_entries[i];
        if (e.slot == kNone || e.pageNo == pageNo) return e.slot;
    }
}

void PageMap::insert(uint64_t pageNo, uint32_t slot)
{
    if (pageNo < kDenseLimit) {
        // Grown by half again at least, so that a file that grows page by
        // page moves the array a few times only.
        if (pageNo >= m_dense.size())
            m_dense.resize(std::max<size_t>(size_t(pageNo) + 1, m_dense.size() * 3 / 2), kNone);
        m_dense[pageNo] = slot;
        return;
    }
    // At most half full, so probe runs stay short. The table grows with the
    // cache's use rather than being made for its full size: opening a file
    // for a few pages costs no large allocation.
    if ((m_count + 1) * 2 > m_entries.size()) resize(64 - m_shift + 1);
    size_t i = home(pageNo);
    while (m_entries[i].slot != kNone) i = (i + 1) & m_mask;
    m_entries[i] = {pageNo, slot};
    ++m_count;
}

void PageMap::erase(uint64_t pageNo)
{
    if (pageNo < kDenseLimit) {
        if (pageNo < m_dense.size()) m_dense[pageNo] = kNone;
        return;
    }
    size_t i = home(pageNo);
    while (m_entries[i].slot != kNone && m_entries[i].pageNo != pageNo) i = (i + 1) & m_mask;
    if (m_entries[i].slot == kNone) return;
    --m_count;
    // Pull later members of the probe run back into the hole, so no lookup
    // stops early at it.
    for (size_t j = (i + 1) & m_mask; m_entries[j].slot != kNone; j = (j + 1) & m_mask) {
        const size_t k = home(m_entries[j].pageNo);
        const bool between = (i <= j) ? (i < k && k <= j) : (i < k || k <= j);
        if (!between) {
            m_entries[i] = m_entries[j];
            i = j;
        }
    }
    m_entries[i].slot = kNone;
}

void PageMap::clear()
{
    m_dense.clear();
    for (Entry& e : m_entries) e.slot = kNone;
    m_count = 0;
}

}  // namespace tables
