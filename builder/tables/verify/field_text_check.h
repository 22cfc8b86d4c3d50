// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tables/record_layout.h"

namespace tables::verify {

// What the text of a field must look like in a record, by its type (the
// encodings of field_codec.h, and what other writers are seen to store):
// numbers blank, or right-aligned with exactly the field's decimals; dates
// YYYYMMDD of a real day, or blank; logicals T F Y N ? or blank; memo block
// numbers right-aligned digits, or blank. Character and binary fields hold
// any bytes.
class FieldTextChecks {
public:
    // The fields of `fields` that have rules and lie inside records of `recordLength` bytes.
    FieldTextChecks(const std::vector<FieldInfo>& fields, size_t recordLength);

    // Each field whose text in `record` breaks its rules, with what is wrong
    // with it, into `found` (emptied first).
    struct Problem {
        const FieldInfo* field;
        const char* why;
    };
    void check(const char* record, std::vector<Problem>& found) const;

private:
    enum class Kind : uint8_t { ShortNumber, Number, Date, Logical, Memo };
    // One field's rule. Numbers of up to 16 bytes are tested eight bytes at
    // once: masks of the high bit of the last eight bytes' (all of them when
    // fewer) that must be digits, the point, and the part before the point,
    // and of all the bits of the field's bytes among them.
    struct Rule {
        Kind kind;
        uint8_t width;
        uint8_t decimals;
        uint8_t lead;  // bytes before the last eight, which must be blank
        uint32_t offset;
        uint64_t tail, before, point, after, leadBytes, tailBytes;
        const FieldInfo* field;
    };
    static Rule ruleFor(const FieldInfo& field, size_t recordLength);

    // Short numbers apart from the other rules: a loop of their own, without
    // a choice of kind, for the fields most records hold most of.
    std::vector<Rule> m_shortNumbers;
    std::vector<Rule> m_rules;
};

}  // namespace tables::verify
