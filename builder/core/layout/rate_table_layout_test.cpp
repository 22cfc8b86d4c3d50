// SPDX-License-Identifier: MIT
// The template's fields against the sample template another xBase engine made.
#include "layout/rate_table_layout.h"

#include <gtest/gtest.h>

#include "tables/table.h"
#include "testing/table_test_support.h"

namespace vessa {
namespace {

using testing::TempFolderTest;

// Builds the template from corvelsFields, reopens it from disk and compares it field by field with
// a sample. Names, types and decimals must be equal, but widths may be larger. It then writes
// extreme values into one record to show that the widths are enough.
class RateTableLayoutTest : public TempFolderTest {};

TEST_F(RateTableLayoutTest, TemplateMatchesTheSampleTemplateExceptRateWidths)
{
    {
        auto made = tables::Table::create(path("corvels.dbf"), corvelsFields());
        ASSERT_TRUE(made.ok()) << made.status().message();
        // Closed before it is opened again below, so the comparison reads what reached the file.
        ASSERT_TRUE(made.value()->close().isOk());
    }
    auto ours = tables::Table::open(path("corvels.dbf"));
    auto sample = tables::Table::open(copyFixture("template", false));
    ASSERT_TRUE(ours.ok() && sample.ok());
    const auto& a = ours.value()->layout().fields();
    const auto& b = sample.value()->layout().fields();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].type, b[i].type);
        EXPECT_EQ(a[i].decimals, b[i].decimals) << a[i].name;
        EXPECT_GE(a[i].width, b[i].width) << a[i].name;
    }
    EXPECT_EQ(ours.value()->recordCount(), 0u);
    const std::string bytes = testing::readFile(path("corvels.dbf"));
    // In a .dbf header byte 0 gives the kind of table, 0x03 being one without a memo file; a zero
    // in byte 28 means no attached index.
    EXPECT_EQ(bytes[0], 0x03);
    EXPECT_EQ(bytes[28], 0);

    // The widest key and weight and a large rate fit without stars.
    tables::Table& table = *ours.value();
    ASSERT_TRUE(table.appendBlank().isOk());
    EXPECT_TRUE(table.setText("KEY", "USA96T9999999").isOk());
    EXPECT_TRUE(table.setNumber("WEIGHT", 99999).isOk());
    // The sign takes a place too: -99 fills all three of ZONE.
    EXPECT_TRUE(table.setNumber("ZONE", -99).isOk());
    // Nine digits, the point and two decimals fill the 12 places exactly.
    EXPECT_TRUE(table.setNumber("PAK", 999999999.99).isOk());
    EXPECT_EQ(table.text("KEY"), "USA96T9999999");
    EXPECT_TRUE(table.overflowWrites().empty());
}

}  // namespace
}  // namespace vessa
