// SPDX-License-Identifier: MIT
#include "cdx/compound_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "cdx/cdx_node_store.h"
#include "storage/journal.h"
#include "testing/compound_index_fixture.h"
#include "testing/index_check.h"
#include "testing/index_test_support.h"

using namespace tables;
using namespace vessa::testing;
namespace fs = std::filesystem;

namespace {

// What a fixture's text listing says of one tag. The key count comes from a different line of the
// listing than the other members, so an entry is filled in two steps.
struct ExpectedTag {
    std::string name, key, filter;
    bool unique = false, descending = false;
    int keyLength = 0;
    char keyType = 'C';
    size_t keys = 0;
};

// Reads the listing line by line and merges its two kinds of line by tag name. Because tags[...]
// creates a missing entry, the "tag" and "check" lines may come in either order, and lines
// matching neither pattern are skipped.
std::map<std::string, ExpectedTag> readTagList(const std::string& path)
{
    std::map<std::string, ExpectedTag> tags;
    std::istringstream in(readFile(path));
    // The raw string needs its own delimiter "re", since the pattern holds a parenthesis followed
    // by a quote, which would end a plain raw string early.
    const std::regex tagLine(
        R"re(tag (\w+): key="(.*)" for="(.*)" unique=(.) descending=(.) keylen=(\d+) keytype=(.))re");
    const std::regex checkLine(R"(check (\w+): keys=(\d+) )");
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, m, tagLine)) {
            // The groups in m point into line, so they are copied out before the next getline
            // overwrites it.
            ExpectedTag& t = tags[m[1]];
            t.name = m[1];
            t.key = m[2];
            t.filter = m[3];
            t.unique = m[4] == "T";
            t.descending = m[5] == "T";
            t.keyLength = std::stoi(m[6]);
            t.keyType = m[7].str()[0];
        } else if (std::regex_search(line, m, checkLine)) {
            tags[m[1]].keys = std::stoul(m[2]);
        }
    }
    return tags;
}

TEST(CompoundIndexTest, ReadsEveryFixtureIndexAsItsEngineReported)
{
    for (const char* base : {"empty", "keyed", "multitag"}) {
        SCOPED_TRACE(base);
        const TinyTable table = readDbf(fixture(std::string(base) + ".dbf"));
        const auto expected = readTagList(fixture(std::string(base) + ".tags.txt"));
        // Nothing is written to the fixtures, so no journal is passed.
        auto file =
            PagedFile::open(fixture(std::string(base) + ".cdx"), nullptr, indexFileOptions(true));
        ASSERT_TRUE(file.ok()) << file.status().message();
        auto opened = CompoundIndex::open(std::move(file).value(), table.layout);
        ASSERT_TRUE(opened.ok()) << opened.status().message();
        CompoundIndex& index = *opened.value();
        // Equal counts, together with the lookup of each name below, show that the index has no
        // tag the listing lacks and misses none.
        ASSERT_EQ(index.tagCount(), expected.size());
        for (size_t i = 0; i < index.tagCount(); ++i) {
            IndexTag& tag = index.tag(i);
            // Checked before at(), which would throw on an unknown name and hide which tag it was.
            ASSERT_EQ(expected.count(tag.name()), 1u) << tag.name();
            const ExpectedTag& want = expected.at(tag.name());
            EXPECT_EQ(tag.expression(), want.key);
            EXPECT_EQ(tag.filter(), want.filter);
            EXPECT_EQ(tag.unique(), want.unique);
            EXPECT_EQ(tag.descending(), want.descending);
            EXPECT_EQ(tag.keyLength(), want.keyLength);
            EXPECT_EQ(tag.keyType(), want.keyType);
            // The walk is held against the count in the listing, and verifyTag then holds the tag
            // against the table's records, so the two checks do not lean on each other.
            EXPECT_EQ(walk(tag).size(), want.keys);
            verifyTag(tag, table.records);
        }
    }
}

TEST(CompoundIndexTest, FindsTagsAndSeeksPaddedKeysWithoutRegardToCase)
{
    const TinyTable table = readDbf(fixture("keyed.dbf"));
    auto file = PagedFile::open(fixture("keyed.cdx"), nullptr, indexFileOptions(true));
    ASSERT_TRUE(file.ok());
    auto opened = CompoundIndex::open(std::move(file).value(), table.layout);
    ASSERT_TRUE(opened.ok());
    IndexTag* tag = opened.value()->findTag("key");
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(opened.value()->findTag("nosuch"), nullptr);
    // USA96T 2100 is a prefix of USA96T 21000: the padded seek must not confuse them.
    auto shortKey = tag->seek("USA96T 2100");
    auto longKey = tag->seek("USA96T 21000");
    // More blanks than the key has room for are still only padding, so this must find the same
    // record as the bare 11 characters.
    auto padded = tag->seek("USA96T 2100           ");
    ASSERT_TRUE(shortKey.ok() && longKey.ok() && padded.ok());
    ASSERT_TRUE(shortKey.value() && longKey.value());
    EXPECT_NE(*shortKey.value(), *longKey.value());
    EXPECT_EQ(padded.value(), shortKey.value());
    // Record numbers start at 1 and the vector at 0; offset 1 skips the deletion flag.
    EXPECT_EQ(table.records[*longKey.value() - 1].substr(1, 13), "USA96T 21000 ");
    // KEY takes 13 bytes and this text has 14: 11 characters, two blanks and the X. Cutting it to
    // 13 would leave the padded form of "USA96T 2100" and find a record, so a seek must treat what
    // lies beyond the key length as a mismatch.
    auto tooLong = tag->seek("USA96T 2100  X");
    auto absent = tag->seek("USA96T 2100 ");
    ASSERT_TRUE(tooLong.ok() && absent.ok());
    EXPECT_FALSE(tooLong.value().has_value());
    EXPECT_TRUE(absent.value().has_value());  // trailing blanks are padding
    auto missing = tag->seek("ZZZ");
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing.value().has_value());
}

// Brings every tag in line with one changed record. The records must already hold the new
// contents, and before is the old contents, or null for an appended record. The first failing step
// returns its status and leaves the later tags as they were.
Status applyChange(CompoundIndex& index, const std::vector<std::string>& records, uint32_t recno,
                   const std::string* before)
{
    const std::string& now = records[recno - 1];
    std::string oldKey, newKey, candidate;
    for (size_t i = 0; i < index.tagCount(); ++i) {
        IndexTag& tag = index.tag(i);
        const bool wasIn = before != nullptr && tag.includes(bytesOf(*before));
        const bool isIn = tag.includes(bytesOf(now));
        // Both strings are reused from tag to tag and filled only when the record is covered, so
        // they may be compared only when wasIn and isIn are both true.
        if (wasIn) tag.makeKey(bytesOf(*before), oldKey);
        if (isIn) tag.makeKey(bytesOf(now), newKey);
        // Same key and same record number means the entry is already right.
        if (wasIn && isIn && oldKey == newKey) continue;
        if (wasIn && !tag.unique()) TABLES_RETURN_IF_ERROR(tag.remove(oldKey, recno));
        if (wasIn && tag.unique()) {
            // A unique tag holds one record per key, which may be another one than this; then
            // there is nothing to remove.
            auto holder = tag.seek(oldKey);
            if (!holder.ok()) return holder.status();
            if (holder.value() == recno) {
                TABLES_RETURN_IF_ERROR(tag.remove(oldKey, recno));
                // Once the holder is gone, the lowest other record with the key must take its
                // place, so the scan goes upwards and stops at the first match. If records 3 and 8
                // share key A and 3 changes to B, A/3 is removed, the scan inserts A/8, and B/3
                // goes in last.
                for (uint32_t r = 1; r <= records.size(); ++r) {
                    // The changed record is skipped here because its new key is dealt with after
                    // the scan.
                    if (r == recno || !tag.includes(bytesOf(records[r - 1]))) continue;
                    tag.makeKey(bytesOf(records[r - 1]), candidate);
                    if (candidate == oldKey) {
                        TABLES_RETURN_IF_ERROR(tag.insert(candidate, r));
                        break;
                    }
                }
            }
        }
        // For a unique tag this needs no seek first, as insert itself keeps the lowest record of a
        // key.
        if (isIn) TABLES_RETURN_IF_ERROR(tag.insert(newKey, recno));
    }
    return Status::ok();
}

TEST(CompoundIndexTest, KeepsEveryTagOfAForeignIndexRightThroughChangesAndAppends)
{
    TempDir dir;
    // The test changes a copy, so the fixture stays as it is for other tests.
    fs::copy_file(fixture("multitag.cdx"), dir.file("t.cdx"));
    TinyTable table = readDbf(fixture("multitag.dbf"));
    std::mt19937 gen(11);
    {
        OpenIndex open = openIndex(dir.file("t.cdx"), table.layout);
        ASSERT_TRUE(open.index);
        const char* countries[] = {"USA", "usa", "Can", "INT"};
        for (int step = 0; step < 600; ++step) {
            const bool append = gen() % 3 == 0;
            // An append starts as a copy of a random record. It comes before the reference rec is
            // taken, as push_back may move the whole vector.
            if (append) table.records.push_back(table.records[gen() % table.records.size()]);
            const uint32_t recno = append ? uint32_t(table.records.size())
                                          : 1 + gen() % uint32_t(table.records.size());
            // A copy, not a reference: rec is changed in place below, and applyChange needs the
            // old bytes to work out the old keys.
            const std::string before = table.records[recno - 1];
            std::string& rec = table.records[recno - 1];
            const std::string country = countries[gen() % 4];
            const int zone = int(gen() % 99), weight = int(gen() % 300);
            char key[32];
            // Zone and weight are padded to two and three places, so the key is 11 characters
            // long: USA, T, 7 and 45 give "USA96T 7 45".
            std::snprintf(key, sizeof key, "%s96%c%2d%3d", country.c_str(), "TF"[gen() % 2], zone,
                          weight);
            setField(rec, table.layout, "COUNTRY", country);
            setField(rec, table.layout, "ZONE", std::to_string(zone));
            // About one record in ten gets a blank WEIGHT, so keys made from an empty number occur
            // too.
            setField(rec, table.layout, "WEIGHT", gen() % 10 ? std::to_string(weight) : "");
            // One time in four KEY stays as it was, which leaves a tag on that field alone with
            // nothing to do.
            if (gen() % 4) setField(rec, table.layout, "KEY", key);
            // Flips the deletion flag in byte 0, which can move a record in or out of a tag whose
            // filter asks for it although no field has changed.
            if (gen() % 20 == 0) rec[0] = rec[0] == '*' ? ' ' : '*';
            ASSERT_TRUE(
                applyChange(*open.index, table.records, recno, append ? nullptr : &before).isOk());
        }
        ASSERT_TRUE(open.commit().isOk());
    }
    writeDbf(dir.file("t.dbf"), table.layout, table.records);
    EXPECT_INDEX_OK(dir.file("t.dbf"));
    OpenIndex reopened = openIndex(dir.file("t.cdx"), table.layout);
    ASSERT_TRUE(reopened.index);
    ASSERT_EQ(reopened.index->tagCount(), 7u);
    for (size_t i = 0; i < reopened.index->tagCount(); ++i)
        verifyTag(reopened.index->tag(i), table.records);
}

// NAME C(12), AMT N(10,2), DT D, OK L.
TEST(CompoundIndexTest, CreatedIndexesPassTheValidatorAndReopen)
{
    TempDir dir;
    std::mt19937 gen(5);
    const RecordLayout layout = smallLayout();
    const std::vector<std::string> records = randomRecords(gen, 5000, layout);
    {
        OpenIndex made = createIndex(dir.file("t.cdx"), layout, kSmallTags, records);
        ASSERT_TRUE(made.index);
        ASSERT_EQ(made.index->tagCount(), kSmallTags.size());
        // Checked once on the index still open and again after reopening, which tells a fault in
        // building from one in writing or reading back.
        for (size_t i = 0; i < made.index->tagCount(); ++i) verifyTag(made.index->tag(i), records);
        ASSERT_TRUE(made.commit().isOk());
    }
    writeDbf(dir.file("t.dbf"), layout, records);
    EXPECT_INDEX_OK(dir.file("t.dbf"));
    OpenIndex reopened = openIndex(dir.file("t.cdx"), layout);
    ASSERT_TRUE(reopened.index);
    IndexTag* amt = reopened.index->findTag("AMT");
    ASSERT_NE(amt, nullptr);
    EXPECT_TRUE(amt->descending());
    // The filter must come back from the file word for word, found by a name in another case.
    EXPECT_EQ(reopened.index->findTag("mix")->filter(), "AMT > 0 .AND. .NOT. DELETED()");
    for (size_t i = 0; i < reopened.index->tagCount(); ++i)
        verifyTag(reopened.index->tag(i), records);
}

TEST(CompoundIndexTest, EmptyTableGetsTheOneLeafLayoutOfTheOtherEngine)
{
    TempDir dir;
    const TinyTable table = readDbf(fixture("empty.dbf"));
    {
        OpenIndex made =
            createIndex(dir.file("t.cdx"), table.layout, {{"key", "KEY", "", false, false}}, {});
        ASSERT_TRUE(made.index);
        ASSERT_TRUE(made.commit().isOk());
    }
    const std::string ours = readFile(dir.file("t.cdx"));
    const std::string theirs = readFile(fixture("empty.cdx"));
    // The first 0x400 bytes are left out of the comparison below, so only their length is checked,
    // as part of the file size.
    ASSERT_EQ(ours.size(), theirs.size());
    // The directory leaf and the tag's header and root leaf match byte for byte.
    EXPECT_EQ(ours.substr(0x400), theirs.substr(0x400));
}

// Inserts and removes straight on one tag against a std::set, through a tiny
// node cache, down to an empty tree and up again, then checks the file.
}  // namespace
