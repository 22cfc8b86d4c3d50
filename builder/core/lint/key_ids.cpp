// SPDX-License-Identifier: MIT
#include "lint/key_ids.h"

#include <functional>

namespace vessa {

uint32_t KeyIds::idOf(std::string_view key)
{
    const size_t mask = m_slots.size() - 1;
    size_t at = std::hash<std::string_view>{}(key)&mask;
    for (; m_slots[at] != 0; at = (at + 1) & mask)
        if (keyOf(m_slots[at] - 1) == key) return m_slots[at] - 1;
    const uint32_t id = static_cast<uint32_t>(size());
    m_bytes.append(key);
    m_starts.push_back(m_bytes.size());
    // At most half full, so that a search ends soon at an empty slot.
    if (2 * size() > m_slots.size())
        grow();  // the new key with the others
    else
        m_slots[at] = id + 1;
    return id;
}

void KeyIds::grow()
{
    std::vector<uint32_t> slots(m_slots.size() * 2, 0);
    const size_t mask = slots.size() - 1;
    for (uint32_t id = 0; id < size(); ++id) {
        size_t at = std::hash<std::string_view>{}(keyOf(id)) & mask;
        while (slots[at] != 0) at = (at + 1) & mask;
        slots[at] = id + 1;
    }
    m_slots = std::move(slots);
}

}  // namespace vessa
