// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "readback/rate_key_order.h"
#include "readback/rate_record_fields.h"
#include "tables/status.h"
#include "tables/table_options.h"

namespace tables {
class Table;
}

namespace vessa {

// A rate table read key by key, as a comparison reads it: through its KEY
// tag when the index is there and sound, else through its keys sorted
// (rate_key_order.h). The table stays open, shared with other readers, until
// the object goes.
class KeyedRateTable {
public:
    // Opens the table read-only as `options` say: the index is not needed,
    // and a table that cannot be opened fails as readRateTable() fails.
    static tables::Result<std::unique_ptr<KeyedRateTable>> open(const std::string& dbfPath,
                                                                tables::TableOptions options);
    // The same over a table already opened read-only without its index by
    // these options, which it keeps; fails on a table without KEY.
    static tables::Result<std::unique_ptr<KeyedRateTable>> adopt(
        std::unique_ptr<tables::Table> records, tables::TableOptions options);
    // A table without records, of these columns: a folder without a table.
    static std::unique_ptr<KeyedRateTable> empty(std::vector<RateColumn> columns);
    ~KeyedRateTable();
    KeyedRateTable(const KeyedRateTable&) = delete;
    KeyedRateTable& operator=(const KeyedRateTable&) = delete;

    const std::vector<RateColumn>& columns() const;
    // The field of each column; none for a table that is not there.
    const std::vector<tables::FieldInfo>& rateFields() const;

    // The keys from the first on: through the tag when the index proves
    // sound the first time this is asked (the index is looked at then), and
    // through the sorted keys when it does not or once leaveTag() was called.
    tables::Result<std::unique_ptr<RateKeyOrder>> keyOrder();
    // Whether keyOrder() goes through the tag.
    bool throughTag() const { return m_tagged != nullptr; }
    // Leaves the tag for the sorted keys, for good.
    void leaveTag();
    // The record `recno`, read again: its key, bytes and rates.
    tables::Status readAgain(uint32_t recno, KeyedRecord& into);
    // The same without its rates; the record stays current for currentRate().
    tables::Status readBytesAgain(uint32_t recno, KeyedRecord& into);
    // The rate of the record last read again in one column (an index of columns()).
    std::optional<double> currentRate(size_t column);

private:
    KeyedRateTable() = default;
    tables::Table& reading();
    void useTagIfSound();

    std::unique_ptr<tables::Table> m_records;  // without its index
    std::unique_ptr<tables::Table> m_tagged;   // with its index, the KEY tag chosen
    std::optional<RateRecordFields> m_fields;
    tables::TableOptions m_options;  // as the table was opened
    bool m_indexLookedAt = false;
    std::vector<RateColumn> m_emptyColumns;
};

}  // namespace vessa
