// SPDX-License-Identifier: MIT
#pragma once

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
        // Asked once per cell: the twelve bytes at once.
        bool operator==(const Description& other) const
        {
            static_assert(sizeof(Description) == 12, "no padding between the members");
            return std::memcmp(this, &other, sizeof *this) == 0;
        }
    };

    static Description of(std::string_view country, char unit, int zone, int weight)
    {
        Description d;
        if (country.size() == sizeof d.country) {
            std::memcpy(d.country, country.data(), sizeof d.country);
        } else {
            for (size_t i = 0; i < sizeof d.country && i < country.size(); ++i)
                d.country[i] = country[i];
        }
        d.unit = unit;
        d.zone = zone;
        d.weight = weight;
        return d;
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
