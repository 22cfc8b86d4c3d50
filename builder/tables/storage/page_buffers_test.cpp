// SPDX-License-Identifier: MIT
#include "storage/page_buffers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tables {
namespace {

TEST(PageBuffersTest, GivenBuffersServeLaterTakesOfTheirSizeUpToTheLimit)
{
    PageBuffers kept(3 * 4096);
    std::unique_ptr<uint8_t[]> first = kept.take(4096);
    std::unique_ptr<uint8_t[]> second = kept.take(4096);
    std::memset(first.get(), 1, 4096);  // a whole page is writable
    uint8_t* const firstAt = first.get();
    uint8_t* const secondAt = second.get();
    kept.give(std::move(first), 4096);
    kept.give(std::move(second), 4096);
    EXPECT_EQ(kept.keptBytes(), 2u * 4096);

    // Another size never gets them.
    std::unique_ptr<uint8_t[]> small = kept.take(512);
    EXPECT_NE(small.get(), firstAt);
    EXPECT_NE(small.get(), secondAt);
    kept.give(std::move(small), 512);

    // The last given comes back first.
    std::unique_ptr<uint8_t[]> again = kept.take(4096);
    EXPECT_EQ(again.get(), secondAt);
    EXPECT_EQ(kept.take(4096).get(), firstAt);
    EXPECT_EQ(kept.keptBytes(), 512u);

    // Past the limit, buffers are freed rather than kept.
    kept.give(std::move(again), 4096);
    kept.give(std::make_unique<uint8_t[]>(4096), 4096);
    EXPECT_EQ(kept.keptBytes(), 512u + 2 * 4096);
    kept.give(std::make_unique<uint8_t[]>(4096), 4096);  // would make 512 + 3 * 4096
    EXPECT_EQ(kept.keptBytes(), 512u + 2 * 4096);
    kept.give(nullptr, 4096);
    EXPECT_EQ(kept.keptBytes(), 512u + 2 * 4096);
}

}  // namespace
}  // namespace tables
