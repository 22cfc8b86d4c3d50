// SPDX-License-Identifier: MIT
#include "tables/field_lookup.h"

#include <cstring>

namespace tables {

FieldLookup::FieldLookup(const RecordLayout& layout) : m_layout(&layout)
{
    size_t size = 8;
    while (size < layout.fields().size() * 2) size *= 2;  // at most half full: short probes
    m_slots.assign(size, 0);
    m_mask = static_cast<uint32_t>(size - 1);
    const auto& fields = layout.fields();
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

namespace {

// memcmp(a, b, n) == 0 for n of 1 to 16, with overlapping loads in place of a call.
bool sameShortBytes(const char* a, const char* b, size_t n)
{
    auto same = [a, b](size_t at, auto word) {
        decltype(word) x, y;
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        return x == y;
    };
    if (n >= 8) return same(0, uint64_t()) && same(n - 8, uint64_t());
    if (n >= 4) return same(0, uint32_t()) && same(n - 4, uint32_t());
    if (n >= 2) return same(0, uint16_t()) && same(n - 2, uint16_t());
    return a[0] == b[0];
}

}  // namespace

inline size_t FieldLookup::recentSlot(std::string_view name)
{
    // Length and three letters, mixed by a multiply: the usual field names
    // (KEY, COUNTRY, YEAR, LB, ZONE, WEIGHT, the rate columns) get slots of their own.
    const uint32_t mix = static_cast<uint32_t>(name.size()) | static_cast<uint8_t>(name.front()) << 8 |
                         static_cast<uint8_t>(name[name.size() / 2]) << 16 |
                         static_cast<uint32_t>(static_cast<uint8_t>(name.back())) << 24;
    return (mix * 0x9E3779B1u) >> (32 - kRecentBits);
}

const FieldInfo* FieldLookup::find(std::string_view name) const
{
    if (m_layout == nullptr) return nullptr;
    Recent* recent = nullptr;
    if (!name.empty() && name.size() <= sizeof(Recent::name)) {
        recent = &m_recent[recentSlot(name)];
        if (recent->length == name.size() && sameShortBytes(recent->name, name.data(), name.size())) {
            return recent->field;
        }
    }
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
    if (recent != nullptr) {
        std::memcpy(recent->name, name.data(), name.size());
        recent->length = static_cast<uint8_t>(name.size());
        recent->field = found;
    }
    return found;
}

}  // namespace tables
