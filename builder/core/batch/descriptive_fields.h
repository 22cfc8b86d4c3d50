// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "batch/described_records.h"
#include "tables/record_layout.h"

namespace xbase {
struct DATA4;
}

namespace vessa {

// The fields that describe a rate record, COUNTRY, YEAR, LB, ZONE and
// WEIGHT, found once in an open rate table, and the bytes a description of a
// record puts in them, worked out once per value: telling whether a record
// holds its description already then costs a few compares.
class DescriptiveFields {
public:
    explicit DescriptiveFields(xbase::DATA4* table);

    // Null when the table lacks the field.
    const tables::FieldInfo* country() const { return m_country; }
    const tables::FieldInfo* year() const { return m_year; }
    const tables::FieldInfo* pounds() const { return m_pounds; }
    const tables::FieldInfo* zone() const { return m_zone; }
    const tables::FieldInfo* weight() const { return m_weight; }

    // Whether `record` (a record's bytes as stored, deletion flag first)
    // holds what describing it as `d` writes: false when the table lacks one
    // of the fields, or would not store one of the values.
    bool heldIn(std::string_view record, const DescribedRecords::Description& d);
    // Puts the bytes describing a record as `d` into `record` (as heldIn's),
    // as the writes of the values would; false, with `record` as it was,
    // when the table lacks one of the fields or would not store one of them.
    bool putInto(std::string& record, const DescribedRecords::Description& d);

private:
    // A value's bytes in its field, once worked out; none when not stored.
    struct Bytes {
        bool known = false;
        bool stored = false;
        std::string bytes;
    };
    // Each field's bytes for one description.
    struct Values {
        const Bytes* country = nullptr;
        const Bytes* year = nullptr;
        const Bytes* unit = nullptr;
        const Bytes* zone = nullptr;
        const Bytes* weight = nullptr;
    };
    bool lookUp(const DescribedRecords::Description& d, Values& values);
    bool same(std::string_view record, const tables::FieldInfo& field, const Bytes& value) const;
    // From `known` by value, else made anew in `other`.
    const Bytes& integer(std::vector<Bytes>& known, Bytes& other, const tables::FieldInfo& field,
                         int value);

    xbase::DATA4* m_table;
    const tables::FieldInfo* m_country;
    const tables::FieldInfo* m_year;
    const tables::FieldInfo* m_pounds;
    const tables::FieldInfo* m_zone;
    const tables::FieldInfo* m_weight;
    std::vector<std::pair<std::string, Bytes>> m_countries;
    size_t m_lastCountry = 0;
    std::array<Bytes, 2> m_units;  // pounds, kilograms
    Bytes m_yearBytes;
    std::vector<Bytes> m_zones, m_weights;  // by value, for the usual ones
    Bytes m_otherZone, m_otherWeight;       // any other zone or weight, the last one
};

}  // namespace vessa
