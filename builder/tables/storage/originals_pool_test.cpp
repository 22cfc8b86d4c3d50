// SPDX-License-Identifier: MIT
#include "storage/originals_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace tables {
namespace {

constexpr size_t kPage = 4096;

TEST(OriginalsPoolTest, BlocksOfEverySizeAreApartAndUsedAgainOnceGivenBack)
{
    PageCarver buffers(kPage);
    OriginalsPool pool(buffers, kPage);
    // Enough of each size to need several page buffers, each block filled
    // with a byte of its own: a block that overlapped another would lose it.
    std::vector<std::pair<uint8_t*, size_t>> taken;
    for (size_t bytes : {size_t(256), size_t(512), size_t(4096), size_t(1024)}) {
        for (size_t i = 0; i < 3 * kPage / bytes; ++i) {
            uint8_t* block = pool.take(bytes);
            std::memset(block, int(taken.size() % 251), bytes);
            taken.emplace_back(block, bytes);
        }
    }
    for (size_t i = 0; i < taken.size(); ++i) {
        const auto [block, bytes] = taken[i];
        for (size_t at = 0; at < bytes; ++at) ASSERT_EQ(block[at], i % 251) << "block " << i;
    }
    const auto [given, bytes] = taken[5];
    pool.give(given, bytes);
    EXPECT_EQ(pool.take(bytes), given);
    EXPECT_NE(pool.take(bytes), given);
}

}  // namespace
}  // namespace tables
