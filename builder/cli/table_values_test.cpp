// SPDX-License-Identifier: MIT
#include "table_values.h"

#include <gtest/gtest.h>

namespace vessa::cli {
namespace {

TEST(FieldValueTest, ReadsStoredBytesAsPeopleReadThem)
{
    // Deletion flag, then C 6, N 8.2, L 1.
    const std::string record =
        " USA   "
        "   12.50"
        "T";
    const tables::FieldInfo text{"COUNTRY", 'C', 1, 6, 0};
    const tables::FieldInfo number{"LUN_SGL", 'N', 7, 8, 2};
    const tables::FieldInfo logical{"LB", 'L', 15, 1, 0};
    EXPECT_EQ(fieldValue(record, text), "USA");
    EXPECT_EQ(fieldValue(record, number), "12.50");
    EXPECT_EQ(fieldValue(record, logical), "T");

    struct Case {
        const char* stored;
        const char* shown;
    };
    for (const Case c : {Case{"Y", "T"}, Case{"n", "F"}, Case{"?", ""}, Case{" ", ""}})
        EXPECT_EQ(fieldValue(std::string(" ") + c.stored, {"LB", 'L', 1, 1, 0}), c.shown);
    EXPECT_EQ(fieldValue(" " + std::string(8, ' '), {"LUN_MTL", 'N', 1, 8, 2}), "");
    // A field past the end of a short record reads as blank, not past the buffer.
    EXPECT_EQ(fieldValue(" ", number), "");
}

TEST(CsvFieldTest, QuotesOnlyWhatNeedsIt)
{
    EXPECT_EQ(csvField("USA96T 2  1"), "USA96T 2  1");
    EXPECT_EQ(csvField(""), "");
    EXPECT_EQ(csvField("a,b"), "\"a,b\"");
    EXPECT_EQ(csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
}

}  // namespace
}  // namespace vessa::cli
