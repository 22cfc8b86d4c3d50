// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cdx/compound_index.h"
#include "tables/status.h"

namespace tables::verify {

// What the records say one tag must hold: whether the tag takes each record
// (its FOR condition) and the key the record's fields give, side by side.
class ExpectedKeys {
public:
    ExpectedKeys(const IndexTag& tag, uint32_t records);

    void add(uint32_t recno, const uint8_t* record);

    uint32_t records() const { return uint32_t(m_included.size()); }
    // Requires: 1 <= recno <= records().
    bool includes(uint32_t recno) const { return m_included[recno - 1] != 0; }
    std::string_view keyOf(uint32_t recno) const
    {
        return {m_keys.data() + size_t(recno - 1) * m_keyLength, m_keyLength};
    }
    uint64_t includedCount() const { return m_includedCount; }

private:
    const IndexTag& m_tag;
    uint16_t m_keyLength;
    std::string m_keys;  // record r's key at (r - 1) * keyLength
    std::vector<uint8_t> m_included;
    uint64_t m_includedCount = 0;
    std::string m_key;  // reused
};

// Reads every record once and notes what each tag of the index must hold,
// in the index's tag order.
Result<std::vector<ExpectedKeys>> readExpectedKeys(CompoundIndex& index, RecordSource& records);

}  // namespace tables::verify
