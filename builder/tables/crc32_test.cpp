// SPDX-License-Identifier: MIT
#include "tables/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tables {
namespace {

// The plain bit-by-bit CRC-32 (reflected, polynomial 0xEDB88320).
uint32_t bitwiseCrc(const std::string& bytes)
{
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

TEST(Crc32Test, CheckValueOfTheStandardText)
{
    EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32("", 0), 0u);
}

// Every length around the eight-byte steps, whole and split at each point
// (the seed carries the first part's CRC into the second).
TEST(Crc32Test, MatchesBitwiseCrcForEveryLengthAndSplit)
{
    std::string bytes;
    for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<char>(i * 37 + 11));
    for (size_t n = 0; n <= bytes.size(); ++n) {
        const std::string part = bytes.substr(0, n);
        const uint32_t expected = bitwiseCrc(part);
        ASSERT_EQ(crc32(part.data(), n), expected) << "length " << n;
        for (size_t split = 0; split <= n; ++split) {
            const uint32_t head = crc32(part.data(), split);
            ASSERT_EQ(crc32(part.data() + split, n - split, head), expected) << n << "/" << split;
        }
    }
}

}  // namespace
}  // namespace tables
