// SPDX-License-Identifier: MIT
#include "storage/page_map.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

using tables::PageMap;

// Random inserts and erases against a standard map, with page numbers drawn
// from a small range, half of them past the pages kept by number, so that
// probe runs collide and wrap around the hash table, and enough entries at
// once for both to grow several times.
TEST(PageMapTest, AgreesWithAStandardMapUnderChurn)
{
    constexpr size_t kMostEntries = 200;
    PageMap map;
    std::unordered_map<uint64_t, uint32_t> model;
    std::mt19937 gen(7);
    for (int step = 0; step < 200000; ++step) {
        const uint64_t page = gen() % 300 + (gen() % 2 ? PageMap::kDenseLimit : 0);
        if (model.count(page) != 0) {
            map.erase(page);
            model.erase(page);
        } else if (model.size() < kMostEntries) {
            const uint32_t slot = gen() % 1000;
            map.insert(page, slot);
            model[page] = slot;
        }
        const uint64_t probe = gen() % 300 + (gen() % 2 ? PageMap::kDenseLimit : 0);
        const auto it = model.find(probe);
        ASSERT_EQ(map.find(probe), it == model.end() ? PageMap::kNone : it->second)
            << "step " << step;
    }
    map.clear();
    for (const auto& entry : model) EXPECT_EQ(map.find(entry.first), PageMap::kNone);
}
