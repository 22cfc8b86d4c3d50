// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "tables/record_layout.h"
#include "util/short_bytes.h"

namespace tables {

// Finds a field of a layout by name, without regard to case, in constant time
// and without allocating: field writes by name sit on the conversion's hot path.
class FieldLookup {
public:
    FieldLookup() = default;
    // Requires: `layout` outlives the lookup.
    explicit FieldLookup(const RecordLayout& layout);

    // The field of that name, or null. Inline: a name asked for lately is
    // settled by one slot and a byte compare.
    [[gnu::always_inline]] const FieldInfo* find(std::string_view name) const
    {
        if (!name.empty() && name.size() <= sizeof(Recent::name)) {
            const Recent& recent = m_recent[recentSlot(name)];
            if (recent.length == name.size() &&
                sameShortBytes(recent.name, name.data(), name.size())) {
                return recent.field;
            }
        }
        return findAndRemember(name);
    }

private:
    static uint32_t hash(std::string_view name);
    const FieldInfo* findAndRemember(std::string_view name) const;

    // Names asked for lately, spelt exactly as asked: callers repeat the same
    // few names for every record, and a byte compare settles those.
    struct Recent {
        char name[15];
        uint8_t length = UINT8_MAX;  // none
        const FieldInfo* field = nullptr;
    };
    static constexpr int kRecentBits = 6;
    static size_t recentSlot(std::string_view name)
    {
        // Length and three letters, mixed by a multiply: the usual field names
        // (KEY, COUNTRY, YEAR, LB, ZONE, WEIGHT, the rate columns) get slots of their own.
        const uint32_t mix = static_cast<uint32_t>(name.size()) |
                             static_cast<uint8_t>(name.front()) << 8 |
                             static_cast<uint8_t>(name[name.size() / 2]) << 16 |
                             static_cast<uint32_t>(static_cast<uint8_t>(name.back())) << 24;
        return (mix * 0x9E3779B1u) >> (32 - kRecentBits);
    }
    mutable std::array<Recent, size_t(1) << kRecentBits> m_recent{};

    const RecordLayout* m_layout = nullptr;
    std::vector<uint16_t> m_slots;  // field index + 1; 0 = empty
    uint32_t m_mask = 0;
};

}  // namespace tables
