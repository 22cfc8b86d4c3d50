// SPDX-License-Identifier: MIT
#include "readback/rate_table_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tables/table.h"
#include "testing/rate_table_fixture.h"

namespace vessa {
namespace {

using testing::RateTableFixture;

// Writes tables through the builder or by hand and checks what readRateTable makes of them: keys,
// places and rates, rates cleared to 0, deleted records, the header date and the refusals. This
// helper gives the options the tests read with; being read-only, they also make the reader go
// without the index.
tables::TableOptions readOnly()
{
    tables::TableOptions options;
    options.readOnly = true;
    return options;
}

// Gives the number of columns when the name is not found, so a test must check the result against
// that size before using it as an index.
size_t columnIndex(const RateTableContents& contents, const std::string& name)
{
    const auto found = std::find_if(contents.columns.begin(), contents.columns.end(),
                                    [&](const RateColumn& c) { return c.name == name; });
    return static_cast<size_t>(found - contents.columns.begin());
}

class RateTableReaderTest : public RateTableFixture {};

TEST_F(RateTableReaderTest, ReadsPlaceAndRatesWithBlankAndZeroFieldsAsNoRate)
{
    ASSERT_TRUE(prepare());
    // Column 202 ends up in LUN_SGL and column 261 holds the envelope rates. The 0 in the first
    // line stands for a rate that must not come back as one.
    convert("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202,261\n1,1,,,10.5,0\n2,2,,,11,12.25\n");

    const auto read = readRateTable(tablePath(), readOnly());
    ASSERT_TRUE(read.ok()) << read.status().message();
    const RateTableContents& contents = read.value();
    const size_t sgl = columnIndex(contents, "LUN_SGL");
    const size_t env = columnIndex(contents, "LUN_ENV");
    ASSERT_LT(sgl, contents.columns.size());
    ASSERT_LT(env, contents.columns.size());
    EXPECT_EQ(contents.columns[sgl].servicePrefix, "LUN_");
    EXPECT_EQ(contents.columns[sgl].kind, "SGL");
    // WEIGHT is a field of the table that places a record, so it must not be listed among the rate
    // columns.
    EXPECT_EQ(columnIndex(contents, "WEIGHT"), contents.columns.size());

    // Two lines of the file give three records: the 12.25 of the second line is found under
    // LUN_SGL in "MEX96T61  2", while the 0 of the first line gives no such record for weight 1.
    ASSERT_EQ(contents.records.size(), 3U);
    const RateRecord& first = contents.records[0];
    EXPECT_EQ(first.key, "USA96T 2  1");
    EXPECT_EQ(first.country, "USA");
    EXPECT_TRUE(first.pounds);
    EXPECT_EQ(first.zone, 2);
    EXPECT_EQ(first.weight, 1);
    EXPECT_EQ(first.rates[sgl], 10.5);
    EXPECT_FALSE(first.rates[env].has_value());
    EXPECT_EQ(contents.records[2].key, "MEX96T61  2");
    EXPECT_EQ(contents.records[2].rates[sgl], 12.25);

    // The multi-piece pass clears the KOV single-piece rates with 0.
    frontEnd.input = work.path();
    frontEnd.multiPiece = true;
    builder->runBatch();
    const auto passed = readRateTable(tablePath(), readOnly());
    ASSERT_TRUE(passed.ok());
    const size_t kov = columnIndex(passed.value(), "KOV_SGL");
    // The cleared column must still be listed; only its rates are gone. Without this check a
    // missing column would send the loop below out of range.
    ASSERT_LT(kov, passed.value().columns.size());
    for (const RateRecord& record : passed.value().records) {
        EXPECT_FALSE(record.rates[kov].has_value()) << record.key;
    }
}

TEST_F(RateTableReaderTest, LeavesDeletedRecordsOut)
{
    ASSERT_TRUE(prepare());
    convert("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,10.5\n2,2,,,11\n");
    {
        auto table = tables::Table::open(tablePath());
        ASSERT_TRUE(table.ok());
        // setDeleted acts on the current record, so the table has to be moved to record 1 first.
        ASSERT_TRUE(table.value()->go(1).ok());
        ASSERT_TRUE(table.value()->setDeleted(true).isOk());
    }
    const auto read = readRateTable(tablePath(), readOnly());
    ASSERT_TRUE(read.ok());
    // The record is only marked as deleted, so the reader has to skip it; what was record 2 is
    // then at index 0.
    ASSERT_EQ(read.value().records.size(), 1U);
    EXPECT_EQ(read.value().records[0].key, "USA96T 2  2");
}

TEST_F(RateTableReaderTest, GivesTheDateOfTheLastUpdateFromTheHeader)
{
    ASSERT_TRUE(prepare());
    convert("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,10.5\n");
    // Bytes 1 to 3 of a dBASE header: years since 1900, month, day.
    std::string bytes = testing::readFile(tablePath());
    // 2024 is stored as 124, counted from 1900.
    bytes[1] = static_cast<char>(124);
    bytes[2] = 2;
    bytes[3] = 29;
    testing::writeFile(tablePath(), bytes);

    const auto read = readRateTable(tablePath(), readOnly());
    ASSERT_TRUE(read.ok()) << read.status().message();
    EXPECT_EQ(read.value().lastUpdate, (tables::TableDate{2024, 2, 29}));
}

TEST_F(RateTableReaderTest, RefusesATableWithoutKeyAndOneThatIsMissing)
{
    const std::string other = work.path() + "other.dbf";
    // A valid table whose single field is a character field called NAME, so opening works and the
    // refusal comes from the search for KEY.
    ASSERT_TRUE(tables::Table::create(other, {{"NAME", 'C', 0, 10, 0}}).ok());
    const auto noKey = readRateTable(other, readOnly());
    ASSERT_FALSE(noKey.ok());
    EXPECT_EQ(noKey.status().message(), other + " is not a rate table: it has no KEY field");

    const auto missing = readRateTable(work.path() + "missing.dbf", readOnly());
    ASSERT_FALSE(missing.ok());
    // Only the file name is looked for, since the rest of the message is passed on from the
    // table's own status.
    EXPECT_NE(missing.status().message().find("missing.dbf"), std::string::npos)
        << missing.status().message();
}

}  // namespace
}  // namespace vessa
