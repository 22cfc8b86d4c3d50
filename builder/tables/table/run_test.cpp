// SPDX-License-Identifier: MIT
#include "tables/run.h"

#include <gtest/gtest.h>

#include <set>

#include "tables/file_io.h"
#include "testing/folder_snapshot.h"
#include "testing/table_test_support.h"

using namespace tables;
using namespace vessa::testing;
using vessa::testing::snapshotFolder;

namespace {

const std::vector<TagDefinition> kKeyTag = {{"KEY", "KEY", "", false, false}};

class RunTest : public TempFolderTest {
protected:
    // Changes the first record's COUNTRY of the table at `path` within the run
    // and hands the table back to it.
    static void changeFirst(tables::Run& run, const std::string& path, const std::string& country)
    {
        Result<std::unique_ptr<Table>> table = run.open(run.resolve(path));
        ASSERT_TRUE(table.ok()) << table.status().message();
        ASSERT_TRUE(table.value()->top().value());
        ASSERT_TRUE(table.value()->setText("COUNTRY", country).isOk());
        ASSERT_TRUE(run.keep(std::move(table).value()).isOk());
    }

    static std::string firstCountry(const std::string& path)
    {
        Result<std::unique_ptr<Table>> table = Table::open(path);
        if (!table.ok()) return "(" + table.status().message() + ")";
        if (!table.value()->top().value()) return "(empty)";
        return std::string(table.value()->text("COUNTRY"));
    }

    // Makes vessa.dbf from the template within the run, with an index and
    // `records` records keyed "K<n>".
    void makeTable(tables::Run& run, int records) const
    {
        ASSERT_TRUE(run.makeTable(fixture("template.dbf").string(), path("vessa.dbf")).isOk());
        Result<std::unique_ptr<Table>> table = run.open(run.resolve(path("vessa.dbf")));
        ASSERT_TRUE(table.ok()) << table.status().message();
        ASSERT_TRUE(table.value()->createIndex(kKeyTag).isOk());
        for (int i = 0; i < records; ++i) {
            ASSERT_TRUE(table.value()->appendBlank().isOk());
            ASSERT_TRUE(table.value()->setText("KEY", "K" + std::to_string(i)).isOk());
        }
        ASSERT_TRUE(run.keep(std::move(table).value()).isOk());
    }

    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(m_dir))
            found.insert(entry.path().filename().string());
        return found;
    }
};

TEST_F(RunTest, ChangesOfKeptTablesCommitOnceAtTheEnd)
{
    const std::string keyed = copyFixture("keyed");
    const std::string before = readFile(keyed);
    tables::Run run({});
    changeFirst(run, keyed, "AAA");
    changeFirst(run, keyed, "BBB");  // taken up again, its pages still in the cache
    // Until the end nothing reached the files, and no journal was needed.
    EXPECT_EQ(readFile(keyed), before);
    EXPECT_FALSE(fs::exists(journalPathFor(keyed)));

    EXPECT_TRUE(run.end().isOk());
    EXPECT_EQ(firstCountry(keyed), "BBB");
    EXPECT_FALSE(fs::exists(journalPathFor(keyed)));
    EXPECT_TRUE(vessa::testing::verifyWrittenTable(keyed).ok());
}

// Whether the run failed on the way or is abandoned, every table it found is
// left as its last commit had it, and the answer is the first failure.
TEST_F(RunTest, AFailureRollsBackEveryTable)
{
    struct Case {
        const char* name;
        bool abandon;
    };
    for (const Case& c : {Case{"failed", false}, Case{"abandoned", true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        const std::string keyed = copyFixture("keyed");
        const std::string multitag = copyFixture("multitag");
        const std::string country = firstCountry(keyed);
        const auto before = snapshotFolder(m_dir.string());
        tables::Run run({});
        changeFirst(run, keyed, "AAA");
        changeFirst(run, multitag, "BBB");
        run.fail(Status::ioError("disk gone"));
        run.fail(Status::ioError("later failure"));  // the first one stands
        const Status ended = c.abandon ? run.abandon() : run.end();
        EXPECT_EQ(ended.message(), "disk gone");
        EXPECT_TRUE(snapshotFolder(m_dir.string()) == before);
        EXPECT_EQ(firstCountry(keyed), country);  // and the tables are free again
    }
}

// A kept table that cannot store its record fails the run: it is rolled back
// at once (its journal, left by the failing disk, rolls back at the next
// open), and the run's end keeps nothing of the others either.
TEST_F(RunTest, ATableThatCannotBeSetAsideFailsTheRun)
{
    const std::vector<std::string> files = {copyFixture("keyed"), path("keyed.cdx"),
                                            copyFixture("multitag"), path("multitag.cdx")};
    std::vector<std::string> before;
    for (const std::string& file : files) before.push_back(readFile(file));
    tables::Run run({});
    changeFirst(run, files[0], "AAA");
    TableOptions tinyCache;
    tinyCache.cachePages = 1;  // the key's move must spill pages, through the journal
    run.setOptions(tinyCache);
    Result<std::unique_ptr<Table>> table = run.open(files[2]);
    ASSERT_TRUE(table.ok());
    ASSERT_TRUE(table.value()->top().value());
    ASSERT_TRUE(table.value()->setText("KEY", "CHANGED").isOk());
    IoFaults::failAfter(0);
    const Status kept = run.keep(std::move(table).value());
    IoFaults::reset();
    ASSERT_FALSE(kept.isOk());
    EXPECT_EQ(run.failure().message(), kept.message());
    EXPECT_EQ(run.end().message(), kept.message());
    for (const size_t at : {size_t(0), size_t(2)}) ASSERT_TRUE(Table::open(files[at]).ok());
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(readFile(files[i]), before[i]) << files[i];
    EXPECT_FALSE(fs::exists(journalPathFor(files[2])));
}

TEST_F(RunTest, AMadeTableAppearsOnlyAtTheEndWithItsIndex)
{
    tables::Run run({});
    makeTable(run, 50);
    const std::string temporary = run.resolve(path("vessa.dbf"));
    EXPECT_NE(temporary, path("vessa.dbf"));
    EXPECT_TRUE(run.isMade(temporary));
    EXPECT_TRUE(run.optionsFor(temporary).unpublished);
    EXPECT_FALSE(run.optionsFor(path("other.dbf")).unpublished);
    EXPECT_EQ(run.namedAsPublished(indexPathFor(temporary) + " and " + temporary),
              path("vessa.cdx") + " and " + path("vessa.dbf"));
    // Only hidden temporaries until the end.
    for (const std::string& name : names()) EXPECT_EQ(name[0], '.') << name;

    EXPECT_TRUE(run.end().isOk());
    EXPECT_EQ(names(), (std::set<std::string>{"vessa.dbf", "vessa.cdx"}));
    const IndexReport report = vessa::testing::verifyWrittenTable(path("vessa.dbf"));
    EXPECT_TRUE(report.ok()) << report.firstProblems(3);
    Result<std::unique_ptr<Table>> table = Table::open(path("vessa.dbf"));
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(table.value()->recordCount(), 50u);
    EXPECT_TRUE(table.value()->selectTag("KEY").isOk());
    EXPECT_TRUE(table.value()->seek("K49").value());
}

TEST_F(RunTest, AbandonKeepsNothing)
{
    const std::string keyed = copyFixture("keyed");
    const auto before = snapshotFolder(m_dir.string());
    tables::Run run({});
    changeFirst(run, keyed, "AAA");
    makeTable(run, 5);
    EXPECT_TRUE(run.abandon().isOk());
    EXPECT_TRUE(snapshotFolder(m_dir.string()) == before);
    EXPECT_TRUE(run.end().isOk());  // an empty run ends with nothing to do
}

// A name taken by someone else meanwhile fails the run; what the run had
// named is taken back, so there is never an index without its table, and the
// file there is left as it is.
TEST_F(RunTest, ANameTakenMeanwhileFailsTheRunAndTakesBackWhatItNamed)
{
    for (const char* taken : {"vessa.dbf", "vessa.cdx"}) {
        SCOPED_TRACE(taken);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        tables::Run run({});
        makeTable(run, 5);
        writeFile(path(taken), "theirs");
        const Status ended = run.end();
        EXPECT_TRUE(ended.isAlreadyExists()) << ended.message();
        EXPECT_NE(ended.message().find(path(taken)), std::string::npos) << ended.message();
        EXPECT_EQ(names(), std::set<std::string>{taken});
        EXPECT_EQ(readFile(path(taken)), "theirs");
    }
}

// Cut short at any counted call, the end leaves both names or neither, and
// no temporary.
TEST_F(RunTest, AnEndCutShortLeavesTheMadeTableWholeOrNotAtAll)
{
    bool whole = false;
    for (long calls = 0; !whole && calls < 200; ++calls) {
        SCOPED_TRACE(calls);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        tables::Run run({});
        makeTable(run, 300);
        IoFaults::failAfter(calls);
        const Status ended = run.end();
        IoFaults::reset();
        whole = ended.isOk();
        const std::set<std::string> left = names();
        if (left.empty()) {
            EXPECT_FALSE(whole);
        } else {
            EXPECT_EQ(left, (std::set<std::string>{"vessa.dbf", "vessa.cdx"}));
            // Named, the run stands; only the folder's sync may still have failed.
            if (!whole) {
                EXPECT_NE(ended.message().find("committed, but"), std::string::npos);
            }
        }
    }
    EXPECT_TRUE(whole);
}

// A made table that went to the disk ahead of the run's end is the table the
// end alone makes. A failure ahead, or of the sync it started, fails the run,
// which then names nothing.
TEST_F(RunTest, AMadeTableWrittenAheadEndsTheSameOrFailsWithNothingNamed)
{
    // Its records settle in the first batch; the second changes the first record.
    auto make = [this](tables::Run& run) {
        makeTable(run, 300);
        changeFirst(run, path("vessa.dbf"), "AAA");
    };
    std::string alone;
    {
        tables::Run run({});
        make(run);
        ASSERT_TRUE(run.end().isOk());
        alone = readFile(path("vessa.dbf"));
    }
    bool whole = false;
    bool syncAheadFailed = false;
    for (long calls = 0; !whole && calls < 200; ++calls) {
        SCOPED_TRACE(calls);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        tables::Run run({});
        make(run);
        IoFaults::failAfter(calls);
        const Status ahead = run.writeAhead();
        const Status ended = run.end();
        IoFaults::reset();
        whole = ended.isOk();
        if (calls == 0) {
            EXPECT_FALSE(ahead.isOk());  // it writes before anything else
        }
        if (!ahead.isOk()) {
            EXPECT_EQ(ahead.message(), path("vessa.dbf") + ": cannot write: Input/output error");
            EXPECT_EQ(ended.message(), ahead.message());
        } else if (!whole && !syncAheadFailed) {
            // The first call ahead that it lets through is the sync's.
            syncAheadFailed = true;
            EXPECT_EQ(ended.message(), path("vessa.dbf") + ": cannot sync: Input/output error");
        }
        if (!whole && ended.message().find("committed, but") == std::string::npos) {
            EXPECT_EQ(names(), std::set<std::string>{});
        }
    }
    EXPECT_TRUE(whole);
    EXPECT_TRUE(syncAheadFailed);
    EXPECT_EQ(readFile(path("vessa.dbf")), alone);
}

// The place of a table being made is claimed: a second maker does not wait
// here (no lock wait) and is refused; a maker after the end finds the table.
TEST_F(RunTest, APlaceBeingMadeIsClaimedAndATableThereIsNotMadeAgain)
{
    const std::string source = fixture("template.dbf").string();
    tables::Run first({});
    makeTable(first, 1);
    EXPECT_TRUE(first.makeTable(source, path("vessa.dbf")).isAlreadyExists());
    tables::Run second({});
    EXPECT_TRUE(second.makeTable(source, path("vessa.dbf")).isLocked());
    EXPECT_TRUE(first.end().isOk());
    const std::string made = readFile(path("vessa.dbf"));
    EXPECT_TRUE(second.makeTable(source, path("vessa.dbf")).isAlreadyExists());
    EXPECT_TRUE(second.end().isOk());
    EXPECT_EQ(readFile(path("vessa.dbf")), made);
}

// An index whose table went missing: the copy is put in place at once, so
// that the run checks that index against it.
TEST_F(RunTest, ACopyBesideAnIndexWithoutItsTableIsPutInPlaceAtOnce)
{
    copyFixture("keyed");
    fs::rename(path("keyed.cdx"), path("vessa.cdx"));
    fs::remove(path("keyed.dbf"));
    tables::Run run({});
    EXPECT_TRUE(run.makeTable(fixture("keyed.dbf").string(), path("vessa.dbf")).isOk());
    EXPECT_EQ(run.resolve(path("vessa.dbf")), path("vessa.dbf"));
    EXPECT_EQ(readFile(path("vessa.dbf")), readFile(fixture("keyed.dbf")));
    EXPECT_TRUE(run.abandon().isOk());
    EXPECT_TRUE(fs::exists(path("vessa.dbf")));
}

}  // namespace
