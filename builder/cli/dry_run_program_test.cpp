// SPDX-License-Identifier: MIT
// `vessa build --dry-run` against a real build of a copy followed by `vessa diff`.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cli/testing/vessa_program_fixture.h"

namespace {

namespace fs = std::filesystem;
using vessa::testing::Outcome;
using vessa::testing::quoted;
using vessa::testing::readFile;
using vessa::testing::VessaProgramTest;

// Every entry under `folder` with its bytes (or link target) and its time of change.
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path& path = entry.path();
        const std::string written =
            std::to_string(fs::last_write_time(path).time_since_epoch().count());
        if (entry.is_symlink())
            entries[path.string()] = "link to " + fs::read_symlink(path).string();
        else if (entry.is_regular_file())
            entries[path.string()] = readFile(path) + " written " + written;
        else
            entries[path.string()] = "other, written " + written;
    }
    return entries;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class DryRunTest : public VessaProgramTest {
protected:
    // Runs `vessa build --dry-run` with a temporary folder of its own, which it must leave empty.
    Outcome dryRun(const std::string& arguments)
    {
        const fs::path temporary = m_dir / "tmp";
        fs::create_directories(temporary);
        const Outcome outcome = run("build --dry-run " + arguments, VESSA_PROGRAM,
                                    "export TMPDIR=" + quoted(temporary.string()) + "; ");
        EXPECT_TRUE(fs::is_empty(temporary));
        EXPECT_EQ(outcome.err.find(temporary.string()), std::string::npos) << outcome.err;
        return outcome;
    }
};

struct DryRunCase {
    std::string name;
    bool tableFirst;  // an earlier build made the table before the files below were written
    std::vector<std::pair<std::string, std::string>> files;  // written into the folder: name, text
    std::string options;
    int exitCode;
    std::string err;  // stderr holds this, "{rates}" standing for the folder
};

class DryRunCaseTest : public DryRunTest, public testing::WithParamInterface<DryRunCase> {};

TEST_P(DryRunCaseTest, PrintsWhatABuildThenADiffPrintAndLeavesTheFolderAsItWas)
{
    const DryRunCase& c = GetParam();
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "rates");
    if (c.tableFirst) {
        ASSERT_EQ(run("build " + quoted(rates.string())).exitCode, 0);
    }
    for (const auto& [name, text] : c.files) vessa::testing::writeFile(rates / name, text);
    const auto before = snapshot(rates);

    const Outcome dry = dryRun(c.options + quoted(rates.string()));
    EXPECT_EQ(dry.exitCode, c.exitCode) << dry.out << dry.err;
    EXPECT_NE(dry.err.find(replaced(c.err, "{rates}", rates.string() + "/")), std::string::npos)
        << dry.err;
    EXPECT_TRUE(snapshot(rates) == before);

    // The same build on a copy of the folder, compared with the table as it was
    // (a folder without one: the empty template).
    const fs::path copy = copyFolder(rates, "copy");
    run("build -q " + c.options + quoted(copy.string()));
    const fs::path old =
        c.tableFirst ? rates / "vessa.dbf" : fs::path(VESSA_PROGRAM).parent_path() / "corvels.dbf";
    const Outcome diff =
        run("diff " + quoted(old.string()) + " " + quoted((copy / "vessa.dbf").string()));
    EXPECT_TRUE(dry.out == diff.out) << dry.out.substr(0, 2000) << "\n--- but\n"
                                     << diff.out.substr(0, 2000);
    EXPECT_FALSE(dry.out.empty());
}

const std::pair<std::string, std::string> kNewService{"USA_RIV_KG.csv",
                                                      "FROM,TO,M,TIER,701,702\n1,1,,1,2,2.5\n"};

INSTANTIATE_TEST_SUITE_P(
    DryRun, DryRunCaseTest,
    testing::Values(DryRunCase{"NoTableYet", false, {}, "", 1, ""},
                    DryRunCase{"NothingChanged", true, {}, "", 0, ""},
                    // Rates that change, a new service, a file the build refuses and one
                    // whose value it cannot store, said in the build's words.
                    DryRunCase{
                        "ChangedRates",
                        true,
                        {{"USA_LUN_LB.csv", "FROM,TO,M,TIER,202,245\n0,1,,1,6.99,12\n"},
                         kNewService,
                         {"MEX_LUN_LB.csv", "FROM,TO,M,TIER,202\n0,1,,,9.99\n"},
                         {"USA_RIV_LB.csv", "FROM,TO,M,TIER,701\n1,1,,1,1e10\n"}},
                        "--single-piece ",
                        1,
                        "Values of {rates}USA_RIV_LB.csv too wide for the rate table, not stored"},
                    // The build ends on an error after it wrote the new service: that stays.
                    DryRunCase{"BuildFails",
                               true,
                               {kNewService, {"USA_ZZZ_LB.csv", "FROM\n0,1,,,5.00\n"}},
                               "",
                               2,
                               "List index out of bounds (4)"}),
    [](const testing::TestParamInfo<DryRunCase>& param) { return param.param.name; });

// A link to a rate file is read as the build reads it; a pipe is no file to
// either, and is never opened for reading.
TEST_F(DryRunTest, FollowsLinksToRateFilesAndLeavesOutWhatIsNoFile)
{
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "rates");
    ASSERT_EQ(run("build " + quoted(rates.string())).exitCode, 0);
    const fs::path outside = m_dir / "outside" / "USA_RIV_KG.csv";
    fs::create_directories(outside.parent_path());
    vessa::testing::writeFile(outside, kNewService.second);
    fs::create_symlink(outside, rates / "USA_RIV_KG.csv");
    ASSERT_EQ(::mkfifo((rates / "USA_RIV_LB.csv").c_str(), 0600), 0);
    const auto before = snapshot(rates);

    const Outcome dry = dryRun(quoted(rates.string()));
    EXPECT_EQ(dry.exitCode, 1) << dry.out << dry.err;
    // The linked file's rates: zones 1 and 2 at weight 1.
    EXPECT_NE(dry.out.find("only in NEW: \"USA96F 1  1\"\n\"USA96F 2  1\" RIV_PKG (none) -> 2.5\n"),
              std::string::npos)
        << dry.out;
    EXPECT_EQ(dry.err, "vessa build --dry-run: " + rates.string() +
                           "/USA_RIV_LB.csv: not a regular file, not copied, left out of the dry "
                           "run\n");
    EXPECT_TRUE(snapshot(rates) == before);
}

// A copy that cannot be made (here the file-size limit stops the table's copy)
// says which file failed and why, and leaves nothing behind.
TEST_F(DryRunTest, ACopyThatFailsSaysWhichFileAndLeavesNothing)
{
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "rates");
    ASSERT_EQ(run("build " + quoted(rates.string())).exitCode, 0);
    const auto before = snapshot(rates);
    const fs::path temporary = m_dir / "tmp";
    fs::create_directories(temporary);

    const Outcome dry = run("build --dry-run " + quoted(rates.string()), VESSA_PROGRAM,
                            "export TMPDIR=" + quoted(temporary.string()) + "; ulimit -f 100; ");
    EXPECT_EQ(dry.exitCode, 2);
    EXPECT_EQ(dry.err.rfind("vessa build --dry-run: cannot copy the folder into ", 0), 0u)
        << dry.err;
    EXPECT_NE(dry.err.find("vessa.dbf: cannot write: File too large"), std::string::npos)
        << dry.err;
    EXPECT_TRUE(fs::is_empty(temporary));
    EXPECT_TRUE(snapshot(rates) == before);
}

TEST_F(DryRunTest, AFolderThatIsNotThereIsAUsageError)
{
    const Outcome dry = dryRun(quoted((m_dir / "nowhere").string()));
    EXPECT_EQ(dry.exitCode, 64);
    EXPECT_NE(dry.err.find("no such file or folder"), std::string::npos) << dry.err;
    EXPECT_EQ(run("build --csv " + quoted(m_dir.string())).exitCode, 64);
    EXPECT_EQ(run("build --dry-run --json " + quoted(m_dir.string())).exitCode, 64);
}

}  // namespace
