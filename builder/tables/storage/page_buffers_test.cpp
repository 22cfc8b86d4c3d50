// SPDX-License-Identifier: MIT
#include "storage/page_buffers.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "storage/page_carver.h"
#include "storage/sanitized_build.h"

namespace tables {
namespace {

TEST(PageBuffersTest, GivenBlocksServeLaterTakesUpToTheLimit)
{
    if (kSanitized) GTEST_SKIP() << "builds with the address sanitizer keep no page memory";
    PageBuffers kept(2 * PageBlock::kBytes);
    PageBlock first = kept.take(4096, false);
    PageBlock second = kept.take(512, true);
    ASSERT_TRUE(first.whole());
    ASSERT_TRUE(second.whole());
    std::memset(first.data(), 1, first.size());  // the whole block is writable
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first.data()) % PageBlock::kBytes, 0u);
    uint8_t* const firstAt = first.data();
    uint8_t* const secondAt = second.data();
    kept.give(std::move(first));
    kept.give(std::move(second));
    EXPECT_EQ(kept.keptBytes(), 2 * PageBlock::kBytes);

    // The last given comes back first, for pages of any size.
    PageBlock again = kept.take(4096, false);
    EXPECT_EQ(again.data(), secondAt);
    EXPECT_EQ(kept.take(4096, false).data(), firstAt);
    EXPECT_EQ(kept.keptBytes(), 0u);

    // Past the limit, blocks are freed rather than kept.
    kept.give(std::move(again));
    kept.give(PageBlock::make(4096, false));
    EXPECT_EQ(kept.keptBytes(), 2 * PageBlock::kBytes);
    kept.give(PageBlock::make(4096, false));
    EXPECT_EQ(kept.keptBytes(), 2 * PageBlock::kBytes);
    kept.give(PageBlock());
    EXPECT_EQ(kept.keptBytes(), 2 * PageBlock::kBytes);
}

// Once a huge block had to be made, the next one is made ahead, its memory
// already backed, and the take() after serves it; one that finds none
// waiting makes its own. Every block is still a whole one of its own.
TEST(PageBuffersTest, MakesTheNextHugeBlockAheadAlreadyBacked)
{
    if (kSanitized) GTEST_SKIP() << "builds with the address sanitizer allocate pages alone";
    PageBuffers buffers(0);
    EXPECT_FALSE(buffers.blockAhead());
    PageBlock first = buffers.take(4096, true);
    ASSERT_TRUE(first.whole());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!buffers.blockAhead() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(buffers.blockAhead()) << "no block was made ahead";
    PageBlock second = buffers.take(4096, true);
    ASSERT_TRUE(second.whole());
    EXPECT_NE(second.data(), first.data());
    // Resident before anything here wrote to it.
    const size_t pages = PageBlock::kBytes / size_t(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(::mincore(second.data(), PageBlock::kBytes, resident.data()), 0);
    EXPECT_EQ(size_t(std::count_if(resident.begin(), resident.end(),
                                   [](unsigned char page) { return page & 1; })),
              pages);
    // Blocks that are not huge are never made ahead, and a take() always serves one.
    PageBlock plain = buffers.take(4096, false);
    EXPECT_TRUE(plain.whole());
    std::memset(second.data(), 7, second.size());
    std::memset(plain.data(), 9, plain.size());
    EXPECT_EQ(second.data()[PageBlock::kBytes - 1], 7);
}

// Pages carved from blocks are whole pages of their own, a block's pages
// one after another; a buffer put back is the next one taken.
TEST(PageCarverTest, CarvesDistinctPagesBlockAfterBlock)
{
    constexpr size_t kPage = 4096;
    const size_t perBlock = kSanitized ? 1 : PageBlock::kBytes / kPage;
    PageCarver carver(kPage);
    std::vector<uint8_t*> pages;
    for (size_t i = 0; i < perBlock + 3; ++i) {
        pages.push_back(carver.take());
        std::memset(pages.back(), int(i % 251), kPage);
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string want(kPage, char(i % 251));
        ASSERT_EQ(std::memcmp(pages[i], want.data(), kPage), 0) << "page " << i;
    }
    EXPECT_EQ(std::set<uint8_t*>(pages.begin(), pages.end()).size(), pages.size());
    if (!kSanitized) {
        EXPECT_EQ(pages[perBlock - 1], pages[0] + (perBlock - 1) * kPage);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pages[perBlock]) % PageBlock::kBytes, 0u);
    }
    uint8_t* const back = pages[pages.size() / 2];
    carver.putBack(back);
    EXPECT_EQ(carver.take(), back);
    carver.release();
}

// The line of /proc/self/smaps that says whether the mapping holding `at`
// may take huge pages, empty when the system does not say.
std::string hugePageEligibility(const void* at)
{
    std::ifstream maps("/proc/self/smaps");
    const auto address = reinterpret_cast<uintptr_t>(at);
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= address && address < to;
        } else if (inside && line.rfind("THPeligible:", 0) == 0) {
            return line;
        }
    }
    return "";
}

TEST(PageBlockTest, AsksForAHugePageOnlyWhenTold)
{
    if (kSanitized) GTEST_SKIP() << "builds with the address sanitizer allocate pages alone";
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(mode, modes);
    if (modes.empty() || modes.find("[never]") != std::string::npos)
        GTEST_SKIP() << "this system gives no huge pages";
    PageBlock huge = PageBlock::make(4096, true);
    huge.data()[0] = 1;
    const std::string eligible = hugePageEligibility(huge.data());
    if (eligible.empty()) GTEST_SKIP() << "this system does not say which mappings take huge pages";
    EXPECT_NE(eligible.find('1'), std::string::npos) << eligible;
    if (modes.find("[madvise]") != std::string::npos) {
        PageBlock plain = PageBlock::make(4096, false);
        plain.data()[0] = 1;
        const std::string notEligible = hugePageEligibility(plain.data());
        EXPECT_NE(notEligible.find('0'), std::string::npos) << notEligible;
    }
}

}  // namespace
}  // namespace tables
