// SPDX-License-Identifier: MIT
// A damaged compound index: read and changed, it answers a clear status and
// never crashes.
#include <gtest/gtest.h>

#include <random>

#include "cdx/compound_index.h"
#include "storage/journal.h"
#include "testing/index_test_support.h"

using namespace tables;
using namespace vessa::testing;

namespace {

// Opens and reads every tag of a damaged file; any outcome but a crash is fine,
// and a failure is a clear status.
void readEverything(const std::string& path, const RecordLayout& layout)
{
    auto file = PagedFile::open(path, nullptr, indexFileOptions(true));
    if (!file.ok()) return;
    auto opened = CompoundIndex::open(std::move(file).value(), layout);
    if (!opened.ok()) {
        EXPECT_FALSE(opened.status().message().empty());
        return;
    }
    for (size_t i = 0; i < opened.value()->tagCount(); ++i) {
        IndexTag& tag = opened.value()->tag(i);
        size_t steps = 0;
        auto entry = tag.first();
        while (entry.ok() && entry.value() && ++steps < 100000) entry = tag.next(*entry.value());
        (void)tag.seek("USA96T 1  1");
        (void)tag.last();
    }
}

// Changes every tag of a damaged file: errors are fine, crashes and sanitizer reports are not.
void changeEverything(const std::string& path, const TinyTable& table)
{
    Journal journal(path + ".journal", SyncMode::None);
    auto file = PagedFile::open(path, &journal, indexFileOptions());
    if (!file.ok()) return;
    auto opened = CompoundIndex::open(std::move(file).value(), table.layout);
    if (!opened.ok()) return;
    std::string key;
    for (size_t i = 0; i < opened.value()->tagCount(); ++i) {
        IndexTag& tag = opened.value()->tag(i);
        for (uint32_t r = 1; r <= 60; ++r) {
            tag.makeKey(bytesOf(table.records[r - 1]), key);
            if (!tag.remove(key, r).isOk()) break;
        }
        for (uint32_t r = 1; r <= 60; ++r) {
            tag.makeKey(bytesOf(table.records[(r * 7) % table.records.size()]), key);
            if (!tag.insert(key, 400 + r).isOk()) break;
        }
    }
    (void)opened.value()->flush();
    (void)journal.rollback();
}

TEST(CompoundIndexTest, TruncatedIndexGivesAClearError)
{
    TempDir dir;
    const TinyTable table = readDbf(fixture("multitag.dbf"));
    const std::string whole = readFile(fixture("multitag.cdx"));
    for (size_t size :
         {size_t(0), size_t(100), size_t(1023), size_t(1024), size_t(1536), whole.size() / 2}) {
        writeFile(dir.file("t.cdx"), whole.substr(0, size));
        auto file = PagedFile::open(dir.file("t.cdx"), nullptr, indexFileOptions(true));
        ASSERT_TRUE(file.ok());
        auto opened = CompoundIndex::open(std::move(file).value(), table.layout);
        ASSERT_FALSE(opened.ok()) << size;
        EXPECT_TRUE(opened.status().isCorruption()) << size << ": " << opened.status().message();
    }
}

// Child pointers that lead back up the tree (a node to itself, two nodes to
// each other) would send a descent round for ever: every way into the tree
// ends with a corruption error instead.
TEST(CompoundIndexTest, ChildPointersThatLoopGiveCorruption)
{
    TempDir dir;
    const TinyTable table = readDbf(fixture("keyed.dbf"));
    const std::string whole = readFile(fixture("keyed.cdx"));
    // keyed's tag KEY (13 bytes) has its root at 2560 over interior nodes at 15360 and 15872.
    constexpr size_t kEntry = 13 + 8;
    auto pointAll = [](std::string& bytes, size_t node, uint32_t child) {
        ASSERT_EQ(bytes[node], 0) << "not an interior node";
        const size_t count = uint8_t(bytes[node + 2]) | size_t(uint8_t(bytes[node + 3])) << 8;
        for (size_t i = 0; i < count; ++i) {
            const size_t at = node + 12 + i * kEntry + 13 + 4;  // big-endian child page
            for (int b = 0; b < 4; ++b) bytes[at + size_t(b)] = char(child >> (24 - 8 * b));
        }
    };
    std::string selfLoop = whole;
    pointAll(selfLoop, 15360, 15360);
    pointAll(selfLoop, 15872, 15872);
    std::string twoLoop = whole;
    pointAll(twoLoop, 15360, 15872);
    pointAll(twoLoop, 15872, 15360);
    for (const std::string& damaged : {selfLoop, twoLoop}) {
        writeFile(dir.file("t.cdx"), damaged);
        auto file = PagedFile::open(dir.file("t.cdx"), nullptr, indexFileOptions(true));
        ASSERT_TRUE(file.ok());
        auto opened = CompoundIndex::open(std::move(file).value(), table.layout);
        ASSERT_TRUE(opened.ok()) << opened.status().message();
        IndexTag& tag = opened.value()->tag(0);
        const auto found = tag.seek("USA96T 1  1");
        ASSERT_FALSE(found.ok());
        EXPECT_TRUE(found.status().isCorruption()) << found.status().message();
        const auto first = tag.first();
        ASSERT_FALSE(first.ok());
        EXPECT_TRUE(first.status().isCorruption()) << first.status().message();
    }
}

TEST(CompoundIndexTest, RandomDamageNeverCrashes)
{
    TempDir dir;
    // multitag has seven two-level trees, keyed one three-level tree.
    for (const std::string base : {"multitag", "keyed"}) {
        const TinyTable table = readDbf(fixture(base + ".dbf"));
        const std::string whole = readFile(fixture(base + ".cdx"));
        std::mt19937 gen(17);
        for (int round = 0; round < 300; ++round) {
            std::string damaged = whole;
            const int flips = 1 + int(gen() % 8);
            for (int i = 0; i < flips; ++i) {
                // Mostly node and header fields, where damage matters most.
                const size_t page = (gen() % (whole.size() / 512)) * 512;
                const size_t at = page + (gen() % 3 ? gen() % 32 : gen() % 512);
                damaged[at] = char(gen() % 4 ? gen() : damaged[at] ^ (1 << (gen() % 8)));
            }
            writeFile(dir.file("t.cdx"), damaged);
            readEverything(dir.file("t.cdx"), table.layout);
            if (round % 4 == 0) changeEverything(dir.file("t.cdx"), table);
        }
    }
}

}  // namespace
