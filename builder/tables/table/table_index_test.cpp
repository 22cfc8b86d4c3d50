// SPDX-License-Identifier: MIT
// The table with its compound index: walking and seeking every tag of the
// sample tables, keeping every tag right while records are appended and
// changed, and building indexes the outside validator accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <regex>
#include <set>

#include "cdx/compound_index.h"
#include "table/table_internals.h"
#include "tables/table.h"
#include "tables/xbase.h"
#include "testing/table_test_support.h"

using namespace tables;
using namespace vessa::testing;

namespace {

// The key counts the other engine reported per tag, from NAME.tags.txt.
std::map<std::string, size_t> expectedKeyCounts(const std::string& base)
{
    // Stays empty when the list file can't be opened, since getline then fails at once; the
    // caller's comparison with the tag count is what brings that to light.
    std::map<std::string, size_t> counts;
    std::ifstream in(fixture(base + ".tags.txt"));
    // The blank after the digits is part of the pattern. A line starting "check KD: keys=390 "
    // gives counts["KD"] = 390, and lines of another shape are passed over.
    const std::regex check("^check (\\w+): keys=(\\d+) ");
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, m, check)) counts[m[1]] = std::stoul(m[2]);
    }
    return counts;
}

// The helpers work on the tag the table has selected at that moment, so a test calls selectTag()
// before walk() or seekEveryRecord(); both dereference the selected tag without a check. Keys are
// computed afresh from the record buffer rather than read out of the index, which lets a
// disagreement between index and records show up as a failure.
class TableIndexTest : public TempFolderTest {
protected:
    // A failed open is recorded without ending the test, and null is returned. Callers therefore
    // assert the pointer before using it.
    std::unique_ptr<Table> openTable(const std::string& p)
    {
        TableOptions options;
        options.syncMode = SyncMode::None;
        auto table = Table::open(p, options);
        EXPECT_TRUE(table.ok()) << table.status().message();
        return table.ok() ? std::move(table).value() : nullptr;
    }

    // Builds the key from the table's current record, so the result changes as soon as the table
    // moves. Callers that seek afterwards must take the key first.
    std::string keyOf(IndexTag& tag, const Table& table)
    {
        std::string key;
        tag.makeKey(reinterpret_cast<const uint8_t*>(table.record().data()), key);
        return key;
    }

    // Walks the chosen tag in reading order and checks the order; the records visited.
    std::vector<uint32_t> walk(Table& table)
    {
        // Uses EXPECT rather than ASSERT because the ASSERT macros return without a value and so
        // fit only void functions.
        IndexTag& tag = *TableInternals::selectedTag(table);
        std::vector<uint32_t> visited;
        std::string previous;
        // An error ends this loop just as the end of the tag does. That is why callers compare the
        // number of records returned with the number they expect.
        for (Result<bool> at = table.top(); at.ok() && at.value(); at = table.skip(1)) {
            const std::string key = keyOf(tag, table);
            if (!visited.empty()) {
                // Equal neighbours are allowed in both directions, since a tag that is not unique
                // may hold a key several times.
                const bool inOrder = tag.descending() ? previous >= key : previous <= key;
                EXPECT_TRUE(inOrder) << tag.name() << " at record " << table.recno();
            }
            // A record that fails the tag's FOR condition must not have an entry in it.
            EXPECT_TRUE(tag.includes(reinterpret_cast<const uint8_t*>(table.record().data())));
            previous = key;
            visited.push_back(table.recno());
            // The bound grows with the table: with 3002 records the walk is cut off after 30031
            // entries, and with none after 11. The overlong result then fails the caller's count.
            if (visited.size() > 10 * table.recordCount() + 10) break;  // a loop
        }
        return visited;
    }

    // Every record that belongs to the chosen tag is found by seeking its own key.
    void seekEveryRecord(Table& table)
    {
        // An ASSERT that fails in here leaves this helper but not the test that called it.
        IndexTag& tag = *TableInternals::selectedTag(table);
        for (uint32_t r = 1; r <= table.recordCount(); ++r) {
            ASSERT_TRUE(table.go(r).value());
            // Records outside the tag's FOR condition have no entry to find.
            if (!tag.includes(reinterpret_cast<const uint8_t*>(table.record().data()))) continue;
            // Taken before the seek, which moves the table to the record it finds and so replaces
            // the buffer the key is built from.
            const std::string key = keyOf(tag, table);
            Result<bool> found = table.seek(key);
            ASSERT_TRUE(found.ok()) << found.status().message();
            ASSERT_TRUE(found.value()) << tag.name() << " record " << r;
            // The seek may stop at another record with the same key, so keys are compared and not
            // record numbers.
            EXPECT_EQ(keyOf(tag, table), key) << tag.name() << " record " << r;
            if (!tag.descending()) {
                // If records 4 and 9 share a key, seeking it from record 9 must stop at 4 or
                // lower. A descending tag is left out of this check.
                EXPECT_LE(table.recno(), r) << tag.name();  // the first of equal keys
            }
        }
    }
};

TEST_F(TableIndexTest, EveryTagOfEverySampleWalksInOrderAndFindsEveryRecord)
{
    for (const char* base : {"keyed", "multitag", "empty"}) {
        SCOPED_TRACE(base);
        auto table = openTable(copyFixture(base));
        ASSERT_TRUE(table);
        ASSERT_NE(TableInternals::index(*table), nullptr);
        const auto expected = expectedKeyCounts(base);
        // Comparing the number of tags first catches a tag that the list lacks, which the loop
        // below, going by the list, would pass over.
        ASSERT_EQ(TableInternals::index(*table)->tagCount(), expected.size());
        for (const auto& [name, count] : expected) {
            ASSERT_TRUE(table->selectTag(name).isOk());
            const std::vector<uint32_t> visited = walk(*table);
            EXPECT_EQ(visited.size(), count) << name;
            if (!TableInternals::selectedTag(*table)->unique()) {
                // A set drops repeats, so equal sizes mean that no record was visited twice.
                EXPECT_EQ(std::set<uint32_t>(visited.begin(), visited.end()).size(), visited.size())
                    << name;
            }
            seekEveryRecord(*table);
        }
        EXPECT_TRUE(table->close().isOk());
        // Compared after close(), so that whatever closing might write is included. Walks and
        // seeks alone must leave the index file the same byte for byte.
        EXPECT_EQ(readFile(path(std::string(base) + ".cdx")),
                  readFile(fixture(std::string(base) + ".cdx")))
            << "reading changed the index";
    }
}

TEST_F(TableIndexTest, ReadOnlyOpenReadsTheSampleInPlace)
{
    TableOptions options;
    options.readOnly = true;
    // This opens the fixture itself and not a copy, so the test relies on read-only mode to keep
    // the sample unchanged. The append further down must be refused for the same reason.
    auto table = Table::open(fixture("multitag.dbf").string(), options);
    ASSERT_TRUE(table.ok()) << table.status().message();
    ASSERT_TRUE(table.value()->selectTag("KD").isOk());
    EXPECT_EQ(walk(*table.value()).size(), 390u);
    EXPECT_FALSE(table.value()->appendBlank().isOk());
    EXPECT_TRUE(table.value()->close().isOk());
}

// Seeks go by a field's bytes as they stand only under a tag whose key is
// that character field alone, whatever its order or uniqueness, without a
// FOR condition.
TEST_F(TableIndexTest, SeeksGoByAFieldOnlyUnderATagOfThatFieldAlone)
{
    auto table = openTable(copyFixture("multitag"));
    ASSERT_TRUE(table);
    EXPECT_FALSE(table->seeksByField("KEY"));  // no tag chosen
    const struct {
        const char* tag;
        const char* field;
        bool seeksByField;
    } cases[] = {
        {"KEY", "KEY", true},     {"KEY", "key", true},     {"KEY", "COUNTRY", false},
        {"KEY", "NOSUCH", false}, {"KD", "KEY", true},      {"KU", "KEY", true},
        {"KF", "KEY", false},     {"CZ", "COUNTRY", false}, {"UC", "COUNTRY", false},
        {"WT", "WEIGHT", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(table->selectTag(c.tag).isOk());
        EXPECT_EQ(table->seeksByField(c.field), c.seeksByField) << c.tag << " " << c.field;
    }
    ASSERT_TRUE(table->selectTag("").isOk());
    EXPECT_FALSE(table->seeksByField("KEY"));
}

TEST_F(TableIndexTest, TagNamesAreMatchedWithoutRegardToCase)
{
    auto table = openTable(copyFixture("keyed"));
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->selectTag("key").isOk());
    // The tag keeps the name stored in the index, whatever case it was asked for in.
    EXPECT_EQ(TableInternals::selectedTag(*table)->name(), "KEY");
    EXPECT_TRUE(table->selectTag("nosuch").isNotFound());
    Result<bool> found = table->seek("usa96t 2  1");  // keys themselves are case-sensitive
    ASSERT_TRUE(found.ok());
    EXPECT_FALSE(found.value());
    found = table->seek("INT96T 71000");
    ASSERT_TRUE(found.ok());
    ASSERT_TRUE(found.value());
    EXPECT_EQ(table->text("KEY"), "INT96T 71000");
    // Success alone would not tell the two keys apart if the seek matched prefixes, so the text of
    // the record it stopped at is checked as well.
    found = table->seek("USA96T 2100");  // a prefix of USA96T 21000 is its own key
    ASSERT_TRUE(found.ok() && found.value());
    EXPECT_EQ(table->text("KEY"), "USA96T 2100");
}

TEST_F(TableIndexTest, AppendedKeyIsFoundInTheSameOpenAndAfterReopening)
{
    const std::string p = copyFixture("keyed");
    {
        auto table = openTable(p);
        ASSERT_TRUE(table && table->selectTag("KEY").isOk());
        ASSERT_FALSE(table->seek("ZZZ96T 1  1").value());
        ASSERT_TRUE(table->appendBlank().isOk());
        ASSERT_TRUE(table->setText("KEY", "ZZZ96T 1  1").isOk());
        ASSERT_TRUE(table->setNumber("PKG", 9.5).isOk());
        // The new record is still being edited here. The seek has to store it and add its key
        // first, or it would miss the key just set.
        Result<bool> found = table->seek("ZZZ96T 1  1");
        ASSERT_TRUE(found.ok() && found.value());
        // The sample has 3002 records, so the appended one is number 3003.
        EXPECT_EQ(table->recno(), 3003u);
        EXPECT_EQ(table->number("PKG"), 9.5);
        // The blank key of the appended record never reached the index.
        EXPECT_FALSE(table->seek("").value());
        EXPECT_TRUE(table->close().isOk());
    }
    // The validator reads the files from disk, so it runs after the block above has closed the
    // table.
    EXPECT_INDEX_OK(p);
    auto table = openTable(p);
    ASSERT_TRUE(table && table->selectTag("key").isOk());
    Result<bool> found = table->seek("ZZZ96T 1  1");
    ASSERT_TRUE(found.ok() && found.value());
    EXPECT_EQ(table->recno(), 3003u);
}

// Key changes move records between positions, into and out of a FOR tag and
// between holders of a unique key; appends land in every tag. The validator
// then checks every tag against the records.
TEST_F(TableIndexTest, EveryTagStaysRightWhileRecordsAreAppendedAndChanged)
{
    const std::string p = copyFixture("multitag");
    std::mt19937 random(7);
    {
        auto table = openTable(p);
        ASSERT_TRUE(table && table->selectTag("KEY").isOk());
        for (int i = 0; i < 300; ++i) {
            const uint32_t r = 1 + random() % table->recordCount();
            ASSERT_TRUE((i % 2 ? table->go(r) : table->goLazily(r)).value());
            const int zone = int(random() % 99);
            const int weight = int(random() % 40);
            char key[16];
            std::snprintf(key, sizeof key, "USA96T%2d%3d", zone, weight);
            ASSERT_TRUE(table->setText("KEY", key).isOk());
            ASSERT_TRUE(table->setNumber("ZONE", zone).isOk());
            ASSERT_TRUE(table->setNumber("WEIGHT", weight).isOk());
            ASSERT_TRUE(table->setText("COUNTRY", i % 3 ? "usa" : "Can").isOk());
            if (i % 4 == 0) {
                ASSERT_TRUE(table->appendBlank().isOk());
                ASSERT_TRUE(table->setText("KEY", key).isOk());  // a repeated key
                ASSERT_TRUE(table->setNumber("ZONE", zone).isOk());
            }
            if (i % 50 == 0) {
                // a seek in between stores the current record first
                std::snprintf(key, sizeof key, "USA96T%2d%3d", zone, weight);
                ASSERT_TRUE(table->seek(key).value());
            }
        }
        EXPECT_TRUE(table->close().isOk());
    }
    EXPECT_INDEX_OK(p);
    auto table = openTable(p);
    ASSERT_TRUE(table);
    // The unique tag holds each key once, for its lowest record.
    ASSERT_TRUE(table->selectTag("KU").isOk());
    std::map<std::string, uint32_t> lowest;
    for (uint32_t r = table->recordCount(); r >= 1; --r) {
        ASSERT_TRUE(table->go(r).value());
        lowest[std::string(table->text("KEY"))] = r;
    }
    const std::vector<uint32_t> visited = walk(*table);
    EXPECT_EQ(visited.size(), lowest.size());
    for (uint32_t r : visited) {
        ASSERT_TRUE(table->go(r).value());
        EXPECT_EQ(lowest[std::string(table->text("KEY"))], r);
    }
}

// Key upkeep follows writes in any order: fields no tag reads, then key
// fields, deletions under a FOR condition on the deletion flag, or no key
// field at all, to records read or not yet read. The FOR tag holds exactly
// the live records afterwards.
TEST_F(TableIndexTest, TagsFollowKeyWritesAndDeletionsInAnyOrder)
{
    const std::string p = copyFixture("keyed");
    std::mt19937 random(5);
    {
        auto table = openTable(p);
        ASSERT_TRUE(table);
        ASSERT_TRUE(
            table->addMissingTags({{"LIVE", "KEY", ".NOT. DELETED()", false, false}}).isOk());
        ASSERT_TRUE(table->selectTag("KEY").isOk());
        for (int i = 0; i < 400; ++i) {
            const uint32_t r = 1 + random() % table->recordCount();
            ASSERT_TRUE((i % 3 ? table->goLazily(r) : table->go(r)).value());
            const int order = int(random() % 4);
            if (order != 1) {
                ASSERT_TRUE(table->setNumber("LUN_SGL", double(random() % 1000)).isOk());
            }
            if (order == 1 || order == 3) {
                char key[16];
                std::snprintf(key, sizeof key, "MEX96F%2d%3d", int(random() % 99),
                              int(random() % 999));
                ASSERT_TRUE(table->setText("KEY", key).isOk());
            }
            if (order >= 2) {
                ASSERT_TRUE(table->setDeleted(random() % 2 == 0).isOk());
            }
        }
        EXPECT_TRUE(table->close().isOk());
    }
    auto table = openTable(p);
    ASSERT_TRUE(table);
    using Entry = std::pair<std::string, uint32_t>;
    std::multiset<Entry> live;
    for (uint32_t r = 1; r <= table->recordCount(); ++r) {
        ASSERT_TRUE(table->go(r).value());
        if (!table->isDeleted()) live.emplace(std::string(table->record().substr(1, 13)), r);
    }
    ASSERT_TRUE(table->selectTag("LIVE").isOk());
    std::vector<Entry> walked;
    for (Result<bool> at = table->top(); at.ok() && at.value(); at = table->skip(1)) {
        walked.emplace_back(std::string(table->record().substr(1, 13)), table->recno());
    }
    EXPECT_EQ(walked, std::vector<Entry>(live.begin(), live.end()));
}

// Another program changed keys in the table without keeping the index: a
// walk still visits every entry once, in the index's order, and ends.
TEST_F(TableIndexTest, WalkOverAnIndexLeftOutOfDateVisitsEachEntryOnce)
{
    const std::string p = copyFixture("keyed");
    {
        std::fstream dbf(p, std::ios::in | std::ios::out | std::ios::binary);
        unsigned char header[12];
        dbf.read(reinterpret_cast<char*>(header), sizeof header);
        // Both lengths are stored low byte first: bytes 0x41 0x01 would give 0x0141, or 321.
        const size_t headerLength = header[8] | header[9] << 8;
        const size_t recordLength = header[10] | header[11] << 8;
        // Changes 1001 records: 1, 4, 7 and so on up to 3001. Odd ones get the low key and even
        // ones the high key, so record 1 now belongs at the front and record 4 at the back.
        for (size_t r = 1; r <= 3002; r += 3) {
            // Record r starts (r - 1) record lengths after the header, and the extra 1 steps over
            // the deletion flag to KEY. The text written must be exactly 13 bytes, or it would
            // spill into the next field or leave part of the old key.
            dbf.seekp(std::streamoff(headerLength + (r - 1) * recordLength + 1));
            dbf.write(r % 2 ? "AAA96T 0    0" : "ZZZ96T99 9999", 13);  // sorts first, or last
        }
    }
    auto table = openTable(p);
    ASSERT_TRUE(table && table->selectTag("KEY").isOk());
    std::set<uint32_t> visited;
    size_t steps = 0;
    // Does not use walk(), whose order check builds keys from the records, and those no longer
    // match the index. The bound lets the count reach 3003, so a walk that fails to end shows as
    // one step too many.
    for (Result<bool> at = table->top(); at.ok() && at.value() && steps <= 3002;
         at = table->skip(1)) {
        ++steps;
        visited.insert(table->recno());
    }
    EXPECT_EQ(steps, 3002u);
    // Together with the step count this shows that no record was repeated or left out.
    EXPECT_EQ(visited.size(), 3002u);
}

// A seek answers from the index as it is, also where another program left it
// behind its records, and again the same way when repeated; a key the table
// then adds is found at once.
TEST_F(TableIndexTest, RepeatedSeeksOverAnIndexLeftOutOfDateAnswerAsTheIndex)
{
    const std::string p = copyFixture("keyed");
    std::string staleKey;
    {
        auto table = openTable(p);
        ASSERT_TRUE(table && table->selectTag("KEY").isOk());
        ASSERT_TRUE(table->go(7).value());
        // Copied into a string that outlives this table, because the key is sought after the file
        // has been changed and opened again.
        staleKey = std::string(table->text("KEY"));
    }
    {
        // Record 7's key changes behind the index's back.
        std::fstream dbf(p, std::ios::in | std::ios::out | std::ios::binary);
        unsigned char header[12];
        dbf.read(reinterpret_cast<char*>(header), sizeof header);
        const size_t headerLength = header[8] | header[9] << 8;
        const size_t recordLength = header[10] | header[11] << 8;
        // Record 7 starts six record lengths after the header; the 1 skips its deletion flag.
        dbf.seekp(std::streamoff(headerLength + 6 * recordLength + 1));
        dbf.write("AAA96T 0    0", 13);
    }
    auto table = openTable(p);
    ASSERT_TRUE(table && table->selectTag("KEY").isOk());
    const std::string newKey = "AAA96T 0    0";
    uint32_t added = 0;  // the record that holds newKey in the index, once added
    for (int pass = 0; pass < 4; ++pass) {
        SCOPED_TRACE(pass);
        auto stale = table->seek(staleKey);
        ASSERT_TRUE(stale.ok() && stale.value());
        // The index still lists the old key for record 7, although the record itself now holds
        // another.
        EXPECT_EQ(table->recno(), 7u);
        auto fresh = table->seek(newKey);
        ASSERT_TRUE(fresh.ok());
        // Passes 0 and 1 must miss even though record 7 holds this key in the file, because the
        // index has no entry for it. Passes 2 and 3 must find the appended record.
        EXPECT_EQ(fresh.value(), added != 0);
        // After a miss the record number is 0, which is also what added holds until the append.
        EXPECT_EQ(table->recno(), added);
        // The append comes after this pass's checks, so the key has been missed twice before it is
        // added, and a remembered miss would show up in pass 2.
        if (pass == 1) {
            ASSERT_TRUE(table->appendBlank().isOk());
            ASSERT_TRUE(table->setText("KEY", newKey).isOk());
            added = table->recno();
        }
    }
}

TEST_F(TableIndexTest, ManyRandomInsertsWithDuplicatesKeepTheIndexValid)
{
    const std::string p = copyFixture("empty");
    std::vector<int> order(100000);
    // i = 60000 gives key 0 again and i = 99999 gives 39999, so keys 40000 to 59999 occur once.
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i % 60000);  // 40 000 keys twice
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    {
        auto table = openTable(p);
        ASSERT_TRUE(table && table->selectTag("KEY").isOk());
        char key[16];
        for (int k : order) {
            ASSERT_TRUE(table->appendBlank().isOk());
            // The zero padding makes the order of the texts the order of the numbers: 42 becomes
            // "K0000042".
            std::snprintf(key, sizeof key, "K%07d", k);
            ASSERT_TRUE(table->setText("KEY", key).isOk());
        }
        EXPECT_TRUE(table->close().isOk());
    }
    EXPECT_INDEX_OK(p);
    auto table = openTable(p);
    ASSERT_TRUE(table && table->selectTag("KEY").isOk());
    // Repeated keys keep an entry per record, so the walk must return 100000 records and not
    // 60000.
    EXPECT_EQ(walk(*table).size(), order.size());
    // Probes the highest key, the lowest, and the one just past the end, which must be missed.
    ASSERT_TRUE(table->seek("K0059999").value());
    ASSERT_TRUE(table->seek("K0000000").value());
    EXPECT_FALSE(table->seek("K0060000").value());
}

TEST_F(TableIndexTest, CreateIndexOverRecordsAndCheckForTagLeaveAValidIndex)
{
    // Copies the table without its index file.
    copyFixture("keyed", false);
    // The flag says there is an index, but its file is gone: opens without tags.
    xbase::CODE4* code = xbase::code4init();
    const std::string base = path("keyed");
    const xbase::TAG4INFO tags[3] = {{"KEY", "KEY", nullptr, 0, 0}, {}, {}};
    EXPECT_EQ(xbase::CheckForTag(code, base, tags), 0);  // no .cdx yet: made
    EXPECT_INDEX_OK(base + ".dbf");
    // Kept so that the second call can be shown to leave the index file unchanged.
    const std::string made = readFile(base + ".cdx");
    EXPECT_EQ(xbase::CheckForTag(code, base, tags), 0);  // tag present: nothing to do
    EXPECT_EQ(readFile(base + ".cdx"), made);
    const xbase::TAG4INFO more[3] = {{"CZ", "COUNTRY+STR(ZONE,2)", "ZONE < 50", 0, 1}, {}, {}};
    EXPECT_EQ(xbase::CreateIndex(code, base, more), 0);  // an index exists: the tag is added
    EXPECT_INDEX_OK(base + ".dbf");

    xbase::DATA4* data = xbase::mOpen(code, base, "cz");
    ASSERT_NE(data, nullptr);
    // The key is the country followed by STR(ZONE,2), so zone 5 gives "USA" and " 5". The zone is
    // below 50, so the tag's condition lets it in. A result of 0 means found.
    EXPECT_EQ(xbase::d4seek(data, "USA 5"), 0);
    EXPECT_EQ(xbase::d4close(data), 0);
    EXPECT_EQ(xbase::CloseData(code), 0);
}

TEST_F(TableIndexTest, NewTableGetsAValidIndexWithTheFlagSet)
{
    TableOptions options;
    options.syncMode = SyncMode::None;
    auto made =
        Table::create(path("t.dbf"), {{"KEY", 'C', 0, 13, 0}, {"AMT", 'N', 0, 6, 2}}, options);
    ASSERT_TRUE(made.ok());
    Table& table = *made.value();
    ASSERT_TRUE(
        table.createIndex({{"KEY", "KEY", "", false, false}, {"AMT", "AMT", "", false, true}})
            .isOk());
    ASSERT_TRUE(table.selectTag("AMT").isOk());
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(table.appendBlank().isOk());
        ASSERT_TRUE(table.setText("KEY", "K" + std::to_string(i % 37)).isOk());
        // 7919 shares no factor with 1000, so the 500 amounts all differ. They lie between -50.0
        // and 49.9, and "-50.00" just fills the field's six characters. The largest comes from i =
        // 321: 321 * 7919 = 2541999, which leaves 999 and gives 99.9 - 50.
        ASSERT_TRUE(table.setNumber("AMT", (i * 7919 % 1000) / 10.0 - 50).isOk());
    }
    ASSERT_TRUE(table.close().isOk());
    // Byte 28 of the table header holds the flags, where 1 marks a structural index.
    EXPECT_EQ(readFile(path("t.dbf"))[28], 1);
    EXPECT_INDEX_OK(path("t.dbf"));
    auto reopened = openTable(path("t.dbf"));
    ASSERT_TRUE(reopened && reopened->selectTag("amt").isOk());
    const std::vector<uint32_t> visited = walk(*reopened);  // descending: largest first
    ASSERT_EQ(visited.size(), 500u);
    ASSERT_TRUE(reopened->go(visited.front()).value());
    // The field stores text with two decimals, so this compares with the number read back from
    // 49.90 and not with the rounding left over from the subtraction.
    EXPECT_EQ(reopened->number("AMT"), 49.9);
}

TEST_F(TableIndexTest, IndexWithATagThatCannotBeEvaluatedIsRefusedAndNothingWritten)
{
    // An index made for a table with a field this table lacks.
    {
        TableOptions options;
        options.syncMode = SyncMode::None;
        auto other = Table::create(path("other.dbf"), {{"NAME", 'C', 0, 8, 0}}, options);
        ASSERT_TRUE(other.ok());
        ASSERT_TRUE(
            other.value()->createIndex({{"BYNAME", "UPPER(NAME)", "", false, false}}).isOk());
        ASSERT_TRUE(other.value()->close().isOk());
    }
    const std::string p = copyFixture("keyed", false);
    // Under this name the file is taken for the table's own index, and opening the table has to
    // work out UPPER(NAME) against a layout that has no NAME.
    fs::copy_file(path("other.cdx"), path("keyed.cdx"));
    const std::string dbfBefore = readFile(p);
    const std::string cdxBefore = readFile(path("keyed.cdx"));
    auto table = Table::open(p);
    ASSERT_FALSE(table.ok());
    // The message must give both the tag and its expression, so that a user can tell which tag
    // stopped the open.
    EXPECT_NE(table.status().message().find("BYNAME"), std::string::npos)
        << table.status().message();
    EXPECT_NE(table.status().message().find("UPPER(NAME)"), std::string::npos)
        << table.status().message();
    EXPECT_EQ(readFile(p), dbfBefore);
    EXPECT_EQ(readFile(path("keyed.cdx")), cdxBefore);
    // The refused open must not leave a journal behind, since the next open would look at it.
    EXPECT_FALSE(fs::exists(p + "-journal"));
}

// The conversion's pattern through the named operations: seek, append on a
// miss, key and six field writes; run twice, the second run adds nothing.
TEST_F(TableIndexTest, ConversionPatternAddsEachKeyOnce)
{
    const std::string p = copyFixture("empty");
    const std::string base = path("empty");
    for (int run = 0; run < 2; ++run) {
        xbase::CODE4* code = xbase::code4init();
        xbase::DATA4* data = xbase::mOpen(code, base, "key");
        ASSERT_NE(data, nullptr) << xbase::lastError(code);
        for (int weight = 1; weight <= 150; ++weight) {
            for (int zone : {2, 45, 61}) {
                char key[16];
                std::snprintf(key, sizeof key, "%s96T%2d%3d", zone == 61 ? "MEX" : "USA", zone,
                              weight);
                // Any result but 0 is taken as a miss. The second run finds the keys of the first
                // and so skips the append, but still writes the other fields.
                if (xbase::d4seek(data, key) != 0) {
                    xbase::d4appendBlank(data);
                    xbase::replace(data, "KEY", key);
                }
                // Adding run makes the two passes differ: weight 150 in zone 61 gives 150.61 at
                // first and 151.61 the second time.
                xbase::dreplace(data, "LUN_SGL", weight + zone / 100.0 + run);
                xbase::replace(data, "COUNTRY", zone == 61 ? "MEX" : "USA");
                xbase::ireplace(data, "YEAR", 96);
                xbase::treplace(data, "LB", true);
                xbase::ireplace(data, "ZONE", zone);
                xbase::ireplace(data, "WEIGHT", weight);
            }
        }
        // Stays empty only if the field names written above exist in the table, so a misspelt name
        // would fail here.
        EXPECT_TRUE(xbase::missingFieldWrites(data).empty());
        EXPECT_EQ(xbase::d4close(data), 0);
        EXPECT_EQ(xbase::CloseData(code), 0);
    }
    EXPECT_INDEX_OK(p);
    auto table = openTable(p);
    ASSERT_TRUE(table && table->selectTag("KEY").isOk());
    // 150 weights times 3 zones make 450 keys; a second run that appended again would give 900.
    EXPECT_EQ(table->recordCount(), 450u);
    ASSERT_TRUE(table->seek("MEX96T61150").value());
    // 151.61 is the second run's value, which shows that the existing record was updated.
    EXPECT_EQ(table->number("LUN_SGL"), 151.61);
}

}  // namespace
