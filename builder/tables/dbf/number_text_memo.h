// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "util/short_bytes.h"

namespace tables {

// The text last written to each narrow numeric field, by field position.
// Callers write the same value to a field over and over (a year, the weight
// of a row of rates), and copying its bytes costs less than formatting it again.
class NumberTextMemo {
public:
    static constexpr size_t kWidest = 16;  // wider fields are always formatted

    void reset(size_t fields) { m_entries.assign(fields, Entry{}); }

    // Copies the field's text to `out` when field `position`, `width` bytes
    // wide, last took exactly this value (bit for bit, so -0.0 is not 0.0).
    bool recall(size_t position, double value, size_t width, char* out) const
    {
        if (position >= m_entries.size() || width > kWidest) return false;
        const Entry& entry = m_entries[position];
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        if (!entry.known || entry.bits != bits) return false;
        copyShortBytes(out, entry.text, width);
        return true;
    }
    void remember(size_t position, double value, size_t width, const char* text)
    {
        if (position >= m_entries.size() || width > kWidest) return;
        Entry& entry = m_entries[position];
        std::memcpy(&entry.bits, &value, sizeof entry.bits);
        copyShortBytes(entry.text, text, width);
        entry.known = true;
    }

private:
    struct Entry {
        uint64_t bits = 0;
        bool known = false;
        char text[kWidest] = {};
    };
    std::vector<Entry> m_entries;
};

}  // namespace tables
