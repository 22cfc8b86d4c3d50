// SPDX-License-Identifier: MIT
// The runs: the batch run over a folder ("Create Vessa") and the single-file run.
#include "batch/rate_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>

#include "tables/table.h"
#include "testing/rate_table_fixture.h"

namespace vessa {
namespace {

namespace fs = std::filesystem;
using testing::RateTableFixture;

// Both texts are compared whole with what the run reports, so a change of wording in the builder
// has to be matched here.
const char* const kComplete = "Process Complete.";
const char* const kConverting = "Converting single piece rates to multi piece";

// A file's bytes and its modification time.
struct FileState {
    // Holds the whole file, read in binary mode so that no byte is translated before the
    // comparison.
    std::string bytes;
    fs::file_time_type modified;
    // Compares both members, so a file rewritten with the same bytes still differs once its
    // modification time has moved. That is how a test tells "not written" from "written with the
    // same content".
    bool operator==(const FileState&) const = default;
};

// Takes the bytes first and the time second. A path that does not exist ends in an exception from
// last_write_time, so two missing files can't pass as equal states.
FileState fileState(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return {bytes.str(), fs::last_write_time(path)};
}

// The records a run must store: "KEY,FIELD=VALUE,..." with every non-blank field.
std::map<std::string, std::map<std::string, std::string>> expectedRecords(const std::string& path)
{
    // Keyed by the record's key, then by field name. Lines that repeat a key fall into the same
    // inner map, where a later value replaces an earlier one.
    std::map<std::string, std::map<std::string, std::string>> expected;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream parts(line);
        std::string key, item;
        // The key is taken as it stands up to the first comma, inner blanks included: in "USA96T 2
        // 1" they pad the zone to two places and the weight to three, and the lookups need them.
        std::getline(parts, key, ',');
        auto& fields = expected[key];
        // The key is stored as a field too, because a dumped record lists KEY among its fields and
        // the two maps are compared whole.
        fields["KEY"] = key;
        while (std::getline(parts, item, ',')) {
            // Splits at the first '=' only, so a value may itself contain one: "A=B=C" gives field
            // A the value "B=C".
            const size_t eq = item.find('=');
            fields[item.substr(0, eq)] = item.substr(eq + 1);
        }
    }
    return expected;
}

// Drops the blank fields of a dumped record, which holds an entry for them with an empty value.
// The expected records name non-blank fields only, so without this the maps would never be equal
// for a record with a blank field.
std::map<std::string, std::string> nonBlank(const testing::DumpedRecord& record)
{
    std::map<std::string, std::string> fields;
    for (const auto& [name, value] : record.fields) {
        if (!value.empty()) fields[name] = value;
    }
    return fields;
}

// Adds to the fixture what only the folder runs need. The tests set frontEnd.input and the files
// in work, call the builder, then read back what the front end recorded and what the table holds.
class BatchRunTest : public RateTableFixture {
protected:
    // Works on copies, so that a run leaves the shared test data untouched. The order of copying
    // is whatever the directory yields, which doesn't matter: the tests expect the run to sort the
    // names itself.
    void copyBatchFolder()
    {
        for (const auto& entry : fs::directory_iterator(VESSA_TESTDATA_DIR "/batch")) {
            fs::copy_file(entry.path(), work.path() + entry.path().filename().string());
        }
    }
    // Looks for an exact text among all statuses since the list was last cleared, so a test that
    // runs the builder twice clears the list before the second run.
    bool sawStatus(const std::string& text) const
    {
        return std::find(frontEnd.statuses.begin(), frontEnd.statuses.end(), text) !=
               frontEnd.statuses.end();
    }
};

TEST_F(BatchRunTest, ConvertsEveryRateFileOfTheFolderInNameOrder)
{
    copyBatchFolder();
    // Only the folder part of the input box counts for a batch run, so it may name a file that
    // isn't there.
    frontEnd.input = work.path() + "need not exist.txt";
    const RunSummary summary = builder->runBatch();

    // The extensions differ in case on purpose: .CSV and .csv must both be picked up.
    const std::vector<std::string> files = {work.path() + "CAN_DUV_LB.CSV",
                                            work.path() + "INT_HALK_LB.csv",
                                            work.path() + "usa_lun_kg.csv"};
    EXPECT_EQ(frontEnd.handedOver, files);
    // The run puts each file into the input box as it takes it up and leaves the last one there.
    EXPECT_EQ(frontEnd.input, files.back());
    EXPECT_EQ(frontEnd.statuses,
              (std::vector<std::string>{"Processing " + files[0], "Processing " + files[1],
                                        "Processing " + files[2], kComplete}));
    EXPECT_TRUE(frontEnd.messages.empty());
    // The commands must go off before anything else is reported and come back on after everything
    // else, the completion status included.
    EXPECT_EQ(frontEnd.events.front(), "commands: off");
    EXPECT_EQ(frontEnd.events.back(), "commands: on");

    const auto expected = expectedRecords(VESSA_TESTDATA_DIR "/batch_expected.csv");
    // Starts at -1 so that the check for 0 also fails if records() never sets the count.
    int duplicates = -1;
    const auto stored = records(&duplicates);
    EXPECT_EQ(duplicates, 0);
    // Equal sizes together with every expected key being found below mean that the table holds no
    // extra key either.
    ASSERT_EQ(stored.size(), expected.size());
    for (const auto& [key, fields] : expected) {
        // Asserted, not just expected, since at() on the next step would throw for a missing key.
        ASSERT_TRUE(stored.count(key)) << key;
        EXPECT_EQ(nonBlank(stored.at(key)), fields) << key;
    }
    expectTableAndIndexValid();

    EXPECT_EQ(summary.filesConverted, 3);
    EXPECT_EQ(summary.filesRejected, 0);
    // The counts are of rates, not of distinct records: 13 rates each appended a record and 4 more
    // landed in a record already there, 17 in all.
    EXPECT_EQ(summary.recordsAdded, 13);
    EXPECT_EQ(summary.recordsUpdated, 4);
}

TEST_F(BatchRunTest, TheSameFolderTwiceReusesTheTable)
{
    copyBatchFolder();
    // Any name in the folder will do. The first run leaves the box on its last file, so it is set
    // again before the second.
    frontEnd.input = work.path() + "CAN_DUV_LB.CSV";
    builder->runBatch();
    const auto first = records();
    const FileState table = fileState(tablePath());
    const FileState index = fileState(work.path() + "vessa.cdx");

    frontEnd.input = work.path() + "CAN_DUV_LB.CSV";
    const RunSummary second = builder->runBatch();
    // Nothing changed, so nothing was written: not even the files' times.
    EXPECT_TRUE(fileState(tablePath()) == table);
    // The index is checked apart from the table, as it is a file of its own that could be
    // rewritten while the table stays as it was.
    EXPECT_TRUE(fileState(work.path() + "vessa.cdx") == index);
    int duplicates = -1;
    const auto again = records(&duplicates);
    EXPECT_EQ(duplicates, 0);
    ASSERT_EQ(again.size(), first.size());
    // Compares blank fields as well, so a field that turned from blank to a value would show.
    for (const auto& [key, record] : first) EXPECT_EQ(again.at(key).fields, record.fields);
    EXPECT_EQ(second.recordsAdded, 0);
    // All 13 + 4 = 17 rates now find a record, so each counts as an update even though it changes
    // no byte.
    EXPECT_EQ(second.recordsUpdated, 17);
    expectTableAndIndexValid();
}

// A run seeks each key once and keeps the answer, and the records it
// appends: every file writes the record a seek finds, the first one where
// two records hold the key.
TEST_F(BatchRunTest, EveryFileOfARunWritesTheRecordASeekFinds)
{
    // Makes the empty table without a run, so that records can be put into it by hand first.
    ASSERT_TRUE(prepare());
    xbase::DATA4* table = xbase::mOpen(code, work.path() + "vessa", "key");
    ASSERT_NE(table, nullptr);
    // Two records with one key, numbers 1 and 2, blank but for KEY. The run must keep to the first
    // and never touch the second.
    for (int copy = 0; copy < 2; ++copy) {
        ASSERT_EQ(xbase::d4appendBlank(table), xbase::r4success);
        ASSERT_EQ(xbase::replace(table, "KEY", "USA96T 2  1"), xbase::r4success);
    }
    // Closed before the run, which opens the table for itself.
    ASSERT_EQ(xbase::d4close(table), xbase::r4success);
    // Column 102 is KOV for zone 2 and 103 is KOV for zone 3. The first row gives 5 to the doubled
    // key and 8 to a new key; the shorter second row gives 6 to the doubled key again.
    work.write("USA_KOV_LB.CSV", "FROM,TO,M,TIER,102,103\n1,1,,,5,8\n1,1,,,6\n");
    work.write("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202,203\n1,1,,,7,9\n");
    frontEnd.input = work.path() + "USA_LUN_LB.CSV";
    const RunSummary summary = builder->runBatch();

    // Dumped as a list in record order, because a map by key could not show both records that
    // share one.
    const auto stored = testing::dumpTable(tablePath());
    ASSERT_EQ(stored.size(), 3u);
    // The later row wins: 5 was written first, then 6 into the same field.
    EXPECT_EQ(stored[0]["KOV_SGL"], "6.00");
    EXPECT_EQ(stored[0]["LUN_SGL"], "7.00");
    // The second copy stays blank in both columns, so neither file wrote to it.
    EXPECT_EQ(stored[1]["KOV_SGL"], "");
    EXPECT_EQ(stored[1]["LUN_SGL"], "");
    EXPECT_EQ(stored[2]["KEY"], "USA96T 3  1");
    EXPECT_EQ(stored[2]["KOV_SGL"], "8.00");
    // The second file reaches the record that the first file appended, instead of appending
    // another for the same key.
    EXPECT_EQ(stored[2]["LUN_SGL"], "9.00");
    EXPECT_EQ(summary.recordsAdded, 1);
    // The updates are the rates 5, 6, 7 and 9; the rate 8 made the one new record.
    EXPECT_EQ(summary.recordsUpdated, 4);
    expectTableAndIndexValid();
}

// A run reads a verified table's records once, and each that holds what its
// key says in its descriptive fields needs them written no more; one that
// does not has them written when a rate reaches it.
TEST_F(BatchRunTest, RecordsThatDifferFromTheirKeysAreDescribedAnew)
{
    ASSERT_TRUE(prepare());
    xbase::DATA4* table = xbase::mOpen(code, work.path() + "vessa", "key");
    ASSERT_NE(table, nullptr);
    // The first record agrees with its key in every descriptive field. The second contradicts its
    // key in all of them: the key says USA, 96, pounds, zone 3, weight 1.
    const struct {
        const char* key;
        const char* country;
        int year, zone, weight;
        bool pounds;
    } made[] = {{"USA96T 2  1", "USA", 96, 2, 1, true}, {"USA96T 3  1", "XXX", 95, 4, 7, false}};
    for (const auto& r : made) {
        ASSERT_EQ(xbase::d4appendBlank(table), xbase::r4success);
        ASSERT_EQ(xbase::replace(table, "KEY", r.key), xbase::r4success);
        ASSERT_EQ(xbase::replace(table, "COUNTRY", r.country), xbase::r4success);
        ASSERT_EQ(xbase::ireplace(table, "YEAR", r.year), xbase::r4success);
        ASSERT_EQ(xbase::treplace(table, "LB", r.pounds), xbase::r4success);
        ASSERT_EQ(xbase::ireplace(table, "ZONE", r.zone), xbase::r4success);
        ASSERT_EQ(xbase::ireplace(table, "WEIGHT", r.weight), xbase::r4success);
    }
    ASSERT_EQ(xbase::d4close(table), xbase::r4success);
    // One row with a rate for each of the two keys, so that both records are reached.
    work.write("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202,203\n1,1,,,7,9\n");
    frontEnd.input = work.path() + "USA_LUN_LB.CSV";
    builder->runBatch();

    const auto stored = records();
    for (const char* key : {"USA96T 2  1", "USA96T 3  1"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(stored.at(key)["COUNTRY"], "USA");
        EXPECT_EQ(stored.at(key)["YEAR"], "96");
        // T is the logical field's true here, which stands for a key with unit letter T.
        EXPECT_EQ(stored.at(key)["LB"], "T");
        EXPECT_EQ(stored.at(key)["WEIGHT"], "1");
    }
    EXPECT_EQ(stored.at("USA96T 2  1")["ZONE"], "2");
    EXPECT_EQ(stored.at("USA96T 3  1")["ZONE"], "3");
    EXPECT_EQ(stored.at("USA96T 3  1")["LUN_SGL"], "9.00");
    expectTableAndIndexValid();
}

// Under a KEY tag whose keys are more than the KEY field a seek's answer may
// change as the run writes, so every cell seeks: here none is ever found, as
// the tag's keys hold the country too, and each cell appends a record.
TEST_F(BatchRunTest, UnderATagOfMoreThanTheKeyFieldEveryCellSeeks)
{
    ASSERT_TRUE(prepare());
    // The index made with the table has to go first, so that the one created below is the only
    // index the run meets.
    fs::remove(work.path() + "vessa.cdx");
    // Only the first entry is filled; the others stay zeroed and name no tag.
    xbase::TAG4INFO tags[3] = {};
    tags[0].name = "KEY";
    tags[0].expression = "KEY+COUNTRY";
    ASSERT_EQ(xbase::CreateIndex(code, work.path() + "vessa", tags), xbase::r4success);
    work.write("USA_KOV_LB.CSV", "FROM,TO,M,TIER,102\n1,1,,,5\n1,1,,,6\n");
    work.write("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,7\n");
    frontEnd.input = work.path() + "USA_LUN_LB.CSV";
    const RunSummary summary = builder->runBatch();

    // All three records hold the same KEY, so they are read as a list and told apart by position.
    const auto stored = testing::dumpTable(tablePath());
    ASSERT_EQ(stored.size(), 3u);
    for (const auto& record : stored) EXPECT_EQ(record["KEY"], "USA96T 2  1");
    EXPECT_EQ(stored[0]["KOV_SGL"], "5.00");
    // The second row's 6 did not replace the first row's 5 but went into a record of its own,
    // unlike under a tag on KEY alone.
    EXPECT_EQ(stored[1]["KOV_SGL"], "6.00");
    EXPECT_EQ(stored[2]["LUN_SGL"], "7.00");
    EXPECT_EQ(summary.recordsAdded, 3);
    EXPECT_EQ(summary.recordsUpdated, 0);
    expectTableAndIndexValid();
}

TEST_F(BatchRunTest, TheMultiPiecePassRunsLastWhenChosen)
{
    copyBatchFolder();
    // A folder with no file name after it is enough for a batch run.
    frontEnd.input = work.path();
    frontEnd.multiPiece = true;
    builder->runBatch();

    ASSERT_GE(frontEnd.statuses.size(), 2u);
    // The pass reports itself after the files and just before completion, hence the last status
    // but one.
    EXPECT_EQ(frontEnd.statuses[frontEnd.statuses.size() - 2], kConverting);
    EXPECT_EQ(frontEnd.statuses.back(), kComplete);
    const auto stored = records();
    EXPECT_EQ(stored.at("USA96F 1  1")["LUN_SGL"], "5.00");
    // Unlike a blank, "0.00" is a stored value; the pass leaves it in this record.
    EXPECT_EQ(stored.at("USA96F 1 69")["LUN_SGL"], "0.00");
    for (const auto& [key, record] : stored) EXPECT_EQ(record["KOV_SGL"], "0.00") << key;
    expectTableAndIndexValid();
}

TEST_F(BatchRunTest, AFolderWithoutRateFilesStillPreparesAndCompletes)
{
    // Neither name counts as a rate file: the extension must be .csv as a whole, so .csvx is
    // passed over.
    work.write("notes.txt", "x");
    work.write("x.csvx", "x");
    frontEnd.input = work.path() + "notes.txt";
    frontEnd.multiPiece = true;
    builder->runBatch();

    EXPECT_TRUE(frontEnd.handedOver.empty());
    // With no file to take up, the box keeps what it held.
    EXPECT_EQ(frontEnd.input, work.path() + "notes.txt");
    EXPECT_EQ(frontEnd.statuses, (std::vector<std::string>{kConverting, kComplete}));
    EXPECT_TRUE(fs::exists(tablePath()));
    expectTableAndIndexValid();
}

TEST_F(BatchRunTest, HandsOverEveryMatchingEntryWhateverItIs)
{
    const std::string row = "FROM,TO,M,TIER,202\n1,1,,,5\n";
    // Matches by its extension, but its name begins with ".hi", which is no country code, so it is
    // handed over and then rejected.
    work.write(".hidden_LB.csv", row);
    work.write("CAN_A_LB.Csv", row);
    // Read-only on purpose: the conversion may open its input for reading only.
    fs::permissions(work.write("USA_LUN_LB.CSV", row), fs::perms::owner_read);
    // A directory whose name matches is handed over like a file and fails when it is to be read.
    fs::create_directory(work.path() + "ZZZ.csv");
    work.write("notes.csv.txt", row);
    frontEnd.input = work.path() + "CAN_A_LB.Csv";

    const RunSummary summary = builder->runBatch();

    EXPECT_EQ(frontEnd.handedOver, (std::vector<std::string>{
                                       work.path() + ".hidden_LB.csv", work.path() + "CAN_A_LB.Csv",
                                       work.path() + "USA_LUN_LB.CSV", work.path() + "ZZZ.csv"}));
    EXPECT_EQ(frontEnd.messages,
              (std::vector<std::string>{
                  "Country code must be first 3 characters of file name, ie CAN_DUV_LB.CSV",
                  "Cannot find file " + work.path() + "ZZZ.csv"}));
    EXPECT_EQ(frontEnd.statuses.back(), kComplete);
    EXPECT_EQ(summary.filesConverted, 2);
    EXPECT_EQ(summary.filesRejected, 2);
    EXPECT_EQ(records().count("USA96T 2  1"), 1u);  // from the read-only file
    EXPECT_EQ(records().count("CAN96T 2  1"), 1u);
}

TEST_F(BatchRunTest, AMissingTemplateEndsTheRunBeforeAnyFile)
{
    // The table is created from this file in the application folder, so without it there is
    // nothing to prepare.
    fs::remove(app.path() + "corvels.dbf");
    work.write("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,5\n");
    frontEnd.input = work.path() + "typed by the user";
    frontEnd.multiPiece = true;

    // The run returns normally here: the missing template is a message to the user, not an
    // exception.
    builder->runBatch();

    EXPECT_EQ(frontEnd.messages,
              std::vector<std::string>{"Missing corvels.dbf, need this file in the application "
                                       "path in order to create the vessa table"});
    // Not even the completion status appears, nor that of the multi-piece pass, although the pass
    // was chosen.
    EXPECT_TRUE(frontEnd.statuses.empty());
    EXPECT_TRUE(frontEnd.handedOver.empty());
    EXPECT_EQ(frontEnd.input, work.path() + "typed by the user");
    EXPECT_TRUE(frontEnd.commandsEnabled);
    EXPECT_FALSE(fs::exists(tablePath()));
}

TEST_F(BatchRunTest, AnErrorEndsTheRunAndLeavesTheFrontEndIdle)
{
    const std::string row = "FROM,TO,M,TIER,202\n1,1,,,5\n";
    work.write("CAN_A_LB.CSV", row);
    // The empty line is what fails: it has no field at index 1. The row before it is already
    // converted by then and the row after it is never reached.
    work.write("CAN_B_LB.CSV", "FROM,TO,M,TIER,202\n1,2,,,5\n\n1,3,,,5\n");
    work.write("CAN_C_LB.CSV", "FROM,TO,M,TIER,202\n1,4,,,5\n");
    frontEnd.input = work.path() + "CAN_A_LB.CSV";
    frontEnd.multiPiece = true;

    try {
        builder->runBatch();
        // Leaves the test at once if the run returns, since what follows holds only after an
        // error.
        FAIL() << "no error";
    } catch (const RunError& error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (1)");
    }

    EXPECT_TRUE(frontEnd.commandsEnabled);
    EXPECT_EQ(frontEnd.events.back(), "commands: on");
    EXPECT_EQ(frontEnd.handedOver.size(), 2u);  // C was not taken up
    EXPECT_FALSE(sawStatus(kConverting));
    EXPECT_FALSE(sawStatus(kComplete));
    const auto stored = records();
    EXPECT_EQ(stored.size(), 2u);  // A's record and B's first row stay
    EXPECT_EQ(stored.count("CAN96T 2  2"), 1u);
    // The summary is read from the builder because the call threw and returned none. B counts as
    // not converted, yet its first row is among the records added.
    EXPECT_EQ(builder->summary().filesConverted, 1);
    EXPECT_EQ(builder->summary().recordsAdded, 2);
    expectTableAndIndexValid();
}

TEST_F(BatchRunTest, WhatWasWrittenBeforeAnErrorIsCommittedByTheErrorsEnd)
{
    work.write("CAN_A_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,5\n");
    work.write("CAN_B_LB.CSV", "FROM,TO,M,TIER,202\n1,2,,,5\n\n1,3,,,5\n");
    frontEnd.input = work.path() + "CAN_A_LB.CSV";
    EXPECT_THROW(builder->runBatch(), RunError);

    // A crash right after the error leaves the files as they are on disk now.
    vessa::testing::TempFolder crashed;
    // The journal, if there is one, is copied too, as it belongs to what a crash would leave. The
    // copy is made while the builder still exists, so nothing its destructor might write can help
    // the test pass.
    for (const char* name : {"vessa.dbf", "vessa.cdx", "vessa.dbf-journal"}) {
        if (fs::exists(work.path() + name))
            fs::copy_file(work.path() + name, crashed.path() + name);
    }
    auto table = tables::Table::open(crashed.path() + "vessa.dbf");
    ASSERT_TRUE(table.ok()) << table.status().message();
    EXPECT_EQ(table.value()->recordCount(), 2u);  // A's record and B's first row
    ASSERT_TRUE(table.value()->selectTag("KEY").isOk());
    // Seeking by tag shows that the index was committed along with the table, not the records
    // alone.
    const auto found = table.value()->seek("CAN96T 2  2");
    ASSERT_TRUE(found.ok());
    EXPECT_TRUE(found.value());
}

// The files of a run are read one ahead of their conversion; the input box
// still says which file each step converts, and a file it names that the
// run did not plan is read at its turn.
TEST_F(BatchRunTest, TheInputBoxStillChoosesTheFileEachStepConverts)
{
    work.write("CAN_A_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,5\n");
    work.write("CAN_B_LB.CSV", "FROM,TO,M,TIER,202\n1,2,,,6\n");
    work.write("CAN_C_LB.CSV", "FROM,TO,M,TIER,202\n1,3,,,7\n");
    // The .txt extension keeps this file out of the folder's list, so it can be converted only if
    // the input box names it.
    const std::string other = work.write("CAN_X_LB.txt", "FROM,TO,M,TIER,202\n1,4,,,8\n");
    frontEnd.input = work.path();
    // Runs while the run reports "Processing" for A, before A is converted. After the swap the box
    // no longer names A, so the condition does not hold again.
    frontEnd.onStatus = [&] {
        if (frontEnd.input == work.path() + "CAN_A_LB.CSV") frontEnd.input = other;
    };
    const RunSummary summary = builder->runBatch();

    EXPECT_TRUE(summary.completed);
    // X in place of A, then B and C; the weights 4, 2 and 3 in the keys tell whose row was stored.
    EXPECT_EQ(summary.filesConverted, 3);
    const auto stored = records();
    EXPECT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored.count("CAN96T 2  1"), 0u);  // A was never converted
    EXPECT_EQ(stored.at("CAN96T 2  4")["LUN_SGL"], "8.00");
    EXPECT_EQ(stored.at("CAN96T 2  2")["LUN_SGL"], "6.00");
    EXPECT_EQ(stored.at("CAN96T 2  3")["LUN_SGL"], "7.00");
    expectTableAndIndexValid();
}

// Memory that runs out in the middle of a run may leave a record half
// stored: the run keeps nothing, says so, and a table that was there keeps
// its bytes; a new one never appears.
TEST_F(BatchRunTest, MemoryThatRunsOutKeepsNothingOfTheRun)
{
    // The new table comes first; the second round starts by removing any table and index, so
    // neither depends on the other.
    for (const bool tableThere : {false, true}) {
        SCOPED_TRACE(tableThere ? "a table that was there" : "a new table");
        for (const char* name : {"vessa.dbf", "vessa.cdx"}) fs::remove(work.path() + name);
        work.write("CAN_A_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,5\n");
        work.write("CAN_B_LB.CSV", "FROM,TO,M,TIER,202\n1,2,,,5\n");
        frontEnd.input = work.path() + "CAN_A_LB.CSV";
        frontEnd.onStatus = nullptr;
        if (tableThere) builder->runBatch();
        const bool existed = fs::exists(work.path() + "vessa.dbf");
        ASSERT_EQ(existed, tableThere);
        // The empty state only fills the variable in the first round, which ends before the
        // comparison.
        const FileState before = existed ? fileState(work.path() + "vessa.dbf") : FileState{};

        // A now holds one rate that changes a stored record and one that needs a new record, so
        // both kinds of write are there to be undone.
        work.write("CAN_A_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,6\n1,3,,,6\n");
        frontEnd.input = work.path() + "CAN_A_LB.CSV";
        // Otherwise the completion status of the first run would still be found after the failed
        // one.
        frontEnd.statuses.clear();
        frontEnd.onStatus = [&] {
            // Waits for B's status, by which time A has been converted and the run has something
            // to lose.
            if (frontEnd.statuses.back().find("CAN_B_LB.CSV") != std::string::npos)
                throw std::bad_alloc();
        };
        try {
            builder->runBatch();
            FAIL() << "no error";
        } catch (const RunError& error) {
            EXPECT_EQ(std::string(error.what()), "Not enough memory to build " + work.path() +
                                                     "vessa.dbf: nothing of this run was written.");
        }
        frontEnd.onStatus = nullptr;
        EXPECT_TRUE(frontEnd.commandsEnabled);
        EXPECT_FALSE(sawStatus(kComplete));
        EXPECT_FALSE(fs::exists(work.path() + "vessa.dbf-journal"));
        if (!tableThere) {
            EXPECT_FALSE(fs::exists(work.path() + "vessa.dbf"));
            EXPECT_FALSE(fs::exists(work.path() + "vessa.cdx"));
            std::vector<std::string> left;
            // The inputs are the only .CSV files here, so whatever else is found was left by the
            // run, temporary files included.
            for (const auto& entry : fs::directory_iterator(work.path()))
                if (entry.path().extension() != ".CSV") left.push_back(entry.path().string());
            // The message is evaluated only when the check fails, so front() is never called on an
            // empty list.
            EXPECT_TRUE(left.empty()) << left.front();
            continue;
        }
        EXPECT_TRUE(fileState(work.path() + "vessa.dbf") == before);
        const auto stored = records();
        // Weights 1 and 2 from the first run; weight 3 came only with the run that failed.
        EXPECT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored.count("CAN96T 2  3"), 0u);
        expectTableAndIndexValid();
    }
}

// Any other error that ends a run midway keeps nothing of it either, and the
// next run is a run of its own: it stores its own rates, not the lost ones.
TEST_F(BatchRunTest, AnUnforeseenErrorKeepsNothingOfTheRunAndTheNextRunStandsAlone)
{
    work.write("CAN_A_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,5\n");
    work.write("CAN_B_LB.CSV", "FROM,TO,M,TIER,202\n1,2,,,5\n");
    frontEnd.input = work.path() + "CAN_A_LB.CSV";
    builder->runBatch();
    const FileState before = fileState(work.path() + "vessa.dbf");

    // Changes weight 1 from 5 to 6 and adds weight 3, so that a later leak of either would be
    // seen.
    work.write("CAN_A_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,6\n1,3,,,6\n");
    frontEnd.input = work.path() + "CAN_A_LB.CSV";
    frontEnd.onStatus = [&] {
        if (frontEnd.statuses.back().find("CAN_B_LB.CSV") != std::string::npos)
            throw std::runtime_error("unforeseen");
    };
    // This exception comes out as it was thrown, whereas running out of memory is turned into a
    // RunError with a message.
    EXPECT_THROW(builder->runBatch(), std::runtime_error);
    frontEnd.onStatus = nullptr;
    EXPECT_TRUE(fileState(work.path() + "vessa.dbf") == before);
    EXPECT_FALSE(fs::exists(work.path() + "vessa.dbf-journal"));

    work.write("CAN_A_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,7\n");
    frontEnd.input = work.path() + "CAN_A_LB.CSV";
    frontEnd.statuses.clear();
    builder->runBatch();
    EXPECT_TRUE(sawStatus(kComplete));
    const auto stored = records();
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.count("CAN96T 2  3"), 0u);
    std::vector<std::string> rates;
    // Only rates carry a decimal point, so this gathers the record's rates from whatever columns
    // they are in. Just 7.00 may be there: a 6.00 would come from the failed run.
    for (const auto& [field, value] : stored.at("CAN96T 2  1").fields)
        if (value.find('.') != std::string::npos) rates.push_back(value);
    EXPECT_EQ(rates, std::vector<std::string>{"7.00"});
    expectTableAndIndexValid();
}

TEST_F(BatchRunTest, AnInputBoxWithoutFolderUsesTheCurrentFolder)
{
    work.write("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,5\n");
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so it is put back before the checks.
    fs::current_path(work.path());
    frontEnd.input = "USA_LUN_LB.CSV";
    builder->runBatch();
    fs::current_path(before);

    // The name is handed over bare, just as the box gave it, with no "./" in front.
    EXPECT_EQ(frontEnd.handedOver, std::vector<std::string>{"USA_LUN_LB.CSV"});
    EXPECT_TRUE(frontEnd.messages.empty());
    EXPECT_EQ(records().at("USA96T 2  1")["LUN_SGL"], "5.00");
}

// A single run converts the one file the input box names into a table that must already exist; it
// neither creates the table nor runs the multi-piece pass.
class SingleRunTest : public RateTableFixture {};

TEST_F(SingleRunTest, ConvertsTheNamedFileWithoutPreparationOrPass)
{
    ASSERT_TRUE(prepare());
    work.write("CAN_B_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,9\n");  // not taken up
    // Column 102 puts 4 into KOV for zone 2 and 203 puts 5 into LUN for zone 3: two keys, so two
    // records.
    frontEnd.input = work.write("USA_LUN_LB.CSV", "FROM,TO,M,TIER,102,203\n1,1,,,4,5\n");
    frontEnd.multiPiece = true;

    const RunSummary summary = builder->runSingle();

    const std::string processing = "Processing " + frontEnd.input;
    // A single run reports the file twice, where a batch run reports each file once.
    EXPECT_EQ(frontEnd.statuses, (std::vector<std::string>{processing, processing, kComplete}));
    EXPECT_EQ(frontEnd.events.front(), "commands: off");
    EXPECT_EQ(frontEnd.events.back(), "commands: on");
    const auto stored = records();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.at("USA96T 2  1")["KOV_SGL"], "4.00");  // no pass ran
    EXPECT_EQ(summary.filesConverted, 1);
    EXPECT_EQ(summary.recordsAdded, 2);
}

TEST_F(SingleRunTest, WithoutARateTableTheFileIsRefusedAndTheRunCompletes)
{
    frontEnd.input = work.write("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,5\n");
    const RunSummary summary = builder->runSingle();
    ASSERT_EQ(frontEnd.messages.size(), 1u);
    // Checks only that the message begins this way; the text after the path is left open.
    EXPECT_EQ(frontEnd.messages[0].rfind("Cannot open the rate table " + tablePath(), 0), 0u);
    EXPECT_EQ(frontEnd.statuses.back(), kComplete);
    EXPECT_EQ(summary.filesRejected, 1);
    EXPECT_FALSE(fs::exists(tablePath()));
}

TEST_F(SingleRunTest, AnErrorPropagatesWithTheCommandsEnabledAgain)
{
    ASSERT_TRUE(prepare());
    // The header has one field and the row five, so the rate has no column heading to take its
    // zone from, and the run ends in an error.
    frontEnd.input = work.write("USA_LUN_LB.CSV", "FROM\n1,1,,,5\n");
    EXPECT_THROW(builder->runSingle(), RunError);
    EXPECT_TRUE(frontEnd.commandsEnabled);
    EXPECT_EQ(frontEnd.statuses.back(), "Processing " + frontEnd.input);
}

}  // namespace
}  // namespace vessa
