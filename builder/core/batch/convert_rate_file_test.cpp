// SPDX-License-Identifier: MIT
// ConvertRateFile against the real table layer: the frame of one conversion.
#include <gtest/gtest.h>

#include <filesystem>

#include "tables/table.h"
#include "testing/rate_table_fixture.h"

namespace vessa {
namespace {

using testing::RateTableFixture;

// These tests drive ConvertRateFile with real files and tables in a scratch folder, then compare
// the messages, status texts, raised errors, summary counts and stored records. Refusals show up
// as messages counted in filesRejected, while errors found in mid-file arrive as RunError. A front
// end double supplies the input path and can change the surroundings during the status update,
// between the name check and the opening of the table. Counts in the builder's summary add up over
// the conversions of one test, so expected totals cover the earlier calls too.
class ConvertRateFileTest : public RateTableFixture {
protected:
    // The ASSERT makes a failed preparation fatal, and gtest then skips the test body, so no test
    // runs against a table that was not made.
    void SetUp() override
    {
        RateTableFixture::SetUp();
        ASSERT_TRUE(prepare());
    }

    // Converts and expects the conversion to end with exactly this raised error.
    void convertExpectingError(const std::string& name, const std::string& text,
                               const std::string& error)
    {
        // Only RunError is caught, so another exception type fails the test as uncaught. The
        // ADD_FAILURE covers a conversion that ends normally, which would otherwise pass
        // unnoticed.
        try {
            convert(name, text);
            ADD_FAILURE() << "no error raised, expected " << error;
        } catch (const RunError& raised) {
            EXPECT_EQ(std::string(raised.what()), error);
        }
    }
};

// One row with rates for zones 2 and 45. The rate 0 makes no record, so this text yields exactly
// one record, for zone 2 and weight 1.
const char* const kRow = "FROM,TO,M,TIER,202,245\n1,1,,,10.5,0\n";

// With create false the file is not written, so the path points at nothing and the name itself is
// a valid one.
struct RejectCase {
    std::string name;  // the file's name, or a name under a missing folder
    bool create;
    std::string message;  // "=" stands for "Cannot find file " + path
};

class RejectedNameTest : public ConvertRateFileTest,
                         public ::testing::WithParamInterface<RejectCase> {};

TEST_P(RejectedNameTest, IsRefusedWithItsMessageBeforeAnythingIsOpened)
{
    // ConvertRateFile is called directly because some cases need a path at which no file exists.
    const RejectCase& c = GetParam();
    frontEnd.input = c.create ? work.write(c.name, kRow) : work.path() + c.name;
    builder->ConvertRateFile();

    const std::string expected =
        c.message == "=" ? "Cannot find file " + frontEnd.input : c.message;
    EXPECT_EQ(frontEnd.messages, std::vector<std::string>{expected});
    // The status is shown after the name check and before the table is opened, so an empty list
    // proves that the refusal came before both.
    EXPECT_TRUE(frontEnd.statuses.empty());
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(builder->summary().filesRejected, 1);
    EXPECT_EQ(builder->summary().filesConverted, 0);
}

const char* const kCountry =
    "Country code must be first 3 characters of file name, ie CAN_DUV_LB.CSV";
const char* const kUnit =
    "File name MUST contain the UofM before the file extension, ie USA_LUN_KG.CSV";

// MEX_LUN_XX.CSV breaks both rules and pins the order of the checks. USA_LUN_KG has its unit but
// no extension, LBS is not cut down to LB, and the leading dot makes the first three characters
// ".us" instead of "usa".
INSTANTIATE_TEST_SUITE_P(Names, RejectedNameTest,
                         ::testing::Values(RejectCase{"USA_LUN_LB.CSV", false, "="},
                                           RejectCase{"none/USA_LUN_LB.CSV", false, "="},
                                           RejectCase{"MEX_LUN_LB.CSV", true, kCountry},
                                           RejectCase{"MEX_LUN_XX.CSV", true,
                                                      kCountry},  // country comes first
                                           RejectCase{"USA_LUN_KG", true, kUnit},
                                           RejectCase{"USA_LUN_LBS.CSV", true, kUnit},
                                           RejectCase{".usa_LUN_LB.csv", true, kCountry}));

// The name passes the rules and the path exists, so a plain existence check would let it through.
// A folder must get the same message as a missing file.
TEST_F(ConvertRateFileTest, AFolderNamedLikeARateFileIsNotFound)
{
    std::filesystem::create_directory(work.path() + "USA_LUN_LB.CSV");
    frontEnd.input = work.path() + "USA_LUN_LB.CSV";
    builder->ConvertRateFile();
    EXPECT_EQ(frontEnd.messages, std::vector<std::string>{"Cannot find file " + frontEnd.input});
}

TEST_F(ConvertRateFileTest, AcceptsNamesInAnyCaseAndFoldersWithDots)
{
    // The dot in the folder's name must not be taken for the start of the file's extension. The
    // folder gets its own prepared table because the conversion opens the one beside the rate
    // file.
    const std::string folder = work.path() + "v1.2/";
    std::filesystem::create_directory(folder);
    ASSERT_TRUE(builder->PrepareRateTable(folder, app.path()));
    convert("v1.2/usa_lun_kg.csv", kRow);

    EXPECT_TRUE(frontEnd.messages.empty());
    EXPECT_EQ(frontEnd.statuses, std::vector<std::string>{"Processing " + frontEnd.input});
    // The table used is the one beside the file, not the working folder's.
    EXPECT_TRUE(records().empty());
    const auto beside = testing::recordsByKey(folder + "vessa.dbf");
    ASSERT_EQ(beside.size(), 1u);
    // The key holds USA in capitals although the file name is in small letters, F for a KG file,
    // zone 2 padded to two characters and weight 1 padded to three.
    EXPECT_EQ(beside.at("USA96F 2  1")["LB"], "F");
}

struct ShortFileCase {
    std::string text;
};

class ShortFileTest : public ConvertRateFileTest,
                      public ::testing::WithParamInterface<ShortFileCase> {};

// The status text appears here, unlike for a refused name, because the lines are read only after
// the table is open. The validity check at the end shows that this early return leaves table and
// index intact.
TEST_P(ShortFileTest, IsRefusedAfterTheTableWasOpenedAndClosed)
{
    convert("USA_LUN_LB.CSV", GetParam().text);
    EXPECT_EQ(frontEnd.statuses, std::vector<std::string>{"Processing " + frontEnd.input});
    EXPECT_EQ(frontEnd.messages, std::vector<std::string>{"CSV File is empty or problem reading"});
    EXPECT_TRUE(records().empty());
    expectTableAndIndexValid();
}

// A header alone is too short, with or without its line end. The last case passes its length of 16
// because a plain literal would stop at the NUL; the conversion is expected to refuse it although
// a row follows the NUL.
INSTANTIATE_TEST_SUITE_P(Files, ShortFileTest,
                         ::testing::Values(ShortFileCase{""}, ShortFileCase{"FROM,TO,M,TIER,202"},
                                           ShortFileCase{"FROM,TO,M,TIER,202\r\n"},
                                           ShortFileCase{std::string("FROM,TO\0\n1,1,,,5", 16)}));

struct HeaderCase {
    std::string header;
    std::string lastLine;
    std::string outcome;  // "" accepted, "message: ..." refused, else the raised error
};

class HeaderTest : public ConvertRateFileTest, public ::testing::WithParamInterface<HeaderCase> {};

// The three kinds of outcome follow the ways a conversion can end: converted, refused with a
// message, or stopped by a raised error. The table must be valid after all of them.
TEST_P(HeaderTest, IsCheckedInOrderReadingOnlyTheFieldsItNeeds)
{
    const HeaderCase& c = GetParam();
    const std::string text = c.header + "\n" + c.lastLine + "\n";
    if (c.outcome.empty()) {
        convert("USA_LUN_LB.CSV", text);
        EXPECT_TRUE(frontEnd.messages.empty());
        EXPECT_EQ(builder->summary().filesConverted, 1);
    } else if (c.outcome.rfind("message: ", 0) == 0) {
        convert("USA_LUN_LB.CSV", text);
        EXPECT_EQ(frontEnd.messages, std::vector<std::string>{c.outcome.substr(9)});
    } else {
        convertExpectingError("USA_LUN_LB.CSV", text, c.outcome);
    }
    expectTableAndIndexValid();
}

// One exact match is enough: FROM in field 0, TO in field 1 or TIER in field 3, with case and
// spaces counting. The index in an error shows how far the check got. "X,Y,Z" matches neither of
// the first two names and fails on field 3, while "FROM" matches at once and fails on field 4, the
// first rate column. An empty last line still counts as a row, so it raises an index error instead
// of the message for a short file.
INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderTest,
    ::testing::Values(
        HeaderCase{"FROM,TO,M,TIER,202", "1,1,,,5", ""},
        HeaderCase{"A,B,C,TIER,201", "1,1,,,5", ""}, HeaderCase{" FROM,TO,x,y,201", "1,1,,,5", ""},
        HeaderCase{"FROM,x,x,x,201", "1,1,,,5", ""},
        HeaderCase{"from,to,x,tier,201", "1,1,,,5", "message: Format of CSV file is incorrect"},
        HeaderCase{"FROM ,TO ,x, TIER,201", "1,1,,,5", "message: Format of CSV file is incorrect"},
        HeaderCase{"", "1,1,,,5", "List index out of bounds (0)"},
        HeaderCase{"X", "1,1,,,5", "List index out of bounds (1)"},
        HeaderCase{"X,Y,Z", "1,1,,,5", "List index out of bounds (3)"},
        HeaderCase{"FROM", "1,1,,,5", "List index out of bounds (4)"},
        HeaderCase{"FROM,TO,M,TIER", "1,1,,,5", "List index out of bounds (4)"},
        HeaderCase{"FROM,TO,M,TIER,202", "", "List index out of bounds (1)"},
        HeaderCase{"FROM,TO,M,TIER,202", "7", "List index out of bounds (1)"}));

// The path is swapped inside ShowStatus, after checkRateFilePath has run. "anything.csv" would not
// pass the name check, so the USA, T and LUN in the result can only come from the first name,
// while zone 5, weight 3 and the rate 7 come from the second file.
TEST_F(ConvertRateFileTest, ReadsTheInputBoxAgainAfterTheStatusUpdate)
{
    testing::TempFolder other;
    ASSERT_TRUE(builder->PrepareRateTable(other.path(), app.path()));
    const std::string otherFile = other.write("anything.csv", "FROM,TO,M,TIER,205\n1,3,,,7\n");
    frontEnd.onStatus = [&] { frontEnd.input = otherFile; };

    convert("USA_LUN_LB.CSV", kRow);

    // Name checks used the first path; the table and the lines come from the second.
    EXPECT_TRUE(records().empty());
    const auto written = testing::recordsByKey(other.path() + "vessa.dbf");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.at("USA96T 5  3")["LUN_SGL"], "7.00");
}

// The table is already open when the read fails, so the error must close it on its way out.
TEST_F(ConvertRateFileTest, AFileThatCannotBeReadRaisesCannotOpenFileAndReleasesTheTable)
{
    // The file goes away between the existence check and the reading.
    frontEnd.onStatus = [&] { std::filesystem::remove(frontEnd.input); };
    convertExpectingError("USA_LUN_LB.CSV", kRow,
                          "Cannot open file " + work.path() + "USA_LUN_LB.CSV");
    EXPECT_TRUE(frontEnd.messages.empty());

    // Without this reset the hook would delete the second file as well. The conversion that
    // follows shows that the table can be opened again.
    frontEnd.onStatus = nullptr;
    convert("USA_LUN_LB.CSV", kRow);
    EXPECT_EQ(records().size(), 1u);
    expectTableAndIndexValid();
}

// The first row stores zones 2 and 45, the empty line raises the error, and the row for weight 2
// is not reached. The RunError path commits before it rethrows, which is why recordsAdded is 2
// while filesConverted stays 0.
TEST_F(ConvertRateFileTest, AnErrorEndsTheFileButKeepsWhatWasWrittenAndClosesTheTable)
{
    convertExpectingError("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202,245\n1,1,,,10.5,2\n\n1,2,,,11,12\n",
                          "List index out of bounds (1)");
    auto stored = records();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.at("USA96T45  1")["LUN_SGL"], "2.00");
    expectTableAndIndexValid();
    EXPECT_EQ(builder->summary().recordsAdded, 2);
    EXPECT_EQ(builder->summary().filesConverted, 0);

    // The table was released: the next file opens it again and finds the keys.
    convert("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,3\n");
    // The rate for zone 2 is updated from 10.5 to 3 and the count stays at two, so the key written
    // before the error was found through the index.
    EXPECT_EQ(records().at("USA96T 2  1")["LUN_SGL"], "3.00");
    EXPECT_EQ(records().size(), 2u);
    expectTableAndIndexValid();
}

// The rows write 3, 3, 3 and 2 rates, the empty cell being skipped, which makes 11. The weight-1
// row updates the three records of the first row, leaving 8 added. The second run finds all its
// keys, so it adds nothing and updates 11.
TEST_F(ConvertRateFileTest, SameFileTwiceGivesTheSameRecordsWithoutDuplicateKeys)
{
    const std::string text =
        "FROM,TO,M,TIER,202,245,261\n0,0,,,1,2,3\n1,1,,,4,5,6\n2,500,M,,7,8,9\n3,227,,,1,,2\n";
    convert("USA_LUN_LB.CSV", text);
    const auto first = records();
    EXPECT_EQ(builder->summary().recordsAdded, 8);
    EXPECT_EQ(builder->summary().recordsUpdated, 3);  // the weight-1 row meets the weight-0 records

    convert("USA_LUN_LB.CSV", text);
    // Starting at -1 makes the check fail if the count is not filled in.
    int duplicates = -1;
    const auto second = records(&duplicates);
    EXPECT_EQ(duplicates, 0);
    ASSERT_EQ(second.size(), first.size());
    for (const auto& [key, record] : first) EXPECT_EQ(second.at(key).fields, record.fields) << key;
    EXPECT_EQ(builder->summary().recordsAdded, 8);
    EXPECT_EQ(builder->summary().recordsUpdated, 3 + 11);
    // A map by key would hide two records with the same key, so the rows of the table itself are
    // counted as well.
    EXPECT_EQ(testing::dumpTable(tablePath()).size(), 8u);
    expectTableAndIndexValid();
}

TEST_F(ConvertRateFileTest, UpdatesATableMadeByAnotherEngineInPlace)
{
    const std::string fixtures = testing::fixturesDir().string() + "/";
    // Table and index are replaced as a pair, since an index describes only the table it was built
    // for.
    testing::copyWritable(fixtures + "keyed.dbf", tablePath());
    testing::copyWritable(fixtures + "keyed.cdx", work.path() + "vessa.cdx");

    convert("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202\n1,45,,,12.5\n1,999,,,3\n");

    const auto stored = testing::dumpTable(tablePath());
    EXPECT_EQ(stored.size(), 3003u);  // 45 was found, 999 appended
    const auto byKey = records();
    EXPECT_EQ(byKey.at("USA96T 2 45")["LUN_SGL"], "12.50");
    // KOV_SGL keeps its old value because an update writes the rate's own column and leaves the
    // record's other rates alone.
    EXPECT_EQ(byKey.at("USA96T 2 45")["KOV_SGL"], "655.19");
    EXPECT_EQ(byKey.at("USA96T 2999")["LUN_SGL"], "3.00");
    expectTableAndIndexValid();
}

// The row 0,0 writes LUN_ENV twice. The row for weight 500 writes LUN_MIN once, as its rate 0 is
// not written and so not counted as lost. The columns come from a sorted map, hence ENV before
// MIN, and the file still counts as converted.
TEST_F(ConvertRateFileTest, RatesForColumnsTheTableLacksAreReportedOnce)
{
    // A table made elsewhere with only the LUN_SGL rate column.
    testing::copyWritable(VESSA_TESTDATA_DIR "/narrow.dbf", tablePath());
    std::filesystem::remove(work.path() + "vessa.cdx");
    ASSERT_TRUE(prepare());

    convert("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202,245\n1,1,,,5,6\n0,0,,,1,2\n1,500,,,3,0\n");

    EXPECT_EQ(frontEnd.messages,
              std::vector<std::string>{"Rates of " + frontEnd.input +
                                       " not stored, the rate table lacks the columns: "
                                       "LUN_ENV (2), LUN_MIN (1)"});
    EXPECT_EQ(records().at("USA96T 2  1")["LUN_SGL"], "5.00");
    EXPECT_EQ(builder->summary().filesConverted, 1);
    expectTableAndIndexValid();
}

// The first file's 99999.99 fits, since all three lost rates belong to the second file. A rate
// that is too wide leaves an existing value as it was, and other cells of the same row are still
// stored, such as zone 45 for weight 1.
TEST_F(ConvertRateFileTest, RatesTooWideForTheirColumnAreNotStoredAndListed)
{
    convert("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202,245\n1,1,,,13.09,99999.99\n");
    convert("USA_LUN_LB.CSV",
            "FROM,TO,M,TIER,202,245\n1,1,,,1e10,12\n1,2,,,100000,1\n1,3,,,5,123456.5\n");

    EXPECT_EQ(frontEnd.messages,
              std::vector<std::string>{"Values of " + frontEnd.input +
                                       " too wide for the rate table, not stored: "
                                       "line 2 LUN_SGL 1e10, line 3 LUN_SGL 100000, "
                                       "line 4 LUN_SGL 123456.5"});
    const auto stored = records();
    EXPECT_EQ(stored.at("USA96T 2  1")["LUN_SGL"], "13.09");  // kept, not starred
    EXPECT_EQ(stored.at("USA96T45  1")["LUN_SGL"], "12.00");
    EXPECT_EQ(stored.count("USA96T 2  2"), 0u);  // no record is made for a rate it cannot hold
    EXPECT_EQ(stored.at("USA96T 2  3")["LUN_SGL"], "5.00");
    EXPECT_EQ(stored.count("USA96T45  3"), 0u);
    EXPECT_EQ(builder->summary().filesConverted, 2);
    EXPECT_EQ(builder->summary().ratesNotStored, 3);
    expectTableAndIndexValid();
}

TEST_F(ConvertRateFileTest, QuotedRowsOfRecordsThatExistListTheirOwnTexts)
{
    // Quoted rows are split into a list the next row reuses; the texts of
    // cells written at the file's end must still be their own.
    convert("USA_LUN_LB.CSV", "FROM,TO,M,TIER,202,245\n1,1,,,5,6\n1,2,,,5,6\n");
    convert("USA_LUN_LB.CSV",
            "FROM,TO,M,TIER,202,245\n"
            "\"1\",\"1\",,,\"1e10\",\"7\"\n"
            "\"1\",\"2\",,,\"8\",\"100000\",\"\",\"\",\"\",\"\",\"\",\"\"\n");

    EXPECT_EQ(frontEnd.messages,
              std::vector<std::string>{"Values of " + frontEnd.input +
                                       " too wide for the rate table, not stored: "
                                       "line 2 LUN_SGL 1e10, line 3 LUN_SGL 100000"});
    const auto stored = records();
    EXPECT_EQ(stored.at("USA96T 2  1")["LUN_SGL"], "5.00");
    EXPECT_EQ(stored.at("USA96T45  1")["LUN_SGL"], "7.00");
    EXPECT_EQ(stored.at("USA96T 2  2")["LUN_SGL"], "8.00");
    EXPECT_EQ(stored.at("USA96T45  2")["LUN_SGL"], "6.00");
    expectTableAndIndexValid();
}

// The rows carry one rate each, and in each case one key is too long, which gives the single entry
// in ratesNotStored.
struct LongKeyCase {
    int keyWidth;        // 0: the template's table
    std::string rows;    // INT HALK_ rows, zone 7
    std::string stored;  // the key that fits; none when none does
    std::string listed;  // the keys that do not, as the message lists them
};

class KeyTooLongTest : public ConvertRateFileTest,
                       public ::testing::WithParamInterface<LongKeyCase> {};

TEST_P(KeyTooLongTest, IsNeverCutAndItsRatesAreNotStored)
{
    const LongKeyCase& c = GetParam();
    if (c.keyWidth > 0) {
        // A table made elsewhere with a narrower key.
        std::filesystem::remove(tablePath());
        std::filesystem::remove(work.path() + "vessa.cdx");
        auto made = tables::Table::create(tablePath(), {{"KEY", 'C', 0, uint8_t(c.keyWidth), 0},
                                                        {"COUNTRY", 'C', 0, 3, 0},
                                                        {"YEAR", 'N', 0, 4, 0},
                                                        {"LB", 'L', 0, 1, 0},
                                                        {"ZONE", 'N', 0, 3, 0},
                                                        {"WEIGHT", 'N', 0, 6, 0},
                                                        {"HALK_PKG", 'N', 0, 12, 2}});
        // The table is closed before prepare works on the same file, and a failure in either step
        // ends the test before the conversion.
        ASSERT_TRUE(made.ok()) << made.status().message();
        ASSERT_TRUE(made.value()->close().isOk());
        ASSERT_TRUE(prepare());
    }
    convert("INT_HALK_LB.CSV", "FROM,TO,M,TIER,407\n" + c.rows);

    // 13 is the width of the KEY field in the template's table, used when the case does not make
    // its own.
    const int width = c.keyWidth > 0 ? c.keyWidth : 13;
    EXPECT_EQ(frontEnd.messages,
              std::vector<std::string>{
                  "Keys of " + frontEnd.input + " longer than the rate table's KEY field (" +
                  std::to_string(width) + " characters), their rates not stored: " + c.listed});
    const auto stored = records();
    ASSERT_EQ(stored.size(), c.stored.empty() ? 0u : 1u);
    if (!c.stored.empty()) {
        EXPECT_EQ(stored.at(c.stored)["HALK_PKG"], "5.50");  // not overwritten by a cut key
    }
    EXPECT_EQ(builder->summary().ratesNotStored, 1);
    expectTableAndIndexValid();
}

// "INT96T 7100" has 11 characters. Weight 1000 needs 12, and cut to 11 it would equal the key of
// weight 100 and replace its 5.5 with 6.5. Weight -10000 needs 14 where the template offers 13. At
// width 10 even weight 100 does not fit, so the table stays empty.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTooLongTest,
                         ::testing::Values(LongKeyCase{11, "1,100,,1,5.5\n1,1000,,1,6.5\n",
                                                       "INT96T 7100", "line 3 \"INT96T 71000\""},
                                           LongKeyCase{0, "1,100,,1,5.5\n1,-10000,,1,6.5\n",
                                                       "INT96T 7100", "line 3 \"INT96T 7-10000\""},
                                           LongKeyCase{10, "1,100,,1,5.5\n", "",
                                                       "line 2 \"INT96T 7100\""}));

// An unreadable table is a refusal, counted in filesRejected, and not a raised error. Only the
// start of the message is compared; the rest is the table layer's own error text, which just has
// to be there.
TEST_F(ConvertRateFileTest, ATableThatCannotBeOpenedEndsTheFileWithAMessage)
{
    std::filesystem::remove(work.path() + "vessa.cdx");
    work.write("vessa.dbf", "not a table");

    convert("USA_LUN_LB.CSV", kRow);

    ASSERT_EQ(frontEnd.messages.size(), 1u);
    const std::string prefix = "Cannot open the rate table " + tablePath() + ": ";
    EXPECT_EQ(frontEnd.messages[0].substr(0, prefix.size()), prefix);
    EXPECT_GT(frontEnd.messages[0].size(), prefix.size());
    EXPECT_EQ(builder->summary().filesRejected, 1);
}

}  // namespace
}  // namespace vessa
