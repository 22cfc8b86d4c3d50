// SPDX-License-Identifier: MIT
#include "testing/keyed_table.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tables/table.h"

namespace vessa::testing {

// Rows go in one by one, and the index is built once over the finished records. An ASSERT that
// fails returns from this function only, so the caller runs on.
void writeKeyedTable(const std::string& path, const KeyedTable& contents, bool indexed)
{
    std::vector<tables::FieldInfo> fields{{"KEY", 'C', 0, 11, 0}};
    // The width must fit in a byte: 256 would become 0. Width 8 with 2 decimals holds up to
    // 99999.99.
    for (const std::string& column : contents.columns)
        fields.push_back({column, 'N', 0, uint8_t(contents.rateWidth), 2});
    auto made = tables::Table::create(path, fields);
    ASSERT_TRUE(made.ok()) << made.status().message();
    tables::Table& table = *made.value();
    for (const KeyedRow& row : contents.rows) {
        ASSERT_TRUE(table.appendBlank().isOk());
        ASSERT_TRUE(table.setText("KEY", row.key).isOk());
        // A row may have fewer rates than columns, but never more, since `i` indexes both.
        for (size_t i = 0; i < row.rates.size(); ++i)
            if (row.rates[i]) {
                ASSERT_TRUE(table.setNumber(contents.columns[i], *row.rates[i]).isOk());
            }
        ASSERT_TRUE(table.setDeleted(row.deleted).isOk());
    }
    if (indexed) {
        ASSERT_TRUE(table.createIndex({{"KEY", "KEY", "", false, false}}).isOk());
    }
    ASSERT_TRUE(table.close().isOk());
}

}  // namespace vessa::testing
