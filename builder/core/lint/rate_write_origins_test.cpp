// SPDX-License-Identifier: MIT
#include "lint/rate_write_origins.h"

#include <gtest/gtest.h>

#include <string>

#include "layout/rate_columns.h"

namespace vessa {
namespace {

// Enough rates for every part of the table, and the key ids, to grow many times.
TEST(RateWriteOriginsTest, AnswersWhereEachRecordAndColumnWasWrittenLast)
{
    const char* const columns[] = {"LUN_SGL", "LUN_ENV", "DUVA_PKG"};
    constexpr int kWeights = 3000;
    RateWriteOrigins origins;
    KeyIds ids;
    for (int file = 0; file < 2; ++file) {
        for (int weight = 1; weight <= kWeights; ++weight) {
            const std::string key = formatRateKey("USA", 'T', weight % 100, weight);
            EXPECT_EQ(ids.idOf(key), uint32_t(weight - 1));
            for (int c = 0; c < 3; ++c) {
                const auto before = origins.note(columns[c], key, {file, weight * 3 + c});
                if (file == 0) {
                    EXPECT_FALSE(before.has_value()) << key;
                } else {
                    ASSERT_TRUE(before.has_value()) << key;
                    EXPECT_EQ(before->file, 0);
                    EXPECT_EQ(before->line, weight * 3 + c);
                }
            }
        }
    }
    EXPECT_EQ(origins.size(), size_t(3 * kWeights));
    EXPECT_EQ(ids.size(), size_t(kWeights));
    // A key that is a prefix of another is a key of its own.
    EXPECT_FALSE(origins.note("LUN_SGL", "USA96T 1", {2, 1}).has_value());
}

}  // namespace
}  // namespace vessa
