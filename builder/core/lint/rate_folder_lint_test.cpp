// SPDX-License-Identifier: MIT
// A lint finds what a build of the same folder would refuse, end on or take
// silently, and writes nothing.
#include "lint/rate_folder_lint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "common/messages.h"
#include "tables/table.h"
#include "testing/rate_table_fixture.h"

namespace vessa {
namespace {

namespace fs = std::filesystem;
using testing::RateTableFixture;

// Writes small rate files into a temporary folder, lints it and compares the findings with the
// expected lines, checking too that the folder's bytes stay the same. A second suite runs the lint
// and then the real build on the same cases and demands the same set of error messages from both.
// This header is shared by most cases: four leading fields, then codes 202 and 245, so rates start
// at field 5.
const char* const kHeader = "FROM,TO,M,TIER,202,245\n";

struct LintCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>>
        files;                          // name, text; a name ending "/" is a folder
    std::vector<std::string> expected;  // "FILE:LINE: severity: message", the folder left out
    bool narrowTable = false;  // an existing table with an 11-character KEY and one narrow column
};

// GoogleTest finds this function by the argument's type and prints the name in a failure instead
// of a dump of the struct.
void PrintTo(const LintCase& lintCase, std::ostream* out)
{
    *out << lintCase.name;
}

std::vector<LintCase> lintCases()
{
    // A std::string, because two C string literals cannot be joined with +.
    const std::string h = kHeader;
    return {
        {"Clean",
         {{"USA_LUN_LB.CSV", h + "1,1,,,10.5,0\n2,2,,,11,\n0,0,,,3,4\n1,500,M,,2,\n"}},
         {}},
        {"CellsNotNumbers",
         {{"USA_LUN_LB.CSV", h + "1,1,,,abc,12x\n2,2,,,,-1\n"}},
         {"USA_LUN_LB.CSV:2: warning: field 5 (code 202): \"abc\" is not a number: no rate stored",
          "USA_LUN_LB.CSV:2: warning: field 6 (code 245): \"12x\" is not a number: read as 12"}},
        {"WeightNotAWholeNumber",
         {{"USA_LUN_LB.CSV", h + "1,one,,,10,11\n2,2.5,,,10,11\n9,1e1,,,1,1\n3,99999.5,,,1,1\n"}},
         {"USA_LUN_LB.CSV:2: warning: weight \"one\" is not a number: read as 0",
          "USA_LUN_LB.CSV:3: warning: weight 2.5 is read as 2, the whole number in front",
          "USA_LUN_LB.CSV:4: warning: weight 1e1 is read as 1, the whole number in front"}},
        {"WeightTwice",
         {{"USA_LUN_LB.CSV", h + "5,5,,,10,11\n6,6,,,1,1\n5,5.0,,,12,\n"}},
         {"USA_LUN_LB.CSV:4: warning: weight 5 again: this row replaces 1 LUN_SGL rate of line 2"}},
        {"SpecialRowsMeetingOnOneWeight",
         {{"USA_LUN_LB.CSV", h + "151,500,,,10,11\n151,151,,,1,1\n151,500,,,12,13\n"}},
         {"USA_LUN_LB.CSV:4: warning: weight 151 again: this row replaces 2 LUN_MIN rates of "
          "line 2"}},
        {"RowsShorterThanTheHeader",
         {{"USA_LUN_LB.CSV", "FROM,TO,M,TIER,202,245,246\n1,1,,,10,\n2,2,,,10\n3,3\n4,4,,,1,1,\n"}},
         {"USA_LUN_LB.CSV:2: warning: row has 5 fields, the header 7: column 246 gets no rate "
          "from it",
          "USA_LUN_LB.CSV:3: warning: row has 5 fields, the header 7: columns 245 to 246 get no "
          "rate from it",
          "USA_LUN_LB.CSV:4: warning: row has 2 fields, the header 7: columns 202 to 246 get no "
          "rate from it"}},
        {"RowLongerThanTheHeader",
         {{"USA_LUN_LB.CSV", h + "1,1,,,10,11,0,\n2,2,,,10,11,12\n"}},
         {"USA_LUN_LB.CSV:3: error: List index out of bounds (6)"}},
        {"TwoFilesOneColumn",
         {{"USA_A_LB.CSV", h + "1,1,,,10,11\n2,2,,,10,11\n"},
          {"USA_B_LB.CSV", "FROM,TO,M,TIER,245\n9,9,,,1\n2,2,,,12\n1,1,,,13\n"},
          {"USA_C_KG.CSV", h + "1,1,,,10,11\n"}},
         {"USA_B_LB.CSV:3: warning: LUN_SGL of 2 keys (\"USA96T45  2\" first) also written by "
          "USA_A_LB.CSV line 3: this file's rates replace those, as it comes later in the run"}},
        {"WhatTheTableCannotHold",
         {{"USA_LUN_LB.CSV", h + "1000,1000,,,10,11\n1,1,,,1000.5,\n"},
          {"USA_DUV_LB.CSV", "FROM,TO,M,TIER,301\n1,1,,,5\n2,2,,,6\n"}},
         {"USA_DUV_LB.CSV:2: warning: the rate table has no column DUVA_PKG: 2 rates not stored",
          "USA_LUN_LB.CSV:2: warning: 2 keys such as \"USA96T 21000\" longer than the rate "
          "table's KEY field (11 characters): their rates are not stored",
          "USA_LUN_LB.CSV:3: warning: field 5: 1000.5 is too wide for LUN_SGL: not stored"},
         true},
        {"Refused",
         {{"MEX_LUN_LB.CSV", h + "1,1,,,1,\n"},
          {"USA_LUN_LBS.CSV", h + "1,1,,,1,\n"},
          {"USA_ONE_LB.CSV", h},
          {"USA_TWO_LB.CSV", "from,to,x,tier,201\n1,1,,,5\n"},
          {"USA_DIR_LB.CSV/", ""}},
         {"MEX_LUN_LB.CSV:1: error: Country code must be first 3 characters of file name, ie "
          "CAN_DUV_LB.CSV",
          "USA_DIR_LB.CSV:1: error: Cannot find file USA_DIR_LB.CSV",
          "USA_LUN_LBS.CSV:1: error: File name MUST contain the UofM before the file extension, ie "
          "USA_LUN_KG.CSV",
          "USA_ONE_LB.CSV:1: error: CSV File is empty or problem reading",
          "USA_TWO_LB.CSV:1: error: Format of CSV file is incorrect"}},
        {"HeaderWithoutColumns",
         {{"USA_LUN_LB.CSV", "FROM\n1,1,,,5\n"}},
         {"USA_LUN_LB.CSV:1: error: List index out of bounds (4)"}},
        {"EmptyLastLine",
         {{"USA_LUN_LB.CSV", h + "1,1,,,5\n\n"}},
         {"USA_LUN_LB.CSV:3: error: List index out of bounds (1)"}},
        {"EmptyRow",
         {{"USA_LUN_LB.CSV", h + "\n1,1,,,5,6\n"}},
         {"USA_LUN_LB.CSV:2: error: List index out of bounds (1)"}},
        {"ShortSpecialRow",
         {{"USA_LUN_LB.CSV", h + "1,1,,,5,6\n500,500\n2,2,,,5,6\n"}},
         {"USA_LUN_LB.CSV:3: error: List index out of bounds (2)"}},
    };
}

std::string withoutFolder(std::string text, const std::string& folder)
{
    // Takes out every occurrence, since a message may name the path again after the one in front.
    // The folder must not be empty: an empty text is found at 0 each time and the loop would not
    // end.
    for (size_t at; (at = text.find(folder)) != std::string::npos;) text.erase(at, folder.size());
    return text;
}

class RateFolderLintTest : public RateTableFixture, public ::testing::WithParamInterface<LintCase> {
protected:
    void SetUp() override
    {
        // GoogleTest calls only the most derived SetUp, so the base one has to be called by hand.
        RateTableFixture::SetUp();
        for (const auto& [name, text] : GetParam().files) {
            // A folder with a rate file's name lets a case show that it is refused as a file that
            // cannot be found.
            if (name.back() == '/')
                fs::create_directory(work.path() + name);
            else
                work.write(name, text);
        }
        if (GetParam().narrowTable) {
            // KEY holds "USA96T 2  1" with its 11 characters but not "USA96T 21000" with 12.
            // LUN_SGL holds 10.00 in five places but not 1000.50, which needs seven, and there is
            // no DUVA_PKG column at all.
            const std::vector<tables::FieldInfo> fields = {
                {"KEY", 'C', 0, 11, 0},   {"COUNTRY", 'C', 0, 3, 0}, {"YEAR", 'N', 0, 4, 0},
                {"LB", 'L', 0, 1, 0},     {"ZONE", 'N', 0, 3, 0},    {"WEIGHT", 'N', 0, 6, 0},
                {"LUN_SGL", 'N', 0, 5, 2}};
            // The result is a temporary, so the table object is gone before the lint opens the
            // file. A failure here makes GoogleTest skip the test body.
            ASSERT_TRUE(tables::Table::create(tablePath(), fields).ok());
        }
    }

    std::vector<std::string> lintLines(const LintReport& report) const
    {
        std::vector<std::string> lines;
        for (const LintFinding& finding : report.findings)
            lines.push_back(withoutFolder(findingLine(finding), work.path()));
        return lines;
    }

    std::map<std::string, std::string> folderBytes() const
    {
        // Keyed by name, so a file added, removed or changed makes two snapshots differ, while the
        // order in which the directory is listed does not matter.
        std::map<std::string, std::string> bytes;
        for (const auto& entry : fs::directory_iterator(work.dir())) {
            bytes[entry.path().filename().string()] =
                entry.is_regular_file() ? testing::readFile(entry.path().string()) : "(folder)";
        }
        return bytes;
    }
};

TEST_P(RateFolderLintTest, FindsWhatTheBuildWouldMeet)
{
    // Has to be taken before the lint, or a file the lint wrote would be in both snapshots.
    const auto before = folderBytes();
    const LintReport report = lintRateFolder(work.path(), app.path(), {});
    EXPECT_EQ(lintLines(report), GetParam().expected);
    EXPECT_EQ(folderBytes(), before) << "a lint writes nothing";
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Folders, RateFolderLintTest, ::testing::ValuesIn(lintCases()),
                         [](const auto& test) { return std::string(test.param.name); });

// Whatever the build refuses or ends on, the lint calls an error in the same
// words; and what the build takes without a message is no error. (On a table
// that cannot hold every value the build says so too, in messages of its own.)
class LintBuildAgreementTest : public RateFolderLintTest {};

std::vector<LintCase> casesOnTheTemplate()
{
    std::vector<LintCase> cases;
    for (const LintCase& lintCase : lintCases())
        if (!lintCase.narrowTable) cases.push_back(lintCase);
    return cases;
}

TEST_P(LintBuildAgreementTest, OnEveryRefusal)
{
    // Sets, because only the wording is compared: order, repeats, files and lines do not count.
    std::set<std::string> lintErrors;
    // The lint goes first because the build writes into the same folder. The loop may run over a
    // member of the returned report, as binding it keeps the whole temporary alive until the loop
    // ends.
    for (const LintFinding& f : lintRateFolder(work.path(), app.path(), {}).findings) {
        if (f.severity == LintFinding::Severity::Error) lintErrors.insert(f.message);
    }

    frontEnd.input = work.path();
    std::set<std::string> buildErrors;
    // The build can report in two ways, by throwing or by a message to the front end, and both are
    // gathered. For the Clean case both sets must be empty, so any message the build showed there
    // would fail the test.
    try {
        builder->runBatch();
    } catch (const RunError& error) {
        buildErrors.insert(error.what());
    }
    buildErrors.insert(frontEnd.messages.begin(), frontEnd.messages.end());
    EXPECT_EQ(lintErrors, buildErrors);
}

INSTANTIATE_TEST_SUITE_P(Folders, LintBuildAgreementTest, ::testing::ValuesIn(casesOnTheTemplate()),
                         [](const auto& test) { return std::string(test.param.name); });

class RateFolderLintEmptyTest : public RateTableFixture {};

TEST_F(RateFolderLintEmptyTest, SaysThereIsNoRateFileAndNoTemplate)
{
    // The work folder also stands in as the application folder, and being empty it has no template
    // to offer.
    const LintReport report = lintRateFolder(work.path(), work.path(), {});
    // Fatal on purpose, as the lines below index into the findings.
    ASSERT_EQ(report.findings.size(), 2U);
    // The table is looked for before the rate files, so the missing template comes first.
    EXPECT_EQ(report.findings[0].severity, LintFinding::Severity::Error);
    EXPECT_EQ(report.findings[0].message, messages::kMissingTemplate);
    EXPECT_EQ(report.findings[1].severity, LintFinding::Severity::Warning);
    EXPECT_EQ(report.findings[1].message, messages::noRateFiles(work.path()));
}

}  // namespace
}  // namespace vessa
