// SPDX-License-Identifier: MIT
#include "batch/key_directory.h"

#include <gtest/gtest.h>

#include <map>

#include "layout/rate_columns.h"

namespace vessa {
namespace {

// A table's keys, learnt whole: each key answers its first record, short
// keys by their number and the others by their text; started over, nothing
// is known.
TEST(KeyDirectoryTest, LearnsEachKeysFirstRecord)
{
    const std::map<uint32_t, std::string> keys = {
        {1, "USA96T 2  1"},  {2, "CAN96F45 68"},  {3, "USA96T 2  1"}, {4, ""},
        {5, "INT96T 71000"}, {6, "INT96T 71000"}, {7, "USA96T-5-12"}};
    KeyDirectory directory;
    directory.startOver(true);
    for (const auto& [recno, key] : keys) directory.learn(key, shortRateKeyNumber(key), recno);
    EXPECT_TRUE(directory.complete());
    EXPECT_EQ(directory.find(*shortRateKeyNumber("USA", 'T', 2, 1)), 1u);
    EXPECT_EQ(directory.find(*shortRateKeyNumber("CAN", 'F', 45, 68)), 2u);
    EXPECT_EQ(directory.find(*shortRateKeyNumber("MEX", 'T', 61, 151)), 0u);
    EXPECT_EQ(directory.find(std::string("INT96T 71000")), 5u);
    EXPECT_EQ(directory.find(std::string("USA96T-5-12")), 7u);
    EXPECT_EQ(directory.find(std::string("USA96T 2  1")), 0u);  // a short key goes by its number

    directory.startOver(false);
    EXPECT_FALSE(directory.complete());
    EXPECT_EQ(directory.find(*shortRateKeyNumber("USA", 'T', 2, 1)), 0u);
}

}  // namespace
}  // namespace vessa
