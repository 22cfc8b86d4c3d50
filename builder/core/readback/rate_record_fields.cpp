// SPDX-License-Identifier: MIT
#include "readback/rate_record_fields.h"

#include "layout/rate_columns.h"
#include "layout/rate_table_layout.h"
#include "tables/table.h"

namespace vessa {

// Looks up a rate table's fields by name once, then uses them to read whatever record the table
// stands on. Only the key field is required; a missing country, unit, zone or weight field later
// reads as blank, false or 0. Rate columns are the numeric fields whose names `rateColumnNamed`
// recognises, kept in table order.
tables::Result<RateRecordFields> RateRecordFields::of(const tables::Table& table)
{
    const auto copied = [&table](std::string_view name) -> std::optional<tables::FieldInfo> {
        const tables::FieldInfo* field = table.findField(name);
        return field ? std::optional<tables::FieldInfo>(*field) : std::nullopt;
    };
    RateRecordFields fields;
    const std::optional<tables::FieldInfo> key = copied(rate_fields::kKey);
    if (!key) {
        return tables::Status::invalidArgument(table.path() +
                                               " is not a rate table: it has no KEY field");
    }
    fields.m_key = *key;
    fields.m_country = copied(rate_fields::kCountry);
    fields.m_pounds = copied(rate_fields::kPounds);
    fields.m_zone = copied(rate_fields::kZone);
    fields.m_weight = copied(rate_fields::kWeight);
    for (const tables::FieldInfo& field : table.layout().fields()) {
        // N and F are the numeric field types of a DBF table; a text field is no rate column,
        // whatever its name.
        if (field.type != 'N' && field.type != 'F') continue;
        if (auto named = rateColumnNamed(field.name)) {
            // Both lists grow together, so one index means the same column in `columns()` and
            // `rateFields()`.
            fields.m_columns.push_back(
                {field.name, named->servicePrefix, named->kind, field.decimals});
            fields.m_rateFields.push_back(field);
        }
    }
    return fields;
}

// Text is copied into the record's own strings, so the result stays good when the table moves on.
RateRecord RateRecordFields::read(const tables::Table& table) const
{
    RateRecord record;
    record.key = std::string(table.text(m_key));
    record.country = std::string(country(table));
    record.pounds = pounds(table);
    record.zone = zone(table);
    record.weight = weight(table);
    readRates(table, record.rates);
    return record;
}

std::string_view RateRecordFields::country(const tables::Table& table) const
{
    return m_country ? table.text(*m_country) : std::string_view();
}

bool RateRecordFields::pounds(const tables::Table& table) const
{
    return m_pounds && table.logical(*m_pounds);
}

// The cast drops any fraction, so 2.9 would read as 2.
int RateRecordFields::zone(const tables::Table& table) const
{
    return m_zone ? static_cast<int>(table.number(*m_zone)) : 0;
}

int RateRecordFields::weight(const tables::Table& table) const
{
    return m_weight ? static_cast<int>(table.number(*m_weight)) : 0;
}

void RateRecordFields::readRates(const tables::Table& table,
                                 std::vector<std::optional<double>>& rates) const
{
    // Every slot is then overwritten, so a vector reused from record to record carries no old
    // rates over.
    rates.resize(m_rateFields.size());
    for (size_t i = 0; i < m_rateFields.size(); ++i) rates[i] = rate(table, i);
}

// `column` is not checked and must be below `columns().size()`. A stored 10.5 comes back as 10.5,
// a stored 0 as none.
std::optional<double> RateRecordFields::rate(const tables::Table& table, size_t column) const
{
    const double value = table.number(m_rateFields[column]);
    return value > 0 ? std::optional<double>(value) : std::nullopt;
}

}  // namespace vessa
