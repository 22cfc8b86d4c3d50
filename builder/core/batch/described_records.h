// SPDX-License-Identifier: MIT
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace vessa {

// The records whose descriptive fields (country, year, unit, zone, weight) a
// run has written, and the values it wrote. Nothing but the run writes them
// while it holds the table, so a later cell of the same record with the same
// values would write them again for nothing: one record takes rates from
// many files and columns.
class DescribedRecords {
public:
    struct Description {
        char country[3] = {};
        char unit = 0;
        int zone = 0;
        int weight = 0;
        // Asked once per cell, a word at a time: as of() stores them, so that
        // a description just made is read back from where it was stored.
        bool operator==(const Description& other) const
        {
            static_assert(sizeof(Description) == 12, "no padding between the members");
            return head() == other.head() && zone == other.zone && weight == other.weight;
        }
        // The country and the unit, as one word.
        uint32_t head() const
        {
            uint32_t word;
            std::memcpy(&word, this, sizeof word);
            return word;
        }
    };

    static Description of(std::string_view country, char unit, int zone, int weight)
    {
        Description d;
        describe(d, country, unit, zone, weight);
        return d;
    }
    // The same into `d`, the country and the unit in one store.
    static void describe(Description& d, std::string_view country, char unit, int zone, int weight)
    {
        // Made in a register: bytes stored one by one and read back as a
        // word would wait for the stores to reach the cache.
        const auto byte = [&](size_t i) -> uint32_t {
            return i < sizeof d.country && i < country.size() ? uint8_t(country[i])
                   : i == sizeof d.country                    ? uint8_t(unit)
                                                              : 0;
        };
        const uint32_t word = std::endian::native == std::endian::little
                                  ? byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24
                                  : byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        std::memcpy(static_cast<void*>(&d), &word, sizeof word);
        d.zone = zone;
        d.weight = weight;
    }
    // Whether the run wrote exactly these values to record `recno` (which
    // always differ from a record never described, whose unit is 0).
    bool holds(uint32_t recno, const Description& d) const
    {
        return recno < m_byRecord.size() && m_byRecord[recno] == d;
    }
    void note(uint32_t recno, const Description& d)
    {
        if (recno >= m_byRecord.size()) m_byRecord.resize(size_t(recno) + recno / 2 + 64);
        m_byRecord[recno] = d;
    }
    // Another run, or a table opened anew outside a run: nothing is known.
    void clear() { m_byRecord.clear(); }

private:
    std::vector<Description> m_byRecord;  // by record number
};

}  // namespace vessa
