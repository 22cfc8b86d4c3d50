// SPDX-License-Identifier: MIT
// The index verifier: sound indexes report nothing, every kind of damage is
// reported.
#include "tables/index_verifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "cdx/cdx_format.h"
#include "tables/table.h"
#include "testing/churned_table.h"
#include "testing/index_test_support.h"
#include "testing/table_test_support.h"

using namespace tables;
using vessa::testing::fixture;
using vessa::testing::readFile;
using vessa::testing::TreePages;
using vessa::testing::writeFile;

namespace {

// Each test brings a sample table and its index, sound or damaged, into the test's folder and
// judges the IndexReport that verified() hands back. Damage is made on whole-file strings in
// memory, which are then written out for the verifier to read.
class IndexVerifierTest : public vessa::testing::TempFolderTest {
protected:
    // A failed call is recorded as a test failure with its status message, and an empty report is
    // returned so the caller can go on. EXPECT is used because ASSERT works only in functions
    // returning void.
    static IndexReport verified(const std::string& dbf, const VerifyOptions& options = {})
    {
        const Result<IndexReport> report = verifyTableIndex(dbf, options);
        EXPECT_TRUE(report.ok()) << report.status().message();
        return report.ok() ? report.value() : IndexReport{};
    }
};

TEST_F(IndexVerifierTest, SoundIndexesOfTheOtherEngineReportNothing)
{
    VerifyOptions withSeeks;
    withSeeks.seekEveryKey = true;
    // The number is how many tags the report must hold for that sample. Only the first pair spells
    // out its type, since the list's element type cannot be deduced from bare inner braces.
    for (const auto& [name, tags] :
         {std::pair<const char*, size_t>{"keyed", 1}, {"multitag", 7}, {"empty", 1}}) {
        const IndexReport report = verified(copyFixture(name), withSeeks);
        EXPECT_TRUE(report.ok()) << name << ": " << report.firstProblems(5);
        EXPECT_TRUE(report.hasIndex);
        ASSERT_EQ(report.tags.size(), tags) << name;
        for (const TagReport& tag : report.tags) {
            // Equal counts mean the tag holds as many keys as the records call for. With
            // seekEveryKey set, the number of seeks must come to that same figure.
            EXPECT_EQ(tag.keys, tag.expected) << name << " " << tag.name;
            EXPECT_EQ(tag.seeks, long(tag.expected)) << name << " " << tag.name;
        }
    }
    // Pins an absolute count, because keys == expected in the loop would also hold if both were
    // zero. This run leaves seekEveryKey at its default.
    EXPECT_EQ(verified(path("keyed.dbf")).tags[0].keys, 3002u);
}

TEST_F(IndexVerifierTest, IndexesThisEngineBuiltAndKeptReportNothing)
{
    const std::string dbf = copyFixture("keyed", false);
    ASSERT_TRUE(vessa::testing::churnKeyedTable(dbf).isOk());
    std::string index = readFile(path("keyed.cdx"));
    // A non-zero free list head proves that the churn released pages. Without this check the test
    // could pass without the verifier ever having a free list to walk.
    EXPECT_NE(tables::getU32(vessa::testing::bytesAt(index, cdx::kHdrFreeList)),
              0u);  // nodes were freed
    const IndexReport report = verified(dbf);
    EXPECT_TRUE(report.ok()) << report.firstProblems(5);
    // The first test finds one tag in the sample's index, so five tags show that the index checked
    // here is not simply the sample's own.
    EXPECT_EQ(report.tags.size(), 5u);
}

TEST_F(IndexVerifierTest, TableWithoutIndexReportsNone)
{
    const IndexReport report = verified(copyFixture("template"));
    // A missing index is not damage: hasIndex is false while ok() stays true, so callers have to
    // look at both.
    EXPECT_FALSE(report.hasIndex);
    EXPECT_TRUE(report.ok());
}

// One way to damage the keyed sample, and a words of the problem it must give.
struct Damage {
    const char* what;
    // Gets both files as editable images, and the page offsets taken from the sound index. Those
    // offsets hold because each damage starts from an untouched copy.
    std::function<void(std::string& dbf, std::string& cdx, const TreePages& tag)> apply;
    // Searched for as a substring of every problem's text. One match is enough, as a single damage
    // may set off several problems.
    const char* reported;
};

// The tables:: in the body is needed: inside this namespace the bare name finds this helper first
// and hides the function in tables. The same goes for putU32.
void putU16(std::string& file, size_t offset, uint16_t value)
{
    tables::putU16(vessa::testing::bytesAt(file, offset), value);
}
void putU32(std::string& file, size_t offset, uint32_t value)
{
    tables::putU32(vessa::testing::bytesAt(file, offset), value);
}
// The last level holds the leaves, and the value is the node's byte offset in the file, so field
// offsets can be added to it directly. at() throws when the sample has fewer leaves, instead of
// yielding a stray offset.
uint32_t leaf(const TreePages& tag, size_t i)
{
    return tag.levels.back().at(i);
}

TEST_F(IndexVerifierTest, EveryDamageIsReported)
{
    // The sample's tag KEY: a root, two interior nodes and 38 leaves.
    const std::vector<Damage> damages = {
        {"leaf key count zeroed",
         [](auto&, auto& cdx, auto& tag) { putU16(cdx, leaf(tag, 5) + cdx::kNodeCount, 0); },
         "a leaf without keys below the root"},
        {"leaf key count past the page",
         [](auto&, auto& cdx, auto& tag) { putU16(cdx, leaf(tag, 5) + cdx::kNodeCount, 170); },
         "exceeds the page"},
        {"interior key count past the page",
         [](auto&, auto& cdx, auto& tag) { putU16(cdx, tag.levels[1][0] + cdx::kNodeCount, 24); },
         "exceeds the page"},
        {"leaf free space misstated",
         [](auto&, auto& cdx, auto& tag) {
             // Adds one to the stored value rather than writing a constant, so the field is wrong
             // whatever the sample holds.
             putU16(cdx, leaf(tag, 10) + cdx::kLeafFree,
                    uint16_t(tables::getU16(
                                 vessa::testing::bytesAt(cdx, leaf(tag, 10) + cdx::kLeafFree)) +
                             1));
         },
         "free space says"},
        {"keys swapped within a leaf",
         [](auto&, auto& cdx, auto& tag) {
             // Keys lie end to end in node.keys, keyLength bytes each, so this exchanges the first
             // two whole keys. The record numbers stay where they were.
             vessa::testing::editNode(cdx, tag, leaf(tag, 3), [](cdx::Node& node) {
                 std::swap_ranges(node.keys.begin(), node.keys.begin() + node.keyLength,
                                  node.keys.begin() + node.keyLength);
             });
         },
         "out of order"},
        {"a leaf's last key above the next leaf's first",
         [](auto&, auto& cdx, auto& tag) {
             // The literal must be exactly keyLength bytes long, or the replacement would change
             // the size of node.keys and shift its entries.
             vessa::testing::editNode(cdx, tag, leaf(tag, 4), [](cdx::Node& node) {
                 node.keys.replace(node.keys.size() - node.keyLength, node.keyLength,
                                   "ZZZZZZZZZZZZZ");
             });
         },
         "is not above the last of the node before it"},
        {"interior entry unlike its child's last entry",
         [](auto&, auto& cdx, auto& tag) {
             // Only the record number changes and the key still agrees with the child, so this
             // shows that both parts of the entry are compared. The sample has 3002 records, far
             // below 999999.
             vessa::testing::editNode(cdx, tag, tag.levels[1][1],
                                      [](cdx::Node& node) { node.recnos[0] = 999999; });
         },
         "its parent's entry"},
        {"leaf entry pointing at another record",
         [](auto&, auto& cdx, auto& tag) {
             // The key bytes and their order stay intact. What gives the entry away is that record
             // 1 has a different key.
             vessa::testing::editNode(cdx, tag, leaf(tag, 12),
                                      [](cdx::Node& node) { node.recnos[0] = 1; });
         },
         "is under key"},
        {"sibling pointer to its own node",
         [](auto&, auto& cdx, auto& tag) {
             putU32(cdx, leaf(tag, 7) + cdx::kNodeRight, leaf(tag, 7));
         },
         "its own sibling"},
        {"left sibling skipping a node",
         [](auto&, auto& cdx, auto& tag) {
             // Leaf 8 should name leaf 7. Leaf 6 is a real leaf too, so the pointer looks
             // plausible until it is compared with the order in which the tree reaches the leaves.
             putU32(cdx, leaf(tag, 8) + cdx::kNodeLeft, leaf(tag, 6));
         },
         "left sibling is"},
        {"last leaf with a right sibling",
         [](auto&, auto& cdx, auto& tag) {
             putU32(cdx, tag.levels.back().back() + cdx::kNodeRight, leaf(tag, 0));
         },
         "last node of its level"},
        {"child pointer to a node reached already",
         [](auto&, auto& cdx, auto& tag) {
             // Entries 0 and 1 now lead to the same node, so a walk meets it twice and no longer
             // reaches the old second child from here.
             vessa::testing::editNode(cdx, tag, tag.levels[1][0],
                                      [](cdx::Node& node) { node.children[1] = node.children[0]; });
         },
         "is reached again"},
        {"child pointer to a node a level further down",
         [&](auto&, auto& cdx, auto& tag) {
             // The leaves are two levels below the root. This puts one of them a single level
             // below it, beside an interior node.
             vessa::testing::editNode(cdx, tag, tag.root,
                                      [&](cdx::Node& node) { node.children[0] = leaf(tag, 0); });
         },
         "where the leaves are"},
        {"a chain of nodes deeper than any tree",
         [](auto&, auto& cdx, auto& tag) {
             // Forty interior nodes of one entry each, between the root and its first child.
             cdx::Node root = vessa::testing::nodeAt(cdx, tag.root, tag.keyLength);
             // The new pages go at the end of the file, so its old size is the offset of the first
             // one and no existing page is disturbed.
             const uint32_t first = uint32_t(cdx.size());
             for (uint32_t i = 0; i < 40; ++i) {
                 cdx::Node link;
                 link.page = first + i * cdx::kPageSize;
                 link.leaf = false;
                 link.keyLength = tag.keyLength;
                 // Every link repeats the root's first entry, so each agrees with its parent and
                 // only the depth is wrong. Links 0 to 38 point to the next page, and link 39
                 // points to the root's old first child.
                 link.insertEntry(0, root.key(0), root.recnos[0],
                                  i + 1 < 40 ? link.page + cdx::kPageSize : root.children[0]);
                 cdx.append(cdx::kPageSize, '\0');
                 cdx::encodeNode(link, vessa::testing::bytesAt(cdx, link.page));
             }
             // The root is redirected last. The copy decoded at the start still supplied the old
             // child for the end of the chain.
             vessa::testing::editNode(cdx, tag, tag.root,
                                      [&](cdx::Node& node) { node.children[0] = first; });
         },
         "deeper than 32 levels"},
        {"root mark on a leaf",
         [](auto&, auto& cdx, auto& tag) { putU16(cdx, leaf(tag, 11) + cdx::kNodeAttributes, 3); },
         "marked as a root below the root"},
        {"root without its mark",
         [](auto&, auto& cdx, auto& tag) { putU16(cdx, tag.root + cdx::kNodeAttributes, 0); },
         "the root lacks the root mark"},
        {"tag directory node its own sibling",
         [](auto&, auto& cdx, auto&) {
             // The tag directory is a tree of its own, whose node directly follows the file
             // header. That is why the expected text names node 1024.
             putU32(cdx, cdx::kHeaderSize + cdx::kNodeLeft, cdx::kHeaderSize);
         },
         "tag directory: node 1024: its own sibling"},
        {"index file not in whole pages", [](auto&, auto& cdx, auto&) { cdx.append(100, '\0'); },
         "whole number"},
        {"index that cannot be opened",
         [](auto&, auto& cdx, auto&) { putU16(cdx, cdx::kHdrKeyLength, 0); }, "cannot be opened"},
        {"record appended behind the index's back",
         [](auto& dbf, auto&, auto&) {
             const uint32_t count = tables::getU32(vessa::testing::bytesAt(dbf, 4));
             const size_t headerLength = tables::getU16(vessa::testing::bytesAt(dbf, 8));
             const size_t recordLength = tables::getU16(vessa::testing::bytesAt(dbf, 10));
             putU32(dbf, 4, count + 1);
             // Copies the first record in behind the last one, ahead of whatever follows the
             // records. With the count raised as well, the table itself is consistent at 3003
             // records and only the index is a key short.
             dbf.insert(headerLength + count * recordLength,
                        dbf.substr(headerLength, recordLength));
         },
         "the records call for 3003"},
    };
    const std::string oldDbf = readFile(fixture("keyed.dbf"));
    const std::string oldCdx = readFile(fixture("keyed.cdx"));
    const TreePages tag = vessa::testing::tagPages(oldCdx, "KEY");
    // The damages index levels[1] and fixed leaf numbers, so they depend on this shape. A changed
    // sample stops here instead of being damaged in the wrong places.
    ASSERT_EQ(tag.levels.size(), 3u);
    ASSERT_EQ(tag.levels.back().size(), 38u);
    for (const Damage& damage : damages) {
        // Fresh copies keep damages from adding up. Both files are rewritten each time, since an
        // entry may change either.
        std::string dbf = oldDbf, cdx = oldCdx;
        damage.apply(dbf, cdx, tag);
        writeFile(path("keyed.dbf"), dbf);
        writeFile(path("keyed.cdx"), cdx);
        // verified() also expects the call itself to succeed, so even an index that cannot be
        // opened must come back as a problem in the report, not as a failed status.
        const IndexReport report = verified(path("keyed.dbf"));
        EXPECT_FALSE(report.ok()) << damage.what;
        const bool named =
            std::any_of(report.problems.begin(), report.problems.end(), [&](const IndexProblem& p) {
                return p.text.find(damage.reported) != std::string::npos;
            });
        EXPECT_TRUE(named) << damage.what << ": " << report.firstProblems(20);
    }
}

TEST_F(IndexVerifierTest, EveryPageIsUsedOnceOrFree)
{
    // On the empty sample: the file header, the directory's leaf at 1024, the
    // tag KEY's header at 1536 and its root leaf at 2560.
    const std::vector<std::pair<const char*, std::function<void(std::string&)>>> damages = {
        {"page 3072 belongs to no tree and is not free",
         [](std::string& cdx) { cdx.append(cdx::kPageSize, '\0'); }},
        {"free list: the free list's head points to 2560, which belongs to tag KEY",
         [](std::string& cdx) { putU32(cdx, cdx::kHdrFreeList, 2560); }},
        {"free list: free page 3584 points to 3072, met before: the list loops",
         [](std::string& cdx) {
             // The sound file ends at 3072, so with 512-byte pages the new ones lie at 3072 and
             // 3584. Each names the other as the next free page, and the walk from the head comes
             // back to 3072.
             cdx.append(2 * cdx::kPageSize, '\0');
             putU32(cdx, 3072, 3584);
             putU32(cdx, 3584, 3072);
             putU32(cdx, cdx::kHdrFreeList, 3072);
         }},
        {"free list: free page 3072 points to 512, not a page of the file past its header",
         [](std::string& cdx) {
             // 512 is a multiple of the page size but lies inside the 1024-byte file header, so
             // checking alignment alone would let it pass.
             cdx.append(cdx::kPageSize, '\0');
             putU32(cdx, 3072, 512);
             putU32(cdx, cdx::kHdrFreeList, 3072);
         }},
        {"file header options 96 lack 224", [](std::string& cdx) { cdx[cdx::kHdrOptions] = 0x60; }},
        {"key length 12, its expression gives 13-byte keys",
         [](std::string& cdx) { putU16(cdx, 1536 + cdx::kHdrKeyLength, 12); }},
        {"header says FOR, but has no FOR expression",
         [](std::string& cdx) { cdx[1536 + cdx::kHdrOptions] |= cdx::kOptFor; }},
    };
    const std::string dbf = copyFixture("empty");
    const std::string sound = readFile(path("empty.cdx"));
    for (const auto& [reported, damage] : damages) {
        std::string cdx = sound;
        damage(cdx);
        writeFile(path("empty.cdx"), cdx);
        const IndexReport report = verified(dbf);
        // The whole text, offsets included, must appear among the first five problems, a stricter
        // test than the fragments used for the keyed sample.
        EXPECT_NE(report.firstProblems(5).find(reported), std::string::npos)
            << reported << "\n"
            << report.firstProblems(5);
    }
}

TEST_F(IndexVerifierTest, KeepsTheFirstProblemsAndCountsThemAll)
{
    const std::string dbf = copyFixture("keyed");
    std::string cdx = readFile(path("keyed.cdx"));
    const TreePages tag = vessa::testing::tagPages(cdx, "KEY");
    // A leaf with no keys loses all its entries at once, which gives far more problems than the
    // two that are kept.
    putU16(cdx, leaf(tag, 5) + cdx::kNodeCount, 0);
    writeFile(path("keyed.cdx"), cdx);
    VerifyOptions options;
    options.problemsKeptPerTag = 2;
    const IndexReport report = verified(dbf, options);
    ASSERT_EQ(report.problems.size(), 2u);
    EXPECT_EQ(report.problems[0].tag, "KEY");
    EXPECT_GT(report.problemCount, 10u);  // a leaf of keys is missing, each a problem
    // The tag's count covers dropped problems too. It equals the report's total because KEY is the
    // index's only tag.
    EXPECT_EQ(report.tags.at(0).problems, report.problemCount);
    EXPECT_LT(report.tags.at(0).keys, report.tags.at(0).expected);
    const std::string first = report.firstProblems(1);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(first.rfind("tag KEY: node " + std::to_string(leaf(tag, 5)) + ": ", 0), 0u) << first;
    EXPECT_NE(first.find(" more problems)"), std::string::npos) << first;
}

}  // namespace
