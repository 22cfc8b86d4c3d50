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
#include "testing/index_check.h"
#include "testing/index_test_support.h"

using namespace tables;
using namespace vessa::testing;
namespace fs = std::filesystem;

namespace {

const uint8_t* bytesOf(const std::string& record)
{
    return reinterpret_cast<const uint8_t*>(record.data());
}

// An index open for writing, with the journal its file belongs to.
struct OpenIndex {
    std::unique_ptr<Journal> journal;
    std::unique_ptr<CompoundIndex> index;

    Status commit()
    {
        TABLES_RETURN_IF_ERROR(index->flush());
        return journal->commit();
    }
};

OpenIndex openIndex(const std::string& path, const RecordLayout& layout)
{
    OpenIndex open;
    open.journal = std::make_unique<Journal>(path + ".journal", SyncMode::None);
    auto file = PagedFile::open(path, open.journal.get(), indexFileOptions());
    EXPECT_TRUE(file.ok()) << file.status().message();
    if (!file.ok()) return open;
    auto index = CompoundIndex::open(std::move(file).value(), layout);
    EXPECT_TRUE(index.ok()) << index.status().message();
    if (index.ok()) open.index = std::move(index).value();
    return open;
}

OpenIndex createIndex(const std::string& path, const RecordLayout& layout,
                      const std::vector<TagDefinition>& tags,
                      const std::vector<std::string>& records)
{
    OpenIndex open;
    open.journal = std::make_unique<Journal>(path + ".journal", SyncMode::None);
    auto file = PagedFile::open(path, open.journal.get(), indexFileOptions(), true);
    EXPECT_TRUE(file.ok()) << file.status().message();
    if (!file.ok()) return open;
    VectorRecords source(records);
    auto index = CompoundIndex::create(std::move(file).value(), layout, tags, source);
    EXPECT_TRUE(index.ok()) << index.status().message();
    if (index.ok()) open.index = std::move(index).value();
    return open;
}

std::vector<IndexEntry> walk(IndexTag& tag, bool backwards = false)
{
    std::vector<IndexEntry> out;
    auto entry = backwards ? tag.last() : tag.first();
    while (entry.ok() && entry.value() && out.size() < 10'000'000) {
        out.push_back(*entry.value());
        entry = backwards ? tag.previous(out.back()) : tag.next(out.back());
    }
    EXPECT_TRUE(entry.ok()) << entry.status().message();
    return out;
}

// Everything a tag must satisfy against its table's records: order, one entry
// per record that passes the filter (or per distinct key, lowest record, when
// unique), keys equal to the expression, backward walk, and seek of every key.
void verifyTag(IndexTag& tag, const std::vector<std::string>& records)
{
    SCOPED_TRACE("tag " + tag.name());
    std::map<std::string, std::vector<uint32_t>> expected;  // key -> records, ascending
    std::string key;
    for (uint32_t r = 1; r <= records.size(); ++r) {
        if (!tag.includes(bytesOf(records[r - 1]))) continue;
        tag.makeKey(bytesOf(records[r - 1]), key);
        expected[key].push_back(r);
    }
    std::vector<IndexEntry> want;
    for (const auto& [k, recnos] : expected) {
        for (uint32_t r : recnos) {
            want.push_back({k, r});
            if (tag.unique()) break;
        }
    }
    const std::vector<IndexEntry> got = walk(tag);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].key, want[i].key) << "entry " << i;
        ASSERT_EQ(got[i].recno, want[i].recno) << "entry " << i;
    }
    std::vector<IndexEntry> back = walk(tag, true);
    std::reverse(back.begin(), back.end());
    ASSERT_EQ(back.size(), got.size());
    for (size_t i = 0; i < back.size(); ++i)
        ASSERT_EQ(back[i].recno, got[i].recno) << "backward entry " << i;
    for (const auto& [k, recnos] : expected) {
        auto found = tag.seek(k);
        ASSERT_TRUE(found.ok()) << found.status().message();
        ASSERT_TRUE(found.value().has_value()) << "seek " << k;
        EXPECT_EQ(*found.value(), recnos.front());
    }
}

struct ExpectedTag {
    std::string name, key, filter;
    bool unique = false, descending = false;
    int keyLength = 0;
    char keyType = 'C';
    size_t keys = 0;
};

std::map<std::string, ExpectedTag> readTagList(const std::string& path)
{
    std::map<std::string, ExpectedTag> tags;
    std::istringstream in(readFile(path));
    const std::regex tagLine(
        R"re(tag (\w+): key="(.*)" for="(.*)" unique=(.) descending=(.) keylen=(\d+) keytype=(.))re");
    const std::regex checkLine(R"(check (\w+): keys=(\d+) )");
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, m, tagLine)) {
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
        auto file =
            PagedFile::open(fixture(std::string(base) + ".cdx"), nullptr, indexFileOptions(true));
        ASSERT_TRUE(file.ok()) << file.status().message();
        auto opened = CompoundIndex::open(std::move(file).value(), table.layout);
        ASSERT_TRUE(opened.ok()) << opened.status().message();
        CompoundIndex& index = *opened.value();
        ASSERT_EQ(index.tagCount(), expected.size());
        for (size_t i = 0; i < index.tagCount(); ++i) {
            IndexTag& tag = index.tag(i);
            ASSERT_EQ(expected.count(tag.name()), 1u) << tag.name();
            const ExpectedTag& want = expected.at(tag.name());
            EXPECT_EQ(tag.expression(), want.key);
            EXPECT_EQ(tag.filter(), want.filter);
            EXPECT_EQ(tag.unique(), want.unique);
            EXPECT_EQ(tag.descending(), want.descending);
            EXPECT_EQ(tag.keyLength(), want.keyLength);
            EXPECT_EQ(tag.keyType(), want.keyType);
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
    auto padded = tag->seek("USA96T 2100           ");
    ASSERT_TRUE(shortKey.ok() && longKey.ok() && padded.ok());
    ASSERT_TRUE(shortKey.value() && longKey.value());
    EXPECT_NE(*shortKey.value(), *longKey.value());
    EXPECT_EQ(padded.value(), shortKey.value());
    EXPECT_EQ(table.records[*longKey.value() - 1].substr(1, 13), "USA96T 21000 ");
    auto tooLong = tag->seek("USA96T 2100  X");
    auto absent = tag->seek("USA96T 2100 ");
    ASSERT_TRUE(tooLong.ok() && absent.ok());
    EXPECT_FALSE(tooLong.value().has_value());
    EXPECT_TRUE(absent.value().has_value());  // trailing blanks are padding
    auto missing = tag->seek("ZZZ");
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing.value().has_value());
}

void setField(std::string& record, const RecordLayout& layout, const std::string& name,
              const std::string& text)
{
    const FieldInfo* f = layout.find(name);
    ASSERT_NE(f, nullptr) << name;
    std::string value = text.substr(0, f->width);
    if (f->type == 'N') value = std::string(f->width - value.size(), ' ') + value;
    value.resize(f->width, ' ');
    record.replace(f->offset, f->width, value);
}

// What the table does when a record changes: every tag loses the old key and gets the new one.
Status applyChange(CompoundIndex& index, const std::vector<std::string>& records, uint32_t recno,
                   const std::string* before)
{
    const std::string& now = records[recno - 1];
    std::string oldKey, newKey, candidate;
    for (size_t i = 0; i < index.tagCount(); ++i) {
        IndexTag& tag = index.tag(i);
        const bool wasIn = before != nullptr && tag.includes(bytesOf(*before));
        const bool isIn = tag.includes(bytesOf(now));
        if (wasIn) tag.makeKey(bytesOf(*before), oldKey);
        if (isIn) tag.makeKey(bytesOf(now), newKey);
        if (wasIn && isIn && oldKey == newKey) continue;
        if (wasIn && !tag.unique()) TABLES_RETURN_IF_ERROR(tag.remove(oldKey, recno));
        if (wasIn && tag.unique()) {
            auto holder = tag.seek(oldKey);
            if (!holder.ok()) return holder.status();
            if (holder.value() == recno) {
                TABLES_RETURN_IF_ERROR(tag.remove(oldKey, recno));
                for (uint32_t r = 1; r <= records.size(); ++r) {
                    if (r == recno || !tag.includes(bytesOf(records[r - 1]))) continue;
                    tag.makeKey(bytesOf(records[r - 1]), candidate);
                    if (candidate == oldKey) {
                        TABLES_RETURN_IF_ERROR(tag.insert(candidate, r));
                        break;
                    }
                }
            }
        }
        if (isIn) TABLES_RETURN_IF_ERROR(tag.insert(newKey, recno));
    }
    return Status::ok();
}

TEST(CompoundIndexTest, KeepsEveryTagOfAForeignIndexRightThroughChangesAndAppends)
{
    TempDir dir;
    fs::copy_file(fixture("multitag.cdx"), dir.file("t.cdx"));
    TinyTable table = readDbf(fixture("multitag.dbf"));
    std::mt19937 gen(11);
    {
        OpenIndex open = openIndex(dir.file("t.cdx"), table.layout);
        ASSERT_TRUE(open.index);
        const char* countries[] = {"USA", "usa", "Can", "INT"};
        for (int step = 0; step < 600; ++step) {
            const bool append = gen() % 3 == 0;
            if (append) table.records.push_back(table.records[gen() % table.records.size()]);
            const uint32_t recno = append ? uint32_t(table.records.size())
                                          : 1 + gen() % uint32_t(table.records.size());
            const std::string before = table.records[recno - 1];
            std::string& rec = table.records[recno - 1];
            const std::string country = countries[gen() % 4];
            const int zone = int(gen() % 99), weight = int(gen() % 300);
            char key[32];
            std::snprintf(key, sizeof key, "%s96%c%2d%3d", country.c_str(), "TF"[gen() % 2], zone,
                          weight);
            setField(rec, table.layout, "COUNTRY", country);
            setField(rec, table.layout, "ZONE", std::to_string(zone));
            setField(rec, table.layout, "WEIGHT", gen() % 10 ? std::to_string(weight) : "");
            if (gen() % 4) setField(rec, table.layout, "KEY", key);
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
RecordLayout smallLayout(uint8_t nameWidth = 12)
{
    return RecordLayout({{"NAME", 'C', 1, nameWidth, 0},
                         {"AMT", 'N', 1u + nameWidth, 10, 2},
                         {"DT", 'D', 11u + nameWidth, 8, 0},
                         {"OK", 'L', 19u + nameWidth, 1, 0}},
                        20u + nameWidth);
}

std::string randomName(std::mt19937& gen, size_t width)
{
    std::string name(width, ' ');
    const size_t used = gen() % (width + 1);
    for (size_t i = 0; i < used; ++i) name[i] = "aAbB c\xE9"[gen() % 7];
    return name;
}

std::vector<std::string> randomRecords(std::mt19937& gen, size_t count, const RecordLayout& layout)
{
    std::vector<std::string> records;
    const uint8_t width = layout.fields()[0].width;
    for (size_t r = 0; r < count; ++r) {
        std::string rec(layout.recordLength(), ' ');
        if (gen() % 10 == 0) rec[0] = '*';
        setField(rec, layout, "NAME", randomName(gen, width));
        if (gen() % 8) {
            char amount[16];
            std::snprintf(amount, sizeof amount, "%.2f", (int(gen() % 20001) - 10000) / 100.0);
            setField(rec, layout, "AMT", amount);
        }
        if (gen() % 8) {
            char date[16];
            std::snprintf(date, sizeof date, "%04d%02d%02d", 1990 + int(gen() % 40),
                          1 + int(gen() % 12), 1 + int(gen() % 28));
            setField(rec, layout, "DT", date);
        }
        setField(rec, layout, "OK", gen() % 3 ? "T" : (gen() % 2 ? "F" : " "));
        records.push_back(rec);
    }
    return records;
}

const std::vector<TagDefinition> kSmallTags = {
    {"NAME", "NAME", "", false, false},
    {"amt", "AMT", "", false, true},
    {"Dt", "DT", "", false, false},
    {"OK", "OK", "", false, false},
    {"MIX", "UPPER(NAME)+DTOS(DT)", "AMT > 0 .AND. .NOT. DELETED()", false, false},
    {"UNAME", "NAME", "", true, false},
    {"SAMT", "STR(AMT,10,2)", "", false, false},
};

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
    ASSERT_EQ(ours.size(), theirs.size());
    // The directory leaf and the tag's header and root leaf match byte for byte.
    EXPECT_EQ(ours.substr(0x400), theirs.substr(0x400));
}

// Inserts and removes straight on one tag against a std::set, through a tiny
// node cache, down to an empty tree and up again, then checks the file.
void randomUpkeep(uint8_t nameWidth, unsigned seed)
{
    TempDir dir;
    const size_t savedBudget = cdx::NodeStore::defaultBudget();
    cdx::NodeStore::setDefaultBudget(64 * 1024);
    std::mt19937 gen(seed);
    const RecordLayout layout = smallLayout(nameWidth);
    std::vector<std::string> records(3000, std::string(layout.recordLength(), ' '));
    for (std::string& r : records) setField(r, layout, "OK", "F");
    std::set<std::pair<std::string, uint32_t>> model;
    {
        OpenIndex made =
            createIndex(dir.file("t.cdx"), layout, {{"K", "NAME", "OK", false, false}}, records);
        ASSERT_TRUE(made.index);
        IndexTag& tag = made.index->tag(0);
        auto check = [&] {
            const std::vector<IndexEntry> got = walk(tag);
            ASSERT_EQ(got.size(), model.size());
            size_t i = 0;
            for (const auto& [k, r] : model) {
                ASSERT_EQ(got[i].key, k);
                ASSERT_EQ(got[i].recno, r);
                ++i;
            }
        };
        const int phases[] = {85, 15, 3, 80};  // percent of steps that insert
        for (int insertShare : phases) {
            for (int step = 0; step < 6000; ++step) {
                const uint32_t recno = 1 + gen() % uint32_t(records.size());
                std::string& rec = records[recno - 1];
                const std::string oldKey = rec.substr(1, nameWidth);
                const bool present = rec.back() == 'T';
                const bool insert = int(gen() % 100) < insertShare;
                if (present && !insert) {
                    ASSERT_TRUE(tag.remove(oldKey, recno).isOk());
                    model.erase({oldKey, recno});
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
                if (step % 1500 == 0) check();
                if (step % 500 == 0 && !model.empty()) {
                    auto found = tag.seek(model.begin()->first);
                    ASSERT_TRUE(found.ok() && found.value());
                    EXPECT_EQ(*found.value(), model.begin()->second);
                }
            }
            check();
            EXPECT_TRUE(tag.remove(std::string(nameWidth, '~'), 1).isNotFound());
        }
        ASSERT_TRUE(made.commit().isOk());
    }
    cdx::NodeStore::setDefaultBudget(savedBudget);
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
        cdx::NodeStore::setDefaultBudget(savedBudget);
        ASSERT_TRUE(made.index);
        IndexTag& tag = made.index->tag(0);
        std::vector<std::string> pool;
        for (int i = 0; i < 60; ++i) pool.push_back(randomName(gen, 12));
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
            if (held.empty() || gen() % 100 < 60) {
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
                ASSERT_TRUE(tag.remove(key, *at).isOk());
                held.erase(at);
            }
            expectSeek(key);
            expectSeek(pool[gen() % pool.size()]);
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
        EXPECT_EQ(open.index->tagCount(), kSmallTags.size());
        ASSERT_TRUE(open.commit().isOk());
    }
    const std::string after = readFile(dir.file("t.cdx"));
    ASSERT_GT(after.size(), before.size());
    // Only the tag directory's root page may change; the first tag's pages stay as they were.
    EXPECT_EQ(after.substr(0, 0x400), before.substr(0, 0x400));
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
    Journal journal(dir.file("t.cdx.journal"), SyncMode::None);
    auto file = PagedFile::open(dir.file("t.cdx"), &journal, indexFileOptions());
    ASSERT_TRUE(file.ok());
    auto opened = CompoundIndex::open(std::move(file).value(), other);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(
        opened.status().message(),
        "tag BYAMT: cannot evaluate expression 'STR(AMT,10,2)': unknown field 'AMT' at position 8");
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
    EXPECT_NE(made.status().message().find("tag X: cannot evaluate expression 'SOUNDEX(NAME)'"),
              std::string::npos);
}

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
