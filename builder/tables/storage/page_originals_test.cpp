// SPDX-License-Identifier: MIT
#include "storage/page_originals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tables {
namespace {

constexpr size_t kPage = 256;

// Memory for the originals, carved from page buffers as a paged file's are.
struct Pool {
    PageCarver buffers{kPage};
    OriginalsPool pool{buffers, kPage};
};

std::string page(char fill)
{
    return std::string(kPage, fill);
}

const uint8_t* bytes(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

// Writes `with` at `at` into the page as a paged file does: its bytes on disk
// kept first, then the write.
void write(PageOriginals& originals, std::string& onPage, size_t at, const std::string& with)
{
    originals.keep(bytes(onPage), at, at + with.size());
    onPage.replace(at, with.size(), with);
}

struct Stretch {
    size_t offset;
    std::string original;
};

std::vector<Stretch> stretches(PageOriginals& originals, const std::string& now,
                               size_t limit = kPage)
{
    std::vector<Stretch> found;
    for (const PageOriginals::Change& c : originals.changes(bytes(now), limit))
        found.push_back(
            {c.offset, std::string(reinterpret_cast<const char*>(c.original), c.length)});
    return found;
}

TEST(PageOriginalsTest, KeepsTheBytesOnDiskOfEachPieceAWriteReaches)
{
    const std::string disk = page('d');
    std::string now = disk;
    Pool memory;
    PageOriginals originals(kPage, memory.pool);
    write(originals, now, 40, "xyz");                 // piece 1
    write(originals, now, 100, "q");                  // piece 3
    write(originals, now, 41, "again");               // piece 1 again: its bytes on disk stay
    write(originals, now, 60, std::string(10, 'w'));  // pieces 1 and 2: 2 joins 1
    const auto found = stretches(originals, now);
    ASSERT_EQ(found.size(), 1u);  // pieces 1, 2 and 3 lie side by side
    EXPECT_EQ(found[0].offset, 32u);
    EXPECT_EQ(found[0].original, std::string(96, 'd'));
    EXPECT_FALSE(originals.sameAs(bytes(now)));
    // Kept after they were handed on, a piece before them joins them all the same.
    write(originals, now, 0, "p");  // piece 0
    const auto again = stretches(originals, now);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].offset, 0u);
    EXPECT_EQ(again[0].original, std::string(128, 'd'));
}

TEST(PageOriginalsTest, APageChangedBackIsTheSameAsOnDisk)
{
    const std::string disk = page('d');
    std::string now = disk;
    Pool memory;
    PageOriginals originals(kPage, memory.pool);
    write(originals, now, 5, "abc");
    write(originals, now, 200, "zz");
    EXPECT_FALSE(originals.sameAs(bytes(now)));
    write(originals, now, 5, "ddd");
    EXPECT_FALSE(originals.sameAs(bytes(now)));
    write(originals, now, 200, "dd");
    EXPECT_TRUE(originals.sameAs(bytes(now)));
    EXPECT_TRUE(stretches(originals, now).empty());
}

TEST(PageOriginalsTest, StretchesAreSeparateWhereAPieceBetweenIsUnchangedOrPastTheLimit)
{
    std::string disk = page('d');
    for (size_t i = 0; i < kPage; ++i) disk[i] = char('a' + i % 26);
    std::string now = disk;
    Pool memory;
    PageOriginals originals(kPage, memory.pool);
    write(originals, now, 0, "!");
    write(originals, now, 64, "!");   // piece 2, apart from piece 0
    write(originals, now, 96, "!");   // piece 3, beside it
    write(originals, now, 150, "!");  // piece 4, changed then back
    write(originals, now, 150, disk.substr(150, 1));
    write(originals, now, 250, "!");  // piece 7, past the limit below
    const auto found = stretches(originals, now, 200);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].offset, 0u);
    EXPECT_EQ(found[0].original, disk.substr(0, 32));
    EXPECT_EQ(found[1].offset, 64u);
    EXPECT_EQ(found[1].original, disk.substr(64, 64));
}

}  // namespace
}  // namespace tables
