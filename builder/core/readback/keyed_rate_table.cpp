// SPDX-License-Identifier: MIT
#include "readback/keyed_rate_table.h"

#include "tables/index_verifier.h"
#include "tables/table.h"

namespace vessa {

namespace {

// Each file's page cache while the table is read by key: a key order walks
// the records of a table the builder made in runs of nearby pages, which
// this holds many times over.
constexpr size_t kCachePages = 4096;

// Whether the verified index's KEY tag orders every record by the field KEY
// alone, as a comparison walks it.
bool keyTagUsable(const tables::IndexReport& report)
{
    if (!report.hasIndex || !report.ok()) return false;
    for (const tables::TagReport& tag : report.tags) {
        if (!tables::equalsIgnoringCase(tag.name, "KEY")) continue;
        return tables::equalsIgnoringCase(tag.expression, "KEY") && tag.filter.empty() &&
               !tag.unique && !tag.descending;
    }
    return false;
}

}  // namespace

KeyedRateTable::~KeyedRateTable() = default;

tables::Result<std::unique_ptr<KeyedRateTable>> KeyedRateTable::open(const std::string& dbfPath,
                                                                     tables::TableOptions options)
{
    options.readOnly = true;
    options.withoutIndex = true;
    options.cachePages = kCachePages;
    auto opened = tables::Table::open(dbfPath, options);
    if (!opened.ok()) return opened.status();
    return adopt(std::move(opened).value(), options);
}

tables::Result<std::unique_ptr<KeyedRateTable>> KeyedRateTable::adopt(
    std::unique_ptr<tables::Table> records, tables::TableOptions options)
{
    auto fields = RateRecordFields::of(*records);
    if (!fields.ok()) return fields.status();
    std::unique_ptr<KeyedRateTable> table(new KeyedRateTable());
    options.cachePages = kCachePages;
    table->m_records = std::move(records);
    table->m_fields = std::move(fields).value();
    table->m_options = std::move(options);
    return table;
}

std::unique_ptr<KeyedRateTable> KeyedRateTable::empty(std::vector<RateColumn> columns)
{
    std::unique_ptr<KeyedRateTable> table(new KeyedRateTable());
    table->m_emptyColumns = std::move(columns);
    return table;
}

// A second opening of the table, with its index, held beside the first: the
// first one's lock keeps writers out, so this one need not wait. The index
// is used only when the verifier finds nothing wrong in it.
void KeyedRateTable::useTagIfSound()
{
    tables::TableOptions options = m_options;
    options.withoutIndex = false;
    options.lockWait = {};
    auto opened = tables::Table::open(m_records->path(), options);
    if (!opened.ok() || !opened.value()->hasIndex()) return;
    tables::VerifyOptions verifying;
    verifying.problemsKeptPerTag = 1;
    const auto verified = tables::verifyIndex(*opened.value(), verifying);
    if (!verified.ok() || !keyTagUsable(verified.value())) return;
    if (!opened.value()->selectTag("KEY").isOk()) return;
    // Records are read through the tagged table alone from here on.
    m_tagged = std::move(opened).value();
    m_records.reset();
}

const std::vector<RateColumn>& KeyedRateTable::columns() const
{
    return m_fields ? m_fields->columns() : m_emptyColumns;
}

const std::vector<tables::FieldInfo>& KeyedRateTable::rateFields() const
{
    static const std::vector<tables::FieldInfo> none;
    return m_fields ? m_fields->rateFields() : none;
}

tables::Table& KeyedRateTable::reading()
{
    return m_tagged ? *m_tagged : *m_records;
}

void KeyedRateTable::leaveTag()
{
    m_indexLookedAt = true;
    if (m_tagged) m_records = std::move(m_tagged);
}

tables::Result<std::unique_ptr<RateKeyOrder>> KeyedRateTable::keyOrder()
{
    if (!m_fields) return noKeyOrder();
    if (!m_indexLookedAt) {
        m_indexLookedAt = true;
        useTagIfSound();
    }
    if (m_tagged) return tagKeyOrder(*m_tagged, *m_fields);
    return sortedKeyOrder(*m_records, *m_fields);
}

tables::Status KeyedRateTable::readAgain(uint32_t recno, KeyedRecord& into)
{
    TABLES_RETURN_IF_ERROR(readBytesAgain(recno, into));
    m_fields->readRates(reading(), into.rates);
    return tables::Status::ok();
}

tables::Status KeyedRateTable::readBytesAgain(uint32_t recno, KeyedRecord& into)
{
    tables::Table& table = reading();
    const tables::Result<bool> moved = table.go(recno);
    if (!moved.ok()) return moved.status();
    if (!moved.value())
        return tables::Status::corruption(table.path() + ": record " + std::to_string(recno) +
                                          " cannot be read");
    into.key.assign(table.text(m_fields->key()));
    into.recno = recno;
    into.bytes.assign(table.record());
    return tables::Status::ok();
}

std::optional<double> KeyedRateTable::currentRate(size_t column)
{
    return m_fields->rate(reading(), column);
}

}  // namespace vessa
