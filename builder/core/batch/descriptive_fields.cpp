// SPDX-License-Identifier: MIT
#include "batch/descriptive_fields.h"

#include <cstring>

#include "layout/rate_table_layout.h"
#include "tables/xbase.h"

namespace vessa {

namespace {
// Turns a record's description into the bytes its table fields would hold, then compares them with
// a raw record or copies them into it. Both heldIn and putInto start at lookUp, which fills caches
// kept in the object and hands back pointers into them. Those pointers last only until the next
// lookUp, which may grow the country list or overwrite a shared slot. Zones 0 to 99 and weights 0
// to 999 get a slot each, while other values share one per field.
constexpr int kUsualZones = 100;
constexpr int kUsualWeights = 1000;
}  // namespace

DescriptiveFields::DescriptiveFields(xbase::DATA4* table)
    : m_table(table),
      m_country(xbase::d4field(table, rate_fields::kCountry)),
      m_year(xbase::d4field(table, rate_fields::kYear)),
      m_pounds(xbase::d4field(table, rate_fields::kPounds)),
      m_zone(xbase::d4field(table, rate_fields::kZone)),
      m_weight(xbase::d4field(table, rate_fields::kWeight))
{
}

bool DescriptiveFields::same(std::string_view record, const tables::FieldInfo& field,
                             const Bytes& value) const
{
    // The length check keeps the loop inside the record, and a value the field cannot store never
    // counts as held.
    if (!value.stored || record.size() < size_t(field.offset) + field.width) return false;
    // A few bytes each: compared in place, without a call.
    const char* stored = record.data() + field.offset;
    for (size_t i = 0; i < field.width; ++i) {
        if (stored[i] != value.bytes[i]) return false;
    }
    return true;
}

const DescriptiveFields::Bytes& DescriptiveFields::integer(std::vector<Bytes>& known, Bytes& other,
                                                           const tables::FieldInfo& field,
                                                           int value)
{
    // With 100 slots, zone 99 has its own while zone 100 and negative zones fall to `other`.
    Bytes& bytes = value >= 0 && size_t(value) < known.size() ? known[size_t(value)] : other;
    // `other` may still hold a different value, so its bytes are made again on every call, known
    // or not.
    if (!bytes.known || &bytes == &other) {
        bytes.bytes.assign(field.width, ' ');
        bytes.stored = xbase::f4integerBytes(m_table, field, value, bytes.bytes.data());
        bytes.known = true;
    }
    return bytes;
}

// The bytes of each of the five fields for `d`, worked out on first use;
// false when the table lacks one of the fields.
bool DescriptiveFields::lookUp(const DescribedRecords::Description& d, Values& values)
{
    if (!m_country || !m_year || !m_pounds || !m_zone || !m_weight) return false;
    // Empty zones mark the first call. The vectors are sized once here, so later calls leave their
    // slots in place.
    if (m_zones.empty()) {
        m_zones.resize(kUsualZones);
        m_weights.resize(kUsualWeights);
        m_yearBytes.bytes.assign(m_year->width, ' ');
        m_yearBytes.stored =
            xbase::f4integerBytes(m_table, *m_year, kRateYear, m_yearBytes.bytes.data());
        for (const bool pounds : {true, false}) {
            Bytes& unit = m_units[pounds ? 0 : 1];
            unit.bytes.assign(m_pounds->width, ' ');
            unit.stored = xbase::f4logicalBytes(m_table, *m_pounds, pounds, unit.bytes.data());
        }
    }
    // Records of one country come together: the last one's bytes are tried first.
    const std::string_view code(d.country, strnlen(d.country, sizeof d.country));
    // The bounds test comes first because the list starts empty. On a miss the whole list is
    // searched, and a new country is appended at the index where the search ended.
    if (m_lastCountry >= m_countries.size() || m_countries[m_lastCountry].first != code) {
        m_lastCountry = 0;
        while (m_lastCountry < m_countries.size() && m_countries[m_lastCountry].first != code)
            ++m_lastCountry;
        if (m_lastCountry == m_countries.size()) {
            Bytes bytes;
            bytes.bytes.assign(m_country->width, ' ');
            bytes.stored = xbase::f4textBytes(m_table, *m_country, code, bytes.bytes.data());
            m_countries.emplace_back(std::string(code), bytes);
        }
    }
    // Pointers are taken only now, after any append that could have moved the countries. A unit of
    // 'T' picks the pounds entry and any other the second.
    values = {&m_countries[m_lastCountry].second, &m_yearBytes, &m_units[d.unit == 'T' ? 0 : 1],
              &integer(m_zones, m_otherZone, *m_zone, d.zone),
              &integer(m_weights, m_otherWeight, *m_weight, d.weight)};
    return true;
}

bool DescriptiveFields::heldIn(std::string_view record, const DescribedRecords::Description& d)
{
    Values values;
    if (!lookUp(d, values)) return false;
    return same(record, *m_country, *values.country) && same(record, *m_year, *values.year) &&
           same(record, *m_pounds, *values.unit) && same(record, *m_zone, *values.zone) &&
           same(record, *m_weight, *values.weight);
}

bool DescriptiveFields::putInto(std::string& record, const DescribedRecords::Description& d)
{
    Values values;
    if (!lookUp(d, values)) return false;
    const std::pair<const tables::FieldInfo*, const Bytes*> fields[] = {
        {m_country, values.country}, {m_year, values.year},     {m_pounds, values.unit},
        {m_zone, values.zone},       {m_weight, values.weight},
    };
    // All five fields are checked before the first byte is copied, so a refusal leaves the record
    // unchanged.
    for (const auto& [field, value] : fields) {
        if (!value->stored || record.size() < size_t(field->offset) + field->width) return false;
    }
    for (const auto& [field, value] : fields)
        std::memcpy(record.data() + field->offset, value->bytes.data(), field->width);
    return true;
}

}  // namespace vessa
