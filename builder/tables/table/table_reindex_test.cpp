// SPDX-License-Identifier: MIT
// Table::reindex: every tag written anew from the records, definitions kept.
#include <gtest/gtest.h>

#include <functional>

#include "cdx/compound_index.h"
#include "table/table_internals.h"
#include "tables/index_verifier.h"
#include "tables/table.h"
#include "testing/index_test_support.h"
#include "testing/table_test_support.h"

using namespace tables;
using namespace vessa::testing;

namespace {

// A tag's definition and its entries in stored order.
struct TagState {
    TagDefinition definition;
    std::vector<IndexEntry> entries;
};

// Opens the table read-only for the length of the call and copies everything out, so the result
// outlives the table and two results can be compared. A table that cannot be opened, or that has
// no index, gives an empty vector.
std::vector<TagState> tagStates(const std::string& dbf)
{
    TableOptions readOnly;
    readOnly.readOnly = true;
    auto table = Table::open(dbf, readOnly);
    EXPECT_TRUE(table.ok()) << table.status().message();
    std::vector<TagState> states;
    if (!table.ok() || TableInternals::index(*table.value()) == nullptr) return states;
    CompoundIndex& index = *TableInternals::index(*table.value());
    for (size_t i = 0; i < index.tagCount(); ++i) {
        IndexTag& tag = index.tag(i);
        TagState state{{tag.name(), tag.expression(), tag.filter(), tag.unique(), tag.descending()},
                       {}};
        // The walk ends at a failed read just as it ends after the last entry, and no failure is
        // recorded. A damaged tag can therefore come back with too few entries, which is why such
        // a list is not used as the expected result.
        for (auto entry = tag.first(); entry.ok() && entry.value();
             entry = tag.next(*entry.value()))
            state.entries.push_back(*entry.value());
        states.push_back(std::move(state));
    }
    return states;
}

// A sample table, and what to do to its files before the rebuild.
struct Case {
    const char* what;
    const char* fixture;
    // Gets the whole contents of both files in memory and edits them in place. Either string may
    // change its length, since both are written back afterwards.
    std::function<void(std::string& dbf, std::string& cdx)> damage;
    bool entriesKept;  // a sound index is rebuilt to the same entries
};

class TableReindexTest : public TempFolderTest {};

TEST_F(TableReindexTest, RebuiltIndexKeepsTheTagsAndVerifies)
{
    const std::vector<Case> cases = {
        {"seven sound tags of every kind", "multitag", [](auto&, auto&) {}, true},
        {"a leaf's key count zeroed", "keyed",
         [](auto&, auto& cdx) {
             const vessa::testing::TreePages tag = vessa::testing::tagPages(cdx, "KEY");
             // Takes the sixth page of the tag's last level and sets its count to 0, leaving the
             // rest of the page as it was. The at() throws if the fixture's tree has fewer pages
             // there.
             tables::putU16(vessa::testing::bytesAt(cdx, tag.levels.back().at(5) + cdx::kNodeCount),
                            0);
         },
         false},
        // The new index outgrows the old file.
        {"records doubled behind the index's back", "keyed",
         [](auto& dbf, auto&) {
             // The count is read before it is overwritten below, because the size of the copied
             // block depends on the old number.
             const uint32_t count = tables::getU32(vessa::testing::bytesAt(dbf, 4));
             const size_t headerLength = tables::getU16(vessa::testing::bytesAt(dbf, 8));
             const size_t recordLength = tables::getU16(vessa::testing::bytesAt(dbf, 10));
             tables::putU32(vessa::testing::bytesAt(dbf, 4), 2 * count);
             // The copies go right behind the last record, ahead of whatever ends the file. With a
             // 162-byte header and 3 records of 29 bytes, 87 bytes would be inserted at offset
             // 249.
             dbf.insert(headerLength + count * recordLength,
                        dbf.substr(headerLength, count * recordLength));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two cases use the same fixture, so the folder is emptied to keep files of one case out
        // of the next.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        const std::string dbf = copyFixture(c.fixture);
        const std::string cdxPath = path(std::string(c.fixture) + ".cdx");
        std::string dbfBytes = readFile(dbf), cdxBytes = readFile(cdxPath);
        c.damage(dbfBytes, cdxBytes);
        writeFile(dbf, dbfBytes);
        writeFile(cdxPath, cdxBytes);
        // Read after the damage, so the entries are those of the damaged index. The definitions
        // must still be readable here, as the first one names the tag to select.
        const std::vector<TagState> before = tagStates(dbf);

        {
            // The inner block ends this table's life before the verifier and tagStates open the
            // same files again.
            auto table = Table::open(dbf);
            ASSERT_TRUE(table.ok()) << table.status().message();
            ASSERT_TRUE(table.value()->selectTag(before.at(0).definition.name).isOk());
            ASSERT_TRUE(table.value()->reindex().isOk());
            // The chosen tag is chosen again, on the new tree.
            ASSERT_NE(TableInternals::selectedTag(*table.value()), nullptr);
            EXPECT_EQ(TableInternals::selectedTag(*table.value())->name(),
                      before.at(0).definition.name);
            ASSERT_TRUE(table.value()->close().isOk());
        }

        VerifyOptions withSeeks;
        withSeeks.seekEveryKey = true;
        const auto report = verifyTableIndex(dbf, withSeeks);
        // The outer result says that the verifier could run at all; the inner one says whether it
        // found problems.
        ASSERT_TRUE(report.ok()) << report.status().message();
        EXPECT_TRUE(report.value().ok()) << report.value().firstProblems(5);
        // With the table file; the pages the new index leaves over are on the
        // free list, or the verifier finds pages that belong to nothing.
        EXPECT_INDEX_OK(dbf);

        const std::vector<TagState> after = tagStates(dbf);
        // Tags are compared by position, so their order must survive too. Stopping on a size
        // mismatch keeps before[i] in range.
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            const TagDefinition& was = before[i].definition;
            const TagDefinition& is = after[i].definition;
            EXPECT_EQ(is.name, was.name);
            EXPECT_EQ(is.expression, was.expression) << was.name;
            EXPECT_EQ(is.filter, was.filter) << was.name;
            EXPECT_EQ(is.unique, was.unique) << was.name;
            EXPECT_EQ(is.descending, was.descending) << was.name;
            // For the damaged cases only the definitions can be compared; their entries are
            // covered by the verifier above.
            if (!c.entriesKept) continue;
            ASSERT_EQ(after[i].entries.size(), before[i].entries.size()) << was.name;
            for (size_t k = 0; k < after[i].entries.size(); ++k) {
                EXPECT_EQ(after[i].entries[k].key, before[i].entries[k].key)
                    << was.name << " entry " << k;
                // Comparing the record numbers as well pins the order of entries whose keys are
                // equal.
                EXPECT_EQ(after[i].entries[k].recno, before[i].entries[k].recno)
                    << was.name << " entry " << k;
            }
        }
    }
}

TEST_F(TableReindexTest, RefusedWithoutAnIndexOrForAReader)
{
    {
        auto table = Table::open(copyFixture("template"));
        ASSERT_TRUE(table.ok()) << table.status().message();
        EXPECT_TRUE(table.value()->reindex().isNotFound());
    }
    TableOptions readOnly;
    readOnly.readOnly = true;
    auto table = Table::open(copyFixture("keyed"), readOnly);
    ASSERT_TRUE(table.ok()) << table.status().message();
    // Only the refusal is checked here, not its code, unlike the missing index above, which must
    // answer with not found.
    EXPECT_FALSE(table.value()->reindex().isOk());
}

}  // namespace
