// SPDX-License-Identifier: MIT
// PrepareRateTable and EnsureKeyIndex: the rate table and its KEY tag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "batch/key_index.h"
#include "tables/file_io.h"
#include "testing/rate_table_fixture.h"

namespace vessa {
namespace {

namespace fs = std::filesystem;
using testing::RateTableFixture;

// Drives rate table preparation and the multi-piece pass through a fixture with two folders: app,
// which holds the template corvels.dbf, and work, which receives the table and its index. A test
// arranges files there, calls prepare() or the pass, then checks the result, the messages given to
// the front end and what lies on disk. In the tests that convert rate files, prepare() comes
// first, since the conversions write into the table it made. Snapshots from records() taken before
// and after a step show which fields it changed.
class PrepareRateTableTest : public RateTableFixture {
protected:
    std::string indexPath() const { return work.path() + "vessa.cdx"; }
};

const char* const kMissingTemplate =
    "Missing corvels.dbf, need this file in the application path in order to create the vessa "
    "table";

TEST_F(PrepareRateTableTest, CopiesTheTemplateAndMakesTheKeyTag)
{
    ASSERT_TRUE(prepare());
    EXPECT_TRUE(frontEnd.messages.empty());
    EXPECT_TRUE(fs::exists(tablePath()));
    EXPECT_TRUE(fs::exists(indexPath()));
    EXPECT_TRUE(testing::dumpTable(tablePath()).empty());
    const tables::IndexReport report = testing::verifyWrittenTable(tablePath());
    EXPECT_TRUE(report.ok()) << report.firstProblems(5);
    EXPECT_EQ(report.tags.size(), 1u);
}

// Header codes 202 and 245 mean zones 2 and 45, so the one row of weight 1 gives two records,
// "USA96T 2  1" and "USA96T45  1". Both must survive when only the index is made again.
TEST_F(PrepareRateTableTest, MakesAMissingIndexForAnExistingTableLeavingItsRecords)
{
    ASSERT_TRUE(prepare());
    convert("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202,245\n1,1,,,10.5,3\n");
    const auto before = records();
    fs::remove(indexPath());
    fs::remove(app.path() + "corvels.dbf");  // an existing table never needs the template

    ASSERT_TRUE(prepare());
    EXPECT_TRUE(frontEnd.messages.empty());
    const auto after = records();
    ASSERT_EQ(after.size(), 2u);
    for (const auto& [key, record] : before) EXPECT_EQ(after.at(key).fields, record.fields);
    expectTableAndIndexValid();

    // Records are found through the new tag: converting again adds nothing.
    convert("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202,245\n1,1,,,11,4\n");
    EXPECT_EQ(testing::dumpTable(tablePath()).size(), 2u);
    // Code 245 is the second rate column, so this key takes the 4 of the second conversion in
    // place of the earlier 3. Had the new tag missed the record, a duplicate would have been
    // added.
    EXPECT_EQ(records().at("USA96T45  1")["LUN_SGL"], "4.00");
}

TEST_F(PrepareRateTableTest, OnlyChecksTheTagWhenTableAndIndexExist)
{
    ASSERT_TRUE(prepare());
    const auto tableTime = fs::last_write_time(tablePath());
    // With the template gone, a preparation that tried to copy it again would fail with a message,
    // so success here shows that the existing table is enough.
    fs::remove(app.path() + "corvels.dbf");

    ASSERT_TRUE(prepare());
    EXPECT_TRUE(frontEnd.messages.empty());
    EXPECT_EQ(fs::last_write_time(tablePath()), tableTime);  // not copied again
    expectTableAndIndexValid();
}

TEST_F(PrepareRateTableTest, KeepsEveryTagOfAForeignIndex)
{
    const std::string fixtures = testing::fixturesDir().string() + "/";
    testing::copyWritable(fixtures + "multitag.dbf", tablePath());
    testing::copyWritable(fixtures + "multitag.cdx", indexPath());

    ASSERT_TRUE(prepare());
    const tables::IndexReport report = testing::verifyWrittenTable(tablePath());
    EXPECT_TRUE(report.ok()) << report.firstProblems(5);
    // An index made from nothing holds one tag, as the first test shows; seven therefore means the
    // existing index was kept rather than replaced.
    EXPECT_EQ(report.tags.size(), 7u);
}

TEST_F(PrepareRateTableTest, RefusesWhenTableAndTemplateAreBothMissing)
{
    fs::remove(app.path() + "corvels.dbf");
    EXPECT_FALSE(prepare());
    // Comparing the whole vector checks both the wording and that it is reported just once.
    EXPECT_EQ(frontEnd.messages, std::vector<std::string>{kMissingTemplate});
    EXPECT_FALSE(fs::exists(tablePath()));
    EXPECT_FALSE(fs::exists(indexPath()));
}

TEST_F(PrepareRateTableTest, AFolderNamedLikeTheTemplateIsNoTemplate)
{
    fs::remove(app.path() + "corvels.dbf");
    // A folder passes a plain existence check, so the template has to be tested as a regular file
    // for this case to be refused with the same message.
    fs::create_directory(app.path() + "corvels.dbf");
    EXPECT_FALSE(prepare());
    EXPECT_EQ(frontEnd.messages, std::vector<std::string>{kMissingTemplate});
}

TEST_F(PrepareRateTableTest, AnIndexThatCannotBeMadeEndsThePreparationWithAMessage)
{
    // The table is put in place before the fault is armed; otherwise copying the template could be
    // the write that fails, and the index would never be reached.
    testing::copyWritable(app.path() + "corvels.dbf", tablePath());
    // The table verifies (reading alone), then the index's first write fails.
    tables::IoFaults::failAfter(0);
    const bool prepared = prepare();
    // Reset before the first assertion: a failing ASSERT returns from the test at once and would
    // leave the fault armed for whatever runs next.
    tables::IoFaults::reset();
    EXPECT_FALSE(prepared);
    ASSERT_EQ(frontEnd.messages.size(), 1u);
    const std::string prefix = "Cannot prepare the index " + indexPath() + ": ";
    EXPECT_EQ(frontEnd.messages[0].substr(0, prefix.size()), prefix);
    EXPECT_NE(frontEnd.messages[0].find("Input/output error"), std::string::npos);
    EXPECT_FALSE(fs::exists(indexPath()));
}

// A table without its index is still verified before the run writes into it.
TEST_F(PrepareRateTableTest, ADamagedTableWithoutItsIndexEndsThePreparation)
{
    // The file exists, so preparation takes it as the table and does not fall back to the
    // template, which is still there in the app folder.
    work.write("vessa.dbf", "not a table");
    EXPECT_FALSE(prepare());
    ASSERT_EQ(frontEnd.messages.size(), 1u);
    const std::string prefix =
        "The rate table " + tablePath() + " is damaged, nothing was written: ";
    EXPECT_EQ(frontEnd.messages[0].substr(0, prefix.size()), prefix);
    EXPECT_FALSE(fs::exists(indexPath()));
}

TEST_F(PrepareRateTableTest, ATemplateThatCannotBeCopiedEndsThePreparationWithAMessage)
{
    const std::string folder = work.path() + "missing/";
    // Called directly to pass a work folder that does not exist; the template is present, so the
    // failure comes from the destination of the copy.
    EXPECT_FALSE(builder->PrepareRateTable(folder, app.path()));
    ASSERT_EQ(frontEnd.messages.size(), 1u);
    const std::string& message = frontEnd.messages[0];
    const std::string prefix =
        "Cannot create the rate table " + folder + "vessa.dbf from corvels.dbf: ";
    const std::string reason = std::strerror(ENOENT);  // the system's, for the missing folder
    EXPECT_EQ(message.substr(0, prefix.size()), prefix) << message;
    // The min keeps the subtraction from wrapping below zero when the message is shorter than the
    // reason; substr would then throw instead of letting the comparison fail and print the
    // message.
    EXPECT_EQ(message.substr(message.size() - std::min(message.size(), reason.size())), reason)
        << message;
}

class MultiPiecePassTest : public RateTableFixture {};

// With no records to visit, the pass must neither add one nor report anything, and the table and
// index must still verify.
TEST_F(MultiPiecePassTest, LeavesAnEmptyTableEmpty)
{
    ASSERT_TRUE(prepare());
    builder->RunMultiPiecePass(work.path());
    EXPECT_TRUE(frontEnd.messages.empty());
    EXPECT_TRUE(testing::dumpTable(tablePath()).empty());
    expectTableAndIndexValid();
}

TEST_F(MultiPiecePassTest, RewritesTheSinglePieceColumnsOfEveryRecordOnly)
{
    ASSERT_TRUE(prepare());
    convert("USA_KOV_LB.CSV", "FROM,TO,M,TIER,102\n1,1,,,4\n");
    convert("USA_KOV_LB.CSV", "FROM,TO,M,TIER,102\n1,1,,,5\n1,99999.5,,,1\n");  // KOV_MTL
    convert("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,7\n1,2,,,8\n");
    convert("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202\n1,2,,,9\n1,99999.5,,,1\n");  // LUN_MTL
    convert("CAN_DUV_LB.CSV", "FROM,TO,M,TIER,301\n1,3,,,6\n");
    const auto before = records();
    // Zone 2 with weights 1 and 2 and the CAN zone 1 with weight 3 make three keys; the 99999.5
    // rows of the two USA files share the fourth.
    ASSERT_EQ(before.size(), 4u);

    builder->RunMultiPiecePass(work.path());

    const auto after = records();
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [key, record] : after) {
        // Both KOV_ columns must read zero in each record, even in the CAN one, which no KOV file
        // wrote.
        EXPECT_EQ(record["KOV_SGL"], "0.00") << key;
        EXPECT_EQ(record["KOV_MTL"], "0.00") << key;
        // LUN_SGL takes LUN_MTL, 0 where that was blank.
        const std::string multi = before.at(key)["LUN_MTL"];
        EXPECT_EQ(record["LUN_SGL"], multi.empty() ? "0.00" : multi) << key;
        for (const auto& [field, value] : record.fields) {
            // These three columns are checked above; whatever else the record holds must equal the
            // snapshot, so a stray write to another column shows up here.
            if (field == "KOV_SGL" || field == "KOV_MTL" || field == "LUN_SGL") continue;
            EXPECT_EQ(value, before.at(key)[field]) << key << " " << field;
        }
    }
    // Weight 2 held 8 from the single-piece file and 9 from the multi-piece one, so the 9 moves
    // over; weight 1 has no multi-piece rate and drops to zero.
    EXPECT_EQ(after.at("USA96T 2  2")["LUN_SGL"], "9.00");
    EXPECT_EQ(after.at("USA96T 2  1")["LUN_SGL"], "0.00");  // held 7 before
    EXPECT_EQ(after.at("CAN96T 1  3")["DUVA_PKG"], "6.00");
    expectTableAndIndexValid();
}

// Unlike preparation, which answers false and leaves a message, the pass throws RunError and gives
// the front end nothing.
TEST_F(MultiPiecePassTest, ATableThatCannotBeOpenedEndsTheRun)
{
    work.write("vessa.dbf", "not a table");
    try {
        builder->RunMultiPiecePass(work.path());
        ADD_FAILURE() << "no error raised";
    } catch (const RunError& error) {
        EXPECT_EQ(
            std::string(error.what()).rfind("Cannot open the rate table " + tablePath() + ": ", 0),
            0u);
    }
    EXPECT_TRUE(frontEnd.messages.empty());
}

}  // namespace
}  // namespace vessa
