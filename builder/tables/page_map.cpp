// SPDX-License-Identifier: MIT
#include "tables/page_map.h"

namespace tables {

PageMap::PageMap(size_t capacity)
{
    // At most half full, so probe runs stay short.
    int bits = 4;
    while ((size_t(1) << bits) < capacity * 2) ++bits;
    m_entries.assign(size_t(1) << bits, Entry{0, kNone});
    m_mask = (size_t(1) << bits) - 1;
    m_shift = 64 - bits;
}

uint32_t PageMap::find(uint64_t pageNo) const
{
    for (size_t i = home(pageNo);; i = (i + 1) & m_mask) {
        const Entry& e = m_entries[i];
        if (e.slot == kNone || e.pageNo == pageNo) return e.slot;
    }
}

void PageMap::insert(uint64_t pageNo, uint32_t slot)
{
    size_t i = home(pageNo);
    while (m_entries[i].slot != kNone) i = (i + 1) & m_mask;
    m_entries[i] = {pageNo, slot};
}

void PageMap::erase(uint64_t pageNo)
{
    size_t i = home(pageNo);
    while (m_entries[i].slot != kNone && m_entries[i].pageNo != pageNo) i = (i + 1) & m_mask;
    if (m_entries[i].slot == kNone) return;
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
    for (Entry& e : m_entries) e.slot = kNone;
}

}  // namespace tables
