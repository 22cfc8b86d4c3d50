// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tables/record_layout.h"

namespace tables {

// Finds a field of a layout by name, without regard to case, in constant time
// and without allocating: field writes by name sit on the conversion's hot path.
class FieldLookup {
public:
    FieldLookup() = default;
    // Requires: `layout` outlives the lookup.
    explicit FieldLookup(const RecordLayout& layout);

    // The field of that name, or null.
    const FieldInfo* find(std::string_view name) const;

private:
    static uint32_t hash(std::string_view name);

    // Names asked for lately, spelt exactly as asked: callers repeat the same
    // few names for every record, and a byte compare settles those.
    struct Recent {
        char name[15];
        uint8_t length = UINT8_MAX;  // none
        const FieldInfo* field = nullptr;
    };
    static constexpr int kRecentBits = 6;
    static size_t recentSlot(std::string_view name);
    mutable std::array<Recent, size_t(1) << kRecentBits> m_recent{};

    const RecordLayout* m_layout = nullptr;
    std::vector<uint16_t> m_slots;  // field index + 1; 0 = empty
    uint32_t m_mask = 0;
};

}  // namespace tables
