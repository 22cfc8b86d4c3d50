// SPDX-License-Identifier: MIT
// A compound index changed at random, record by record and tag by tag, held
// against a model of what it must hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "cdx/cdx_node_store.h"
#include "cdx/compound_index.h"
#include "storage/journal.h"
#include "testing/compound_index_fixture.h"
#include "testing/index_check.h"
#include "testing/index_test_support.h"

using namespace tables;
using namespace vessa::testing;
namespace fs = std::filesystem;

namespace {

// Puts one filtered tag through 4 phases of 6000 random steps and keeps a std::set of (key, recno)
// pairs in step with it. The OK field of a record says whether the record is in the tag, so the
// records written out at the end call for the same entries as the model. The width sets the key
// length, and the fixed seed lets a failing run be repeated.
void randomUpkeep(uint8_t nameWidth, unsigned seed)
{
    TempDir dir;
    // The default is static and so shared by the whole process; the old value is kept here and put
    // back once the index is closed.
    const size_t savedBudget = cdx::NodeStore::defaultBudget();
    cdx::NodeStore::setDefaultBudget(64 * 1024);
    std::mt19937 gen(seed);
    const RecordLayout layout = smallLayout(nameWidth);
    std::vector<std::string> records(3000, std::string(layout.recordLength(), ' '));
    // With OK false everywhere the filter lets no record in, so the tag built from these 3000
    // records starts out as empty as the model.
    for (std::string& r : records) setField(r, layout, "OK", "F");
    // Pairs sort by key bytes and then by record number, which is the order a walk of the tag must
    // give.
    std::set<std::pair<std::string, uint32_t>> model;
    {
        OpenIndex made =
            createIndex(dir.file("t.cdx"), layout, {{"K", "NAME", "OK", false, false}}, records);
        ASSERT_TRUE(made.index);
        IndexTag& tag = made.index->tag(0);
        auto check = [&] {
            const std::vector<IndexEntry> got = walk(tag);
            // The sizes are compared first so that got[i] stays in range below.
            ASSERT_EQ(got.size(), model.size());
            size_t i = 0;
            for (const auto& [k, r] : model) {
                ASSERT_EQ(got[i].key, k);
                ASSERT_EQ(got[i].recno, r);
                ++i;
            }
        };
        // Each share pulls the number of entries towards that part of the 3000 records: 85 towards
        // 2550, 15 back towards 450, 3 towards 90, and 80 up again towards 2400. The tree grows,
        // shrinks to almost nothing and grows once more.
        const int phases[] = {85, 15, 3, 80};  // percent of steps that insert
        for (int insertShare : phases) {
            for (int step = 0; step < 6000; ++step) {
                const uint32_t recno = 1 + gen() % uint32_t(records.size());
                std::string& rec = records[recno - 1];
                // Byte 0 is the deletion flag, so NAME starts at offset 1. For a record in the tag
                // this is the key its entry was stored under, which remove needs.
                const std::string oldKey = rec.substr(1, nameWidth);
                // OK is the last byte of the record, so back() tells whether the tag holds it. A
                // step that would insert a present record or remove an absent one changes nothing.
                const bool present = rec.back() == 'T';
                const bool insert = int(gen() % 100) < insertShare;
                if (present && !insert) {
                    ASSERT_TRUE(tag.remove(oldKey, recno).isOk());
                    model.erase({oldKey, recno});
                    // Only OK changes. The old NAME stays in the record, and the filter keeps it
                    // out of the tag until a later insert overwrites it.
                    setField(rec, layout, "OK", "F");
                } else if (!present && insert) {
                    const std::string key = randomName(gen, nameWidth);
                    // Most inserts follow a lookup of their own key, as a conversion's
                    // do; some follow a lookup of another key, some none.
                    const unsigned lookup = gen() % 4;
                    if (lookup != 0) {
                        ASSERT_TRUE(tag.seek(lookup == 1 ? randomName(gen, nameWidth) : key).ok());
                    }
                    setField(rec, layout, "NAME", key);
                    setField(rec, layout, "OK", "T");
                    ASSERT_TRUE(tag.insert(key, recno).isOk());
                    model.insert({key, recno});
                }
                // A full walk is made at steps 0, 1500, 3000 and 4500 only; the check after the
                // loop covers the end of the phase.
                if (step % 1500 == 0) check();
                if (step % 500 == 0 && !model.empty()) {
                    // The first pair of the model is the lowest key with its lowest record, and
                    // that is the record a seek must answer when several share the key.
                    auto found = tag.seek(model.begin()->first);
                    ASSERT_TRUE(found.ok() && found.value());
                    EXPECT_EQ(*found.value(), model.begin()->second);
                }
            }
            check();
            // Removing an entry the tag does not hold must be reported as not found, not passed
            // over as a success.
            EXPECT_TRUE(tag.remove(std::string(nameWidth, '~'), 1).isNotFound());
        }
        ASSERT_TRUE(made.commit().isOk());
    }
    cdx::NodeStore::setDefaultBudget(savedBudget);
    // From here the model is no longer used: the validator and verifyTag judge the committed file
    // by the records.
    writeDbf(dir.file("t.dbf"), layout, records);
    EXPECT_INDEX_OK(dir.file("t.dbf"));
    OpenIndex reopened = openIndex(dir.file("t.cdx"), layout);
    ASSERT_TRUE(reopened.index);
    verifyTag(reopened.index->tag(0), records);
}

TEST(CompoundIndexTest, RandomInsertsAndRemovesMatchAModelWithShortKeys)
{
    randomUpkeep(13, 1);
}
// Keys of 200 bytes in place of 13 change how many entries a node can take, and with it where
// nodes split and empty.
TEST(CompoundIndexTest, RandomInsertsAndRemovesMatchAModelWithLongKeys)
{
    randomUpkeep(200, 2);
}

// Seeks repeat the same few keys between inserts and removes that split,
// empty and free nodes (and, with a small node budget, evict them): every
// answer must be the tree's as it stands, for plain, unique and descending tags.
TEST(CompoundIndexTest, RepeatedSeeksFollowEveryChangeOfTheTag)
{
    struct Case {
        const char* name;
        bool unique, descending;
        size_t budget;  // bytes of decoded nodes, 0 for the default
    };
    const Case cases[] = {{"plain", false, false, 0},
                          {"unique", true, false, 0},
                          {"descending", false, true, 0},
                          {"small budget", false, false, 16 * 1024},
                          {"unique, descending, small budget", true, true, 16 * 1024}};
    const size_t savedBudget = cdx::NodeStore::defaultBudget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.budget != 0) cdx::NodeStore::setDefaultBudget(c.budget);
        TempDir dir;
        std::mt19937 gen(7);
        const RecordLayout layout = smallLayout();
        OpenIndex made =
            createIndex(dir.file("t.cdx"), layout, {{"K", "NAME", "", c.unique, c.descending}}, {});
        // The default goes back before any ASSERT can leave the test, so a small budget has to
        // take hold while createIndex runs.
        cdx::NodeStore::setDefaultBudget(savedBudget);
        ASSERT_TRUE(made.index);
        IndexTag& tag = made.index->tag(0);
        // Sixty keys over 4000 steps come up about 67 times each, so seeks keep returning to keys
        // whose entries have changed.
        std::vector<std::string> pool;
        for (int i = 0; i < 60; ++i) pool.push_back(randomName(gen, 12));
        // An empty set counts as no entry, because model[key] below creates the set before
        // anything is inserted.
        std::map<std::string, std::set<uint32_t>> model;  // what the tag holds
        auto expectSeek = [&](const std::string& key) {
            auto found = tag.seek(key);
            ASSERT_TRUE(found.ok()) << found.status().message();
            const auto held = model.find(key);
            if (held == model.end() || held->second.empty()) {
                EXPECT_FALSE(found.value().has_value()) << "'" << key << "'";
            } else {
                ASSERT_TRUE(found.value().has_value()) << "'" << key << "'";
                EXPECT_EQ(*found.value(), *held->second.begin()) << "'" << key << "'";
            }
        };
        for (int step = 0; step < 4000; ++step) {
            const std::string& key = pool[gen() % pool.size()];
            std::set<uint32_t>& held = model[key];
            expectSeek(key);  // remembered before the change
            // A key without records can only take an insert. Otherwise 60 of 100 steps insert, so
            // the tag grows while entries still leave it.
            if (held.empty() || gen() % 100 < 60) {
                // The record numbers are made up, as no table stands behind this tag. One may be
                // drawn twice for the same key: the set then stays as it is, and the tag must not
                // gain a second entry either, or the final count would differ.
                const uint32_t recno = 1 + gen() % 5000;
                ASSERT_TRUE(tag.insert(key, recno).isOk());
                if (!c.unique) {
                    held.insert(recno);
                } else if (held.empty() || recno < *held.begin()) {
                    held = {recno};  // a unique tag keeps the lowest record of a key
                }
            } else {
                auto at = held.begin();
                std::advance(at, gen() % held.size());
                // In a unique tag the set has one record at most, so this leaves the key with no
                // entry; higher records passed over earlier do not come back.
                ASSERT_TRUE(tag.remove(key, *at).isOk());
                held.erase(at);
            }
            // An answer remembered from the seek before the change would show up here.
            expectSeek(key);
            expectSeek(pool[gen() % pool.size()]);
            // A failed ASSERT inside expectSeek leaves only the lambda, so the loop has to look
            // for failures itself to stop at the first bad step.
            if (::testing::Test::HasFailure()) return;
        }
        const std::vector<IndexEntry> entries = walk(tag);
        size_t count = 0;
        for (const auto& [k, recnos] : model) count += recnos.size();
        EXPECT_EQ(entries.size(), count);
    }
}

TEST(CompoundIndexTest, UniqueTagKeepsTheLowestRecordOfEachKey)
{
    TempDir dir;
    const RecordLayout layout = smallLayout();
    OpenIndex made = createIndex(dir.file("t.cdx"), layout, {{"U", "NAME", "", true, false}}, {});
    ASSERT_TRUE(made.index);
    IndexTag& tag = made.index->tag(0);
    const std::string key = "same        ";
    // 5 goes in, 9 is passed over, 2 takes the place of 5 and 7 is passed over, which leaves one
    // entry.
    for (uint32_t r : {5u, 9u, 2u, 7u}) ASSERT_TRUE(tag.insert(key, r).isOk());
    const std::vector<IndexEntry> got = walk(tag);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].recno, 2u);
}

TEST(CompoundIndexTest, AddingMissingTagsLeavesTheOthersUntouched)
{
    TempDir dir;
    std::mt19937 gen(3);
    const RecordLayout layout = smallLayout();
    const std::vector<std::string> records = randomRecords(gen, 2000, layout);
    {
        OpenIndex made = createIndex(dir.file("t.cdx"), layout, {kSmallTags[0]}, records);
        ASSERT_TRUE(made.index);
        ASSERT_TRUE(made.commit().isOk());
    }
    const std::string before = readFile(dir.file("t.cdx"));
    {
        OpenIndex open = openIndex(dir.file("t.cdx"), layout);
        ASSERT_TRUE(open.index);
        VectorRecords source(records);
        std::vector<TagDefinition> wanted = kSmallTags;
        wanted[0].name = "name";  // already there, in another case
        ASSERT_TRUE(open.index->addMissingTags(wanted, source).isOk());
        // The count equals the length of the wanted list, so "name" was matched to the tag already
        // there and not added a second time.
        EXPECT_EQ(open.index->tagCount(), kSmallTags.size());
        ASSERT_TRUE(open.commit().isOk());
    }
    const std::string after = readFile(dir.file("t.cdx"));
    ASSERT_GT(after.size(), before.size());
    // Only the tag directory's root page may change; the first tag's pages stay as they were.
    EXPECT_EQ(after.substr(0, 0x400), before.substr(0, 0x400));
    // The 512 bytes from 0x400 to 0x5FF, the directory's root page, are left out. From 0x600 to
    // the old end nothing may differ, so the new tags' pages must lie beyond it.
    EXPECT_EQ(after.substr(0x600, before.size() - 0x600), before.substr(0x600));
    writeDbf(dir.file("t.dbf"), layout, records);
    EXPECT_INDEX_OK(dir.file("t.dbf"));
    OpenIndex reopened = openIndex(dir.file("t.cdx"), layout);
    ASSERT_TRUE(reopened.index);
    for (size_t i = 0; i < reopened.index->tagCount(); ++i)
        verifyTag(reopened.index->tag(i), records);
}

TEST(CompoundIndexTest, ManyTagsGrowTheTagDirectoryIntoATree)
{
    TempDir dir;
    std::mt19937 gen(9);
    const RecordLayout layout = smallLayout();
    const std::vector<std::string> records = randomRecords(gen, 50, layout);
    std::vector<TagDefinition> tags;
    // Odd numbers index NAME and even ones AMT, so T77, looked up below in lower case, is a NAME
    // tag.
    for (int i = 0; i < 90; ++i)
        tags.push_back({"T" + std::to_string(i), i % 2 ? "NAME" : "AMT", "", false, false});
    {
        OpenIndex made = createIndex(dir.file("t.cdx"), layout, tags, records);
        ASSERT_TRUE(made.index);
        ASSERT_TRUE(made.commit().isOk());
    }
    writeDbf(dir.file("t.dbf"), layout, records);
    EXPECT_INDEX_OK(dir.file("t.dbf"));
    OpenIndex reopened = openIndex(dir.file("t.cdx"), layout);
    ASSERT_TRUE(reopened.index);
    EXPECT_EQ(reopened.index->tagCount(), 90u);
    ASSERT_NE(reopened.index->findTag("t77"), nullptr);
    verifyTag(*reopened.index->findTag("t77"), records);
}

TEST(CompoundIndexTest, RefusesATagItCannotEvaluateAndWritesNothing)
{
    TempDir dir;
    const RecordLayout layout = smallLayout();
    {
        OpenIndex made = createIndex(
            dir.file("t.cdx"), layout,
            {{"GOOD", "NAME", "", false, false}, {"BYAMT", "STR(AMT,10,2)", "OK", false, false}},
            {});
        ASSERT_TRUE(made.index);
        ASSERT_TRUE(made.commit().isOk());
    }
    const std::string before = readFile(dir.file("t.cdx"));
    // The same file seen through a table whose AMT field is gone.
    const RecordLayout other({{"NAME", 'C', 1, 12, 0}, {"OK", 'L', 13, 1, 0}}, 14);
    // The journal is declared before the file that is given its address, so it is destroyed after
    // it.
    Journal journal(dir.file("t.cdx.journal"), SyncMode::None);
    auto file = PagedFile::open(dir.file("t.cdx"), &journal, indexFileOptions());
    ASSERT_TRUE(file.ok());
    auto opened = CompoundIndex::open(std::move(file).value(), other);
    ASSERT_FALSE(opened.ok());
    // Counted from 1, position 8 is the comma just after AMT: the S of STR is 1 and the A is 5.
    EXPECT_EQ(
        opened.status().message(),
        "tag BYAMT: cannot evaluate expression 'STR(AMT,10,2)': unknown field 'AMT' at position 8");
    // A refused open must leave the bytes of the index as they were and no journal file behind.
    EXPECT_EQ(readFile(dir.file("t.cdx")), before);
    EXPECT_FALSE(fs::exists(dir.file("t.cdx.journal")));
    // Creating such a tag is refused before a byte is written, too.
    Journal journal2(dir.file("n.cdx.journal"), SyncMode::None);
    auto fresh = PagedFile::open(dir.file("n.cdx"), &journal2, indexFileOptions(), true);
    ASSERT_TRUE(fresh.ok());
    std::vector<std::string> none;
    VectorRecords source(none);
    auto made = CompoundIndex::create(std::move(fresh).value(), other,
                                      {{"X", "SOUNDEX(NAME)", "", false, false}}, source);
    ASSERT_FALSE(made.ok());
    // Only the start of the message is compared; the reason that follows the expression is left
    // open.
    EXPECT_NE(made.status().message().find("tag X: cannot evaluate expression 'SOUNDEX(NAME)'"),
              std::string::npos);
}

}  // namespace
