// SPDX-License-Identifier: MIT
#include "dbf/field_lookup.h"

#include <cstring>

namespace tables {

// Builds an open-addressed table of the layout's field names and searches it for names that the
// inline find() could not settle from its recent ones. Building and searching use the same hash,
// mask and step, so a search meets a stored field before it meets an empty slot. Of two equal
// names, the earlier field is found.
FieldLookup::FieldLookup(const RecordLayout& layout) : m_layout(&layout)
{
    size_t size = 8;
    while (size < layout.fields().size() * 2) size *= 2;  // at most half full: short probes
    m_slots.assign(size, 0);
    m_mask = static_cast<uint32_t>(size - 1);
    const auto& fields = layout.fields();
    // The bound keeps i + 1 within 16 bits.
    for (size_t i = 0; i < fields.size() && i < UINT16_MAX; ++i) {
        uint32_t slot = hash(fields[i].name) & m_mask;
        while (m_slots[slot] != 0) slot = (slot + 1) & m_mask;
        m_slots[slot] = static_cast<uint16_t>(i + 1);
    }
}

uint32_t FieldLookup::hash(std::string_view name)
{
    uint32_t h = 2166136261u;  // FNV-1a over the upper-cased name
    for (char c : name) {
        const char upper = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        h = (h ^ static_cast<uint8_t>(upper)) * 16777619u;
    }
    return h;
}

const FieldInfo* FieldLookup::findAndRemember(std::string_view name) const
{
    // A default-constructed lookup has no slots to probe.
    if (m_layout == nullptr) return nullptr;
    const FieldInfo* found = nullptr;
    uint32_t slot = hash(name) & m_mask;
    while (m_slots[slot] != 0) {
        const FieldInfo& field = m_layout->fields()[m_slots[slot] - 1];
        if (equalsIgnoringCase(field.name, name)) {
            found = &field;
            break;
        }
        slot = (slot + 1) & m_mask;
    }
    // Misses are remembered too, as null. Empty names have no letters for recentSlot() to read,
    // and longer ones do not fit the entry.
    if (!name.empty() && name.size() <= sizeof(Recent::name)) {
        Recent& recent = m_recent[recentSlot(name)];
        std::memcpy(recent.name, name.data(), name.size());
        recent.length = static_cast<uint8_t>(name.size());
        recent.field = found;
    }
    return found;
}

}  // namespace tables
