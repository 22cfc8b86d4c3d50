// SPDX-License-Identifier: MIT
#include "util/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tables {
namespace {

// The plain bit-by-bit CRC over a reflected polynomial.
uint32_t bitwiseCrc(const std::string& bytes, uint32_t polynomial)
{
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? polynomial ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

struct Variant {
    const char* name;
    uint32_t (*crc)(const void*, size_t, uint32_t);
    uint32_t polynomial;
    uint32_t checkValue;  // of "123456789"
};

const Variant kVariants[] = {
    {"CRC-32C", crc32c, 0x82F63B78u, 0xE3069283u},
    {"CRC-32C by table", crc32cByTable, 0x82F63B78u, 0xE3069283u},
};

TEST(Crc32Test, CheckValueOfTheStandardText)
{
    for (const Variant& v : kVariants) {
        EXPECT_EQ(v.crc("123456789", 9, 0), v.checkValue) << v.name;
        EXPECT_EQ(v.crc("", 0, 0), 0u) << v.name;
    }
}

// Every length around the eight-byte steps, whole and split at each point
// (the seed carries the first part's CRC into the second).
TEST(Crc32Test, MatchesBitwiseCrcForEveryLengthAndSplit)
{
    std::string bytes;
    for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<char>(i * 37 + 11));
    for (const Variant& v : kVariants) {
        for (size_t n = 0; n <= bytes.size(); ++n) {
            const std::string part = bytes.substr(0, n);
            const uint32_t expected = bitwiseCrc(part, v.polynomial);
            ASSERT_EQ(v.crc(part.data(), n, 0), expected) << v.name << " length " << n;
            for (size_t split = 0; split <= n; ++split) {
                const uint32_t head = v.crc(part.data(), split, 0);
                ASSERT_EQ(v.crc(part.data() + split, n - split, head), expected)
                    << v.name << " " << n << "/" << split;
            }
        }
    }
}

}  // namespace
}  // namespace tables
