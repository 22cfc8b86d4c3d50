// SPDX-License-Identifier: MIT
// The row loop of a conversion: weights, rate kinds, cells, keys and the PAK copy,
// checked in the stored table.
#include <gtest/gtest.h>

#include "testing/rate_table_fixture.h"

namespace vessa {
namespace {

// One expected field of one record. The value is compared as text, so a rate given as 10.5 has to
// be written here as "10.50", with the two decimals the table stores.
struct Stored {
    // The key joins the country, the year, the LB letter (T or F), the zone right-aligned in two
    // places and the weight right-aligned in at least three. "USA96T 2  1" is thus zone 2, weight
    // 1, and "INT96T 71000" is zone 7, weight 1000, with no blank between them. The blanks count:
    // a key written without them finds no record.
    std::string key;
    std::string field;
    std::string value;  // as stored, trimmed; empty for a blank field
};

// One small rate file and what the table must hold after it. `expected` may name just some of the
// records and fields; a record it leaves out is still counted in `recordCount`.
struct RowLoopCase {
    std::string label;
    std::string fileName;
    std::string text;
    std::vector<Stored> expected;
    // Catches records that should not have been made, which a list of expected fields cannot show.
    // For rates that write nothing, `expected` is empty and this 0 is the check that matters.
    size_t recordCount;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RowLoopCase. It puts the label in failure messages; the tests themselves are numbered by their
// place in the list, so inserting a case renumbers those after it.
void PrintTo(const RowLoopCase& c, std::ostream* out)
{
    *out << c.label;
}

// WithParamInterface adds GetParam() alone. TestWithParam would bring in a second ::testing::Test
// base beside the one the fixture already has.
class RowLoopTest : public testing::RateTableFixture,
                    public ::testing::WithParamInterface<RowLoopCase> {};

// Converts the case's text under its file name, then reads the whole table back and compares it.
// The file name is part of the input: it gives the country and the LB letter of the keys.
TEST_P(RowLoopTest, StoresTheRatesOfTheRows)
{
    ASSERT_TRUE(prepare());
    const RowLoopCase& c = GetParam();
    convert(c.fileName, c.text);
    // No case here may produce a message, so a value refused as too wide or a key too long fails
    // the test even if no expected field reveals it.
    EXPECT_TRUE(frontEnd.messages.empty());

    // Starts at a value that the check for 0 rejects, so the test cannot pass on a count that
    // records() never filled in.
    int duplicates = -1;
    const auto stored = records(&duplicates);
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(stored.size(), c.recordCount);
    for (const Stored& e : c.expected) {
        // An ASSERT, because at() on the next line needs the key to be there. It ends the test at
        // the first missing record, whereas a wrong value is reported and the loop goes on.
        ASSERT_TRUE(stored.count(e.key)) << "no record " << e.key;
        EXPECT_EQ(stored.at(e.key)[e.field], e.value) << e.key << " " << e.field;
    }
    expectTableAndIndexValid();
}

// Rates start at index 4, after the four leading columns. The last two digits of a rate column's
// name are the zone: 202 gives zone 2 and 245 zone 45. The line end is included, so rows are
// appended directly.
const std::string kHeader = "FROM,TO,M,TIER,202,245\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, RowLoopTest,
    ::testing::Values(
        RowLoopCase{"weight one",
                    "USA_LUN_LB.CSV",
                    kHeader + "1,1,,,10.5,0\n",
                    {{"USA96T 2  1", "LUN_SGL", "10.50"},
                     {"USA96T 2  1", "COUNTRY", "USA"},
                     {"USA96T 2  1", "YEAR", "96"},
                     {"USA96T 2  1", "LB", "T"},
                     {"USA96T 2  1", "ZONE", "2"},
                     {"USA96T 2  1", "WEIGHT", "1"},
                     {"USA96T 2  1", "LUN_MTL", ""},
                     {"USA96T 2  1", "LUN_ENV", ""}},
                    1},
        RowLoopCase{"quoted fields, commas inside quotes",
                    "USA_LUN_LB.CSV",
                    kHeader + "\"1\",\"1\",\"\",,\"10.5\",\"2,5\"\n",
                    {{"USA96T 2  1", "LUN_SGL", "10.50"}, {"USA96T45  1", "LUN_SGL", "2.00"}},
                    2},
        RowLoopCase{"a comma at the end, blank cells",
                    "USA_LUN_LB.CSV",
                    kHeader + "1,1,,, 7.25 ,\n2,2,,,,3,\n",
                    {{"USA96T 2  1", "LUN_SGL", "7.25"}, {"USA96T45  2", "LUN_SGL", "3.00"}},
                    2},
        RowLoopCase{"weight zero is envelope at weight one",
                    "USA_LUN_LB.CSV",
                    kHeader + "0,0,,,3.25,4.5\n",
                    {{"USA96T 2  1", "LUN_ENV", "3.25"},
                     {"USA96T 2  1", "WEIGHT", "1"},
                     {"USA96T45  1", "LUN_ENV", "4.50"},
                     {"USA96T45  1", "ZONE", "45"}},
                    2},
        RowLoopCase{"weight 500 with marker",
                    "USA_LUN_LB.CSV",
                    kHeader + "151,500,M,,2.1,2.4\n",
                    {{"USA96T 2151", "LUN_SGL", "2.10"},
                     {"USA96T45151", "LUN_SGL", "2.40"},
                     {"USA96T45151", "WEIGHT", "151"}},
                    2},
        RowLoopCase{"weight 500 without marker",
                    "USA_LUN_LB.CSV",
                    kHeader + "151,500,m,,30,35\n",
                    {{"USA96T 2151", "LUN_MIN", "30.00"},
                     {"USA96T45151", "LUN_MIN", "35.00"},
                     {"USA96T45151", "LUN_SGL", ""}},
                    2},
        RowLoopCase{"multi-piece pounds",
                    "USA_LUN_LB.CSV",
                    kHeader + "1,1,,,10.5,0\n0,99999.99,,,40,45\n",
                    {{"USA96T 2  1", "LUN_MTL", "10.50"},
                     {"USA96T 2  1", "LUN_SGL", ""},
                     {"USA96T 2501", "LUN_MIN", "40.00"},
                     {"USA96T45501", "LUN_MIN", "45.00"}},
                    3},
        RowLoopCase{"multi-piece kilograms",
                    "USA_LUN_KG.CSV",
                    kHeader + "1,1,,,10.5,0\n0,99999.01,M,,40,0\n",
                    {{"USA96F 2  1", "LUN_MTL", "10.50"},
                     {"USA96F 2  1", "LB", "F"},
                     {"USA96F 2228", "LUN_MTL", "40.00"}},
                    2},
        RowLoopCase{"last weight 99999 is single piece",
                    "USA_LUN_LB.CSV",
                    kHeader + "1,1,,,10.5,0\n0,99999,,,40,0\n",
                    {{"USA96T 2  1", "LUN_SGL", "10.50"}, {"USA96T 299999", "LUN_SGL", "40.00"}},
                    2},
        RowLoopCase{"kilogram 227 and 500",
                    "USA_LUN_KG.CSV",
                    kHeader + "1,227,,,5,0\n1,500,,,7,0\n",
                    {{"USA96F 2 69", "LUN_MIN", "5.00"},
                     {"USA96F 2 69", "WEIGHT", "69"},
                     {"USA96F 2151", "LUN_MIN", "7.00"}},
                    2},
        RowLoopCase{"pound 227 with marker",
                    "USA_LUN_LB.CSV",
                    kHeader + "1,227,M,,5,0\n",
                    {{"USA96T 2 69", "LUN_SGL", "5.00"}},
                    1},
        RowLoopCase{"Mexican zones in a USA file",
                    "USA_LUN_LB.CSV",
                    "FROM,TO,M,TIER,202,261,262,205\n1,3,,,1,2,3,4\n",
                    {{"USA96T 2  3", "COUNTRY", "USA"},
                     {"MEX96T61  3", "LUN_SGL", "2.00"},
                     {"MEX96T61  3", "COUNTRY", "MEX"},
                     {"MEX96T61  3", "ZONE", "61"},
                     {"MEX96T62  3", "LUN_SGL", "3.00"},
                     {"USA96T 5  3", "LUN_SGL", "4.00"},
                     {"USA96T 5  3", "COUNTRY", "USA"}},
                    4},
        RowLoopCase{"Mexican zones in a CAN file",
                    "CAN_X_KG.CSV",
                    "FROM,TO,M,TIER,161,245,362\n2,3,,,1,2,3\n",
                    {{"MEX96F61  3", "KOV_SGL", "1.00"},
                     {"CAN96F45  3", "KOV_SGL", "2.00"},
                     {"CAN96F45  3", "COUNTRY", "CAN"},
                     {"MEX96F62  3", "KOV_SGL", "3.00"}},
                    3},
        RowLoopCase{"weights of four digits give twelve-character keys",
                    "INT_HALK_LB.CSV",
                    "FROM,TO,M,TIER,407\n1,1000,,,9.99\n",
                    {{"INT96T 71000", "HALK_PKG", "9.99"}, {"INT96T 71000", "WEIGHT", "1000"}},
                    1},
        RowLoopCase{"cells that are not positive write nothing",
                    "USA_LUN_LB.CSV",
                    kHeader + "1,1,,,abc,-2\n1,2,,,0,\n",
                    {},
                    0},
        RowLoopCase{"a row shorter than the header",
                    "USA_LUN_LB.CSV",
                    "FROM,TO,M,TIER,202,245,203\n1,1,,,5\n",
                    {{"USA96T 2  1", "LUN_SGL", "5.00"}},
                    1},
        RowLoopCase{"a row longer than the header with nothing beyond",
                    "USA_LUN_LB.CSV",
                    kHeader + "1,1,,,5,6,0,,-1\n",
                    {{"USA96T45  1", "LUN_SGL", "6.00"}},
                    2},
        RowLoopCase{"a later row overwrites, another kind adds",
                    "USA_LUN_LB.CSV",
                    kHeader + "1,1,,,5,0\n1,1,,,7,0\n0,0,,,6,0\n",
                    {{"USA96T 2  1", "LUN_SGL", "7.00"}, {"USA96T 2  1", "LUN_ENV", "6.00"}},
                    1},
        RowLoopCase{"fields are trimmed",
                    "USA_LUN_LB.CSV",
                    "FROM,TO,M,TIER, 202\t\n x , 500\t, M ,, 10.5 \n",
                    {{"USA96T 2151", "LUN_SGL", "10.50"}},
                    1},
        RowLoopCase{"quoted fields",
                    "USA_LUN_LB.CSV",
                    "\"FROM\",\"TO\",M,TIER,\"202\"\n\"1\",\"1\",\"\",,\"4.5\"\n",
                    {{"USA96T 2  1", "LUN_SGL", "4.50"}},
                    1},
        RowLoopCase{"lone carriage returns end lines",
                    "USA_LUN_LB.CSV",
                    "FROM,TO,M,TIER,202,245\r1,1,,,10.5,0\r2,2,,,1,1\r",
                    {{"USA96T 2  1", "LUN_SGL", "10.50"}, {"USA96T45  2", "LUN_SGL", "1.00"}},
                    3},
        RowLoopCase{"no prefix writes the bare columns",
                    "CAN_X_LB.CSV",
                    "FROM,TO,M,TIER,1001,099\n1,1,,,4,5\n1,0,,,6,0\n1,500,,,7,0\n",
                    {{"CAN96T 1  1", "PKG", "4.00"},
                     {"CAN96T 1  1", "PAK", "4.00"},
                     {"CAN96T99  1", "PKG", "5.00"},
                     {"CAN96T 1  1", "ENV", "6.00"},
                     {"CAN96T 1151", "MIN", "7.00"}},
                    3},
        RowLoopCase{"TOVI in USA files",
                    "USA_TOVI_LB.CSV",
                    "FROM,TO,M,TIER,291\n1,1,,,4\n1,2,,,5\n",
                    {{"USA96T91  1", "TOVI_PKG", "4.00"}, {"USA96T91  2", "TOVI_PKG", "5.00"}},
                    2}));

// One rate of 5 in one column, with the record and the two columns where it may show up. `column`
// must hold it in every case; `pakColumn` holds it when `copied` is set.
struct PakCase {
    std::string fileName;
    std::string header;
    std::string row;
    std::string key;
    std::string column;
    std::string pakColumn;
    // When false, the PAK column must be blank, not merely different from the rate.
    bool copied;
};

void PrintTo(const PakCase& c, std::ostream* out)
{
    *out << c.fileName << " " << c.key;
}

class PakCopyTest : public testing::RateTableFixture,
                    public ::testing::WithParamInterface<PakCase> {};

// Each case converts a file of one row and one rate column, so the row's fifth field is the rate
// under test.
TEST_P(PakCopyTest, CopiesWeightOnePackageRatesByCountry)
{
    ASSERT_TRUE(prepare());
    const PakCase& c = GetParam();
    convert(c.fileName, "FROM,TO,M,TIER," + c.header + "\n" + c.row + "\n");
    const auto stored = records();
    ASSERT_TRUE(stored.count(c.key)) << c.key;
    EXPECT_EQ(stored.at(c.key)[c.column], "5.00");
    EXPECT_EQ(stored.at(c.key)[c.pakColumn], c.copied ? "5.00" : "");
}

// Among these cases DUVA and the bare columns copy for CAN alone, RIV for CAN, USA and MEX but not
// INT, and HALK and NOL wherever they appear. The country that counts is the record's, not the
// file's: column 361 of a CAN file makes a MEX record and DUVA is not copied, while column 761 of
// an INT file makes a MEX record and RIV is copied.
INSTANTIATE_TEST_SUITE_P(
    Countries, PakCopyTest,
    ::testing::Values(
        PakCase{"CAN_D_LB.CSV", "301", "1,1,,,5", "CAN96T 1  1", "DUVA_PKG", "DUVA_PAK", true},
        PakCase{"USA_D_LB.CSV", "301", "1,1,,,5", "USA96T 1  1", "DUVA_PKG", "DUVA_PAK", false},
        PakCase{"INT_D_LB.CSV", "601", "1,1,,,5", "INT96T 1  1", "DUVA_PKG", "DUVA_PAK", false},
        PakCase{"CAN_D_LB.CSV", "361", "1,1,,,5", "MEX96T61  1", "DUVA_PKG", "DUVA_PAK", false},
        PakCase{"CAN_R_LB.CSV", "701", "1,1,,,5", "CAN96T 1  1", "RIV_PKG", "RIV_PAK", true},
        PakCase{"USA_R_LB.CSV", "495", "1,1,,,5", "USA96T95  1", "RIV_PKG", "RIV_PAK", true},
        PakCase{"INT_R_LB.CSV", "761", "1,1,,,5", "MEX96T61  1", "RIV_PKG", "RIV_PAK", true},
        PakCase{"INT_R_LB.CSV", "701", "1,1,,,5", "INT96T 1  1", "RIV_PKG", "RIV_PAK", false},
        PakCase{"INT_H_LB.CSV", "401", "1,1,,,5", "INT96T 1  1", "HALK_PKG", "HALK_PAK", true},
        PakCase{"USA_H_KG.CSV", "901", "1,1,,,5", "USA96F 1  1", "HALK_PKG", "HALK_PAK", true},
        PakCase{"INT_N_LB.CSV", "501", "1,1,,,5", "INT96T 1  1", "NOL_PKG", "NOL_PAK", true},
        PakCase{"USA_N_LB.CSV", "801", "1,1,,,5", "USA96T 1  1", "NOL_PKG", "NOL_PAK", true},
        PakCase{"CAN_X_LB.CSV", "1001", "1,1,,,5", "CAN96T 1  1", "PKG", "PAK", true},
        PakCase{"USA_X_LB.CSV", "1001", "1,1,,,5", "USA96T 1  1", "PKG", "PAK", false},
        PakCase{"INT_X_LB.CSV", "1001", "1,1,,,5", "INT96T 1  1", "PKG", "PAK", false},
        // Only weight-1 package rates: not weight 2, envelopes or special rows.
        PakCase{"CAN_D_LB.CSV", "301", "1,2,,,5", "CAN96T 1  2", "DUVA_PKG", "DUVA_PAK", false},
        PakCase{"CAN_D_LB.CSV", "301", "1,0,,,5", "CAN96T 1  1", "DUVA_ENV", "DUVA_PAK", false},
        PakCase{"CAN_D_LB.CSV", "301", "1,500,M,,5", "CAN96T 1151", "DUVA_PKG", "DUVA_PAK",
                false}));

using RowOrderTest = testing::RateTableFixture;

// A file whose conversion must stop at a bad row, with the exact error text and the number of
// records left in the table.
struct RowErrorCase {
    std::string text;
    std::string error;
    // Counts what was written before the error, including cells of the failing row that come
    // before the bad one.
    size_t recordsKept;
};

class RowErrorTest : public testing::RateTableFixture,
                     public ::testing::WithParamInterface<RowErrorCase> {};

TEST_P(RowErrorTest, EndsTheConversionKeepingWhatWasWritten)
{
    ASSERT_TRUE(prepare());
    const RowErrorCase& c = GetParam();
    frontEnd.input = work.write("USA_LUN_LB.CSV", c.text);
    try {
        builder->ConvertRateFile();
        // Returns from the test at once, so the checks of the table below run only after the
        // expected error.
        FAIL() << "no error";
    } catch (const RunError& error) {
        EXPECT_EQ(std::string(error.what()), c.error);
    }
    EXPECT_EQ(records().size(), c.recordsKept);
    // Stopping midway must leave the index in step with the records already appended.
    expectTableAndIndexValid();
}

// Indexes count from 0. An empty line and a line of just 7 both lack index 1, the TO field.
// "1,500" lacks index 2, the marker; so does "1,227,", because a comma at the end adds no field.
// In the last case the 0 at index 6 is passed over, but the positive 3 at index 7 has no header
// column. The row after each bad one would add records, so the counts also show that it is not
// reached.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowErrorTest,
    ::testing::Values(
        RowErrorCase{kHeader + "1,1,,,5,6\n\n1,2,,,1,1\n", "List index out of bounds (1)", 2},
        RowErrorCase{kHeader + "1,1,,,5,6\n7\n1,2,,,1,1\n", "List index out of bounds (1)", 2},
        RowErrorCase{kHeader + "1,1,,,5\n1,500\n1,2,,,1,1\n", "List index out of bounds (2)", 1},
        RowErrorCase{kHeader + "1,1,,,5\n1,227,\n1,2,,,1,1\n", "List index out of bounds (2)", 1},
        RowErrorCase{kHeader + "1,1,,,5,6,0,3\n1,2,,,1,1\n", "List index out of bounds (7)", 2}));

// A file's cells of records that exist are written after its last row, in
// record order, and still as if in the file's order: the later of two cells
// of a record wins, values too wide are listed as the file gives them, and a
// row that fails keeps what came before it, its own first cells included.
// Here a USA file meets MEX records a CAN file made, in another order.
TEST_F(RowOrderTest, CellsOfRecordsThatExistGoAsInTheFilesOrder)
{
    ASSERT_TRUE(prepare());
    // Makes six records, CAN and MEX for weights 1 to 3, which the next file partly meets again.
    convert("CAN_LUN_LB.CSV", "FROM,TO,M,TIER,201,261\n1,1,,,1,2\n1,2,,,3,4\n1,3,,,5,6\n");
    // The MEX cells meet existing records and are held, while the USA cells of weights 3 and 1
    // append theirs. The second USA cell of weight 3 then finds the record this same file
    // appended, so 11 replaces 8.
    convert("USA_LUN_LB.CSV",
            "FROM,TO,M,TIER,261,201\n1,3,,,7,8\n1,1,,,1e10,9\n1,3,,,10,11\n1,2,,,12,1e10\n");
    EXPECT_EQ(frontEnd.messages,
              std::vector<std::string>{"Values of " + frontEnd.input +
                                       " too wide for the rate table, not stored: "
                                       "line 3 LUN_SGL 1e10, line 5 LUN_SGL 1e10"});
    auto stored = records();
    EXPECT_EQ(stored.at("MEX96T61  3")["LUN_SGL"], "10.00");
    // Still the CAN file's 2: a value too wide leaves the old one in place.
    EXPECT_EQ(stored.at("MEX96T61  1")["LUN_SGL"], "2.00");
    EXPECT_EQ(stored.at("MEX96T61  2")["LUN_SGL"], "12.00");
    EXPECT_EQ(stored.at("USA96T 1  3")["LUN_SGL"], "11.00");
    EXPECT_EQ(stored.at("USA96T 1  1")["LUN_SGL"], "9.00");
    // A new record whose only rate does not fit is not appended at all, which leaves 6 + 2 = 8
    // records.
    EXPECT_EQ(stored.count("USA96T 1  2"), 0u);
    EXPECT_EQ(stored.size(), 8u);

    // All four records exist by now, so their cells are still being held when the 17 at index 6,
    // beyond the header, raises the error. The values checked below are there only if held cells
    // are written after a failing row too.
    frontEnd.input =
        work.write("USA_LUN_LB.CSV", "FROM,TO,M,TIER,261,201\n1,3,,,13,14\n1,1,,,15,16,17\n");
    try {
        builder->ConvertRateFile();
        FAIL() << "no error";
    } catch (const RunError& error) {
        EXPECT_EQ(std::string(error.what()), "List index out of bounds (6)");
    }
    stored = records();
    EXPECT_EQ(stored.at("MEX96T61  3")["LUN_SGL"], "13.00");
    EXPECT_EQ(stored.at("USA96T 1  3")["LUN_SGL"], "14.00");
    EXPECT_EQ(stored.at("MEX96T61  1")["LUN_SGL"], "15.00");
    EXPECT_EQ(stored.at("USA96T 1  1")["LUN_SGL"], "16.00");
    expectTableAndIndexValid();
}

// The cells of records that exist are written a batch at a time once there
// are thousands of them: across batches the later of two cells of a record
// still wins, and a value too wide keeps its line however its batch was
// ordered. The second file runs its weights backwards, so each batch is
// taken in the other order; the value too wide comes just after a batch.
TEST_F(RowOrderTest, ManyCellsOfRecordsThatExistGoAsInTheFilesOrder)
{
    ASSERT_TRUE(prepare());
    const std::string header = "FROM,TO,M,TIER,201,202,203,204,205\n";
    // Must give more cells than the writer holds at once (4096), or the second file would be
    // written in a single batch.
    constexpr int kWeights = 900;  // 4 500 cells of five zones
    std::string first = header;
    std::string second = header;
    for (int weight = 1; weight <= kWeights; ++weight) {
        first += "1," + std::to_string(weight) + ",,,1,1,1,1,1\n";
        const int back = kWeights + 1 - weight;
        // Cell 4 096 is the first of the 820th row.
        second +=
            "1," + std::to_string(back) + (weight == 820 ? ",,,2,1e10,2,2,2\n" : ",,,2,2,2,2,2\n");
    }
    // Weight 900 again, now in the second batch; its first cells were in the first batch, as the
    // file's first row. 77 and 78 must replace the 2 written then.
    second += "1,900,,,77,78,2,2,2\n";
    convert("CAN_LUN_LB.CSV", first);
    ASSERT_TRUE(frontEnd.messages.empty());
    convert("CAN_LUN_LB.CSV", second);
    EXPECT_EQ(frontEnd.messages,
              std::vector<std::string>{"Values of " + frontEnd.input +
                                       " too wide for the rate table, not stored: "
                                       "line 821 LUN_SGL 1e10"});
    auto stored = records();
    // The first file's 1 remains because 1e10 was refused, while the next zone of the same row
    // took its 2.
    EXPECT_EQ(stored.at("CAN96T 2 81")["LUN_SGL"], "1.00");
    EXPECT_EQ(stored.at("CAN96T 3 81")["LUN_SGL"], "2.00");
    EXPECT_EQ(stored.at("CAN96T 1900")["LUN_SGL"], "77.00");
    EXPECT_EQ(stored.at("CAN96T 2900")["LUN_SGL"], "78.00");
    EXPECT_EQ(stored.at("CAN96T 5  1")["LUN_SGL"], "2.00");
    expectTableAndIndexValid();
}

}  // namespace
}  // namespace vessa
