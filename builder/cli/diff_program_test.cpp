// SPDX-License-Identifier: MIT
// `vessa diff` on small rate tables made with the table engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tables/table.h"
#include "testing/keyed_table.h"
#include "testing/vessa_program_fixture.h"

namespace {

namespace fs = std::filesystem;
using vessa::testing::Outcome;
using vessa::testing::quoted;
using vessa::testing::VessaProgramTest;

using vessa::testing::kBlank;
using SmallTable = vessa::testing::KeyedTable;

// `indexed`: with the index and its KEY tag, as the builder leaves a table.
void writeRateTable(const fs::path& path, const SmallTable& contents, bool indexed = false)
{
    vessa::testing::writeKeyedTable(path.string(), contents, indexed);
}

// Every way two tables can differ: a rate rose, fell, appeared and vanished,
// a record only in the old and one only in the new table.
const SmallTable kOld{
    {"LUN_SGL", "LUN_ENV"},
    {{"USA96T 2  1", {10.5, 4}}, {"USA96T 2  2", {20, kBlank}}, {"USA96T 2  3", {5, kBlank}}}};
// Against kOld, key "2  1" has LUN_SGL rising from 10.5 to 11 and LUN_ENV vanishing, and "2  2"
// has LUN_SGL falling from 20 to 15 and LUN_ENV appearing. "2  3" is gone and "4  1" is new, so
// their rates count only in the summary: 5 as vanished, 9 and 3 as appeared.
const SmallTable kNew{
    {"LUN_SGL", "LUN_ENV"},
    {{"USA96T 2  1", {11, kBlank}}, {"USA96T 2  2", {15, 2}}, {"USA96T 4  1", {9, 3}}}};

struct DiffCase {
    // Becomes the end of the test's name, so googletest needs it to be unique and made of letters,
    // digits and underscores.
    std::string name;
    SmallTable oldTable;
    SmallTable newTable;
    // Pasted straight before the first quoted path, so a value that is not empty must end in a
    // space, as "--csv " does.
    std::string options;
    int exitCode;
    std::string out;
};

class VessaDiffTest : public VessaProgramTest, public testing::WithParamInterface<DiffCase> {};

// Read through their KEY tags or, without an index, through their sorted
// keys, the tables give the same report.
TEST_P(VessaDiffTest, PrintsHowTheRatesDifferAndExitsOneWhenTheyDo)
{
    const DiffCase& c = GetParam();
    for (const bool indexed : {false, true}) {
        // Each pass has a folder of its own, so that no index written for one pass can lie beside
        // the tables of the other.
        const fs::path folder = m_dir / (indexed ? "indexed" : "bare");
        fs::create_directory(folder);
        writeRateTable(folder / "old.dbf", c.oldTable, indexed);
        writeRateTable(folder / "new.dbf", c.newTable, indexed);
        // The new table is named without its .dbf ending, which checks in every case that the
        // command completes the path itself.
        const Outcome diff = run("diff " + c.options + quoted((folder / "old.dbf").string()) + " " +
                                 quoted((folder / "new").string()));
        EXPECT_EQ(diff.exitCode, c.exitCode) << diff.err;
        EXPECT_EQ(diff.out, c.out) << indexed;
        // Also shows that no key was taken for a repeated one, since such notes go to the error
        // stream even when the comparison succeeds.
        EXPECT_EQ(diff.err, "");
    }
}

// In the first case LUN_SGL appears once (the 9 of the new record) and vanishes once (the 5 of the
// old one), while LUN_ENV appears twice (2 and 3). The largest change is the fall from 20 to 15,
// -5/20 = -25.0%, which outweighs the rise from 10.5 to 11, about +4.8%. Records and columns are
// matched by key and name, not by position: in OtherColumns LUN_SGL stands first in one table and
// second in the other, yet its 10.5 counts as unchanged and LUN gets no summary row. Spacing in
// the expected tables is part of the check.
INSTANTIATE_TEST_SUITE_P(
    Diff, VessaDiffTest,
    testing::Values(DiffCase{"EveryKindOfChange", kOld, kNew, "", 1,
                             "only in OLD: \"USA96T 2  3\"\n"
                             "only in NEW: \"USA96T 4  1\"\n"
                             "\"USA96T 2  1\" LUN_SGL 10.5 -> 11\n"
                             "\"USA96T 2  1\" LUN_ENV 4 -> (none)\n"
                             "\"USA96T 2  2\" LUN_SGL 20 -> 15\n"
                             "\"USA96T 2  2\" LUN_ENV (none) -> 2\n"
                             "\n"
                             "SERVICE  KIND   ROSE  FELL  APPEARED  VANISHED   LARGEST\n"
                             "LUN      SGL       1     1         1         1    -25.0%\n"
                             "LUN      ENV       0     0         2         1         -\n"
                             "total              1     1         3         2    -25.0%\n"},
                    DiffCase{"EveryKindOfChangeAsCsv", kOld, kNew, "--csv ", 1,
                             "change,key,column,old,new\n"
                             "only-in-old,USA96T 2  3,,,\n"
                             "only-in-new,USA96T 4  1,,,\n"
                             "rose,USA96T 2  1,LUN_SGL,10.5,11\n"
                             "vanished,USA96T 2  1,LUN_ENV,4,\n"
                             "fell,USA96T 2  2,LUN_SGL,20,15\n"
                             "appeared,USA96T 2  2,LUN_ENV,,2\n"},
                    DiffCase{"SameRatesInAnotherOrder",
                             kOld,
                             {{"LUN_SGL", "LUN_ENV"},
                              {{"USA96T 2  3", {5, kBlank}},
                               {"USA96T 2  1", {10.5, 4}},
                               {"USA96T 2  2", {20, kBlank}}}},
                             "",
                             0,
                             "The tables hold the same rates.\n"},
                    DiffCase{"OtherColumns",
                             {{"LUN_SGL", "KOV_SGL"}, {{"CAN96T 1  1", {10.5, 3}}}},
                             {{"DUVA_PAK", "LUN_SGL"}, {{"CAN96T 1  1", {19.5, 10.5}}}},
                             "",
                             1,
                             "column KOV_SGL only in OLD\n"
                             "column DUVA_PAK only in NEW\n"
                             "\"CAN96T 1  1\" KOV_SGL 3 -> (none)\n"
                             "\"CAN96T 1  1\" DUVA_PAK (none) -> 19.5\n"
                             "\n"
                             "SERVICE  KIND   ROSE  FELL  APPEARED  VANISHED   LARGEST\n"
                             "KOV      SGL       0     0         0         1         -\n"
                             "DUVA     PAK       0     0         1         0         -\n"
                             "total              0     0         1         1         -\n"},
                    // A column without a rate in it holds no rate to compare.
                    DiffCase{"OtherColumnsSameRates",
                             {{"PKG"}, {{"INT96F71  1", {3}}, {"INT96F72  1", {0}}}},
                             {{"PKG", "HALK_PAK"},
                              {{"INT96F72  1", {0, kBlank}}, {"INT96F71  1", {3, kBlank}}}},
                             "",
                             0,
                             "column HALK_PAK only in NEW\nThe tables hold the same rates.\n"}),
    [](const testing::TestParamInfo<DiffCase>& param) { return param.param.name; });

// Each bad table is paired with a good one, so the failure can come only from the bad one. The
// three get progressively further: too few bytes for a header, a header with an impossible length,
// and a sound table that holds no rates by key.
TEST_F(VessaProgramTest, DiffNamesATableItCannotReadAndWhyWithExitTwo)
{
    const fs::path good = m_dir / "good.dbf";
    writeRateTable(good, kOld);
    const std::string bytes = vessa::testing::readFile(good);
    std::string noHeaderLength = bytes;
    // Bytes 8 and 9 of a dBASE file hold the header length, low byte first; with both zero the
    // reader finds a length of 0, the number the expected message quotes.
    noHeaderLength[8] = noHeaderLength[9] = 0;
    // A dBASE header starts with a fixed block of 32 bytes, so 20 bytes end inside it.
    vessa::testing::writeFile(m_dir / "short.dbf", bytes.substr(0, 20));
    vessa::testing::writeFile(m_dir / "header.dbf", noHeaderLength);
    // Asserted rather than expected, because without this file the last case would meet a missing
    // table and test something else.
    ASSERT_TRUE(
        tables::Table::create((m_dir / "other.dbf").string(), {{"NAME", 'C', 0, 10, 0}}).ok());

    struct Case {
        std::string table;
        bool asNew;  // given as the new table rather than the old one
        // Follows the path directly, so it brings its own punctuation: a colon for the first two,
        // only a space where the path is the subject of the sentence.
        std::string reason;
    };
    const Case cases[] = {
        {"short.dbf", false, ": file too short for a table header"},
        {"header.dbf", true, ": header length 0 is too small"},
        {"other.dbf", true, " is not a rate table: it has no KEY field"},
    };
    for (const Case& c : cases) {
        const std::string bad = (m_dir / c.table).string();
        // The bad table takes either place, so that the failure paths of both the old and the new
        // table in runDiff() are run.
        const std::string pair = c.asNew ? quoted(good.string()) + " " + quoted(bad)
                                         : quoted(bad) + " " + quoted(good.string());
        const Outcome diff = run("diff " + pair);
        EXPECT_EQ(diff.exitCode, 2) << c.table;
        // Both tables are opened before any reporting, so not even a heading may reach the output.
        EXPECT_EQ(diff.out, "") << c.table;
        // rfind() with position 0 can match only at the start, which makes this a test for a
        // prefix; text after the reason is left free.
        EXPECT_EQ(diff.err.rfind("vessa diff: " + bad + c.reason, 0), 0u) << diff.err;
    }
}

TEST_F(VessaProgramTest, DiffTakesTwoTablesAndSaysSoInItsHelp)
{
    // No table, one table, three tables and an unknown flag: all are refused while the arguments
    // are parsed, so none of these files has to exist.
    for (const char* arguments :
         {"diff", "diff a.dbf", "diff a.dbf b.dbf c.dbf", "diff --json a b"})
        EXPECT_EQ(run(arguments).exitCode, 64) << "vessa " << arguments;
    const Outcome help = run("help diff");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--csv"), std::string::npos) << help.out;
    // `vessa help` lists the commands, as `vessa --help` does.
    const Outcome commands = run("help");
    EXPECT_EQ(commands.out, run("--help").out);
    // The line break and the two spaces tie the match to the start of an entry in the list, so the
    // word "diff" inside another command's description would not do.
    EXPECT_NE(commands.out.find("\n  diff "), std::string::npos) << commands.out;
}

}  // namespace
