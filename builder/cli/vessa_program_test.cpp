// SPDX-License-Identifier: MIT
// Runs the built `vessa` program on copies of the example rate files, of the
// folders in testdata/ and of the sample tables, and checks exit codes and output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "common/messages.h"
#include "tables/file_io.h"
#include "testing/files.h"
#include "testing/index_check.h"
#include "testing/table_internals.h"
#include "testing/temp_folder.h"
#include "testing/vessa_program_fixture.h"

namespace {

namespace fs = std::filesystem;

using vessa::testing::lines;
using vessa::testing::Outcome;
using vessa::testing::quoted;
using vessa::testing::readFile;
using vessa::testing::recordCount;
using vessa::testing::VessaProgramTest;

// The value of `column` in the CSV dump line of the record with `key`.
std::string csvValue(const std::string& dump, const std::string& key, const std::string& column)
{
    const std::vector<std::string> all = lines(dump);
    const auto split = [](const std::string& line) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
        if (!line.empty() && line.back() == ',') fields.emplace_back();
        return fields;
    };
    const std::vector<std::string> header = split(all.at(0));
    for (const std::string& line : all) {
        const std::vector<std::string> fields = split(line);
        if (fields.size() == header.size() && fields[1] == key)
            for (size_t i = 0; i < header.size(); ++i)
                if (header[i] == column) return fields[i];
    }
    return "<no record " + key + ">";
}

TEST_F(VessaProgramTest, BuildsExampleFolderIntoATableThatChecksOut)
{
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "rates");
    const Outcome build = run("build " + quoted(rates.string()));
    EXPECT_EQ(build.exitCode, 0) << build.out << build.err;
    EXPECT_EQ(build.err, "");
    EXPECT_NE(
        build.out.find(vessa::messages::processing((rates / "USA_KOV_LB.csv").string()) + "\n"),
        std::string::npos);
    const std::vector<std::string> outLines = lines(build.out);
    ASSERT_GE(outLines.size(), 3u);
    EXPECT_EQ(outLines[outLines.size() - 3], vessa::messages::kConvertingMultiPiece);
    EXPECT_EQ(outLines[outLines.size() - 2], vessa::messages::kProcessComplete);
    EXPECT_EQ(outLines.back().rfind("Summary: 7 files converted, 0 rejected; ", 0), 0u)
        << outLines.back();
    // No progress bar when the output is not a terminal.
    EXPECT_EQ(build.out.find('\r'), std::string::npos);

    const std::string table = (rates / "vessa.dbf").string();
    // The base path, as the builder names its table, is taken too.
    const Outcome check = run("check " + quoted((rates / "vessa").string()));
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("check: OK tags=1"), std::string::npos) << check.out;
    EXPECT_INDEX_OK(table);

    const Outcome dump = run("dump --csv " + quoted(table));
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // A Canadian express package of 1 lb in zone 1, with its PAK copy.
    EXPECT_EQ(csvValue(dump.out, "CAN96T 1  1", "DUVA_PKG"), "19.50");
    EXPECT_EQ(csvValue(dump.out, "CAN96T 1  1", "DUVA_PAK"), "19.50");
    EXPECT_EQ(csvValue(dump.out, "CAN96T 1  1", "COUNTRY"), "CAN");
    // The multi-piece pass cleared the KOV columns everywhere.
    EXPECT_EQ(csvValue(dump.out, "USA96T 2  1", "KOV_SGL"), "0.00");
    EXPECT_EQ(csvValue(dump.out, "USA96T 2  1", "KOV_MTL"), "0.00");
}

TEST_F(VessaProgramTest, SinglePieceKeepsWhatTheFilesWrote)
{
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "rates");
    std::ofstream(rates / "anything.txt") << "a file names its folder\n";
    const Outcome build = run("build --single-piece " + quoted((rates / "anything.txt").string()));
    EXPECT_EQ(build.exitCode, 0) << build.out << build.err;
    EXPECT_EQ(build.out.find(vessa::messages::kConvertingMultiPiece), std::string::npos);

    const Outcome dump = run("dump --csv " + quoted((rates / "vessa.dbf").string()));
    // USA_KOV_LB.csv ends above 99999, so its rows went to the multi-piece column.
    EXPECT_EQ(csvValue(dump.out, "USA96T 2  1", "KOV_MTL"), "23.15");
    EXPECT_EQ(csvValue(dump.out, "USA96T 2501", "KOV_MIN"), "40.00");
}

TEST_F(VessaProgramTest, SecondRunUpdatesTheSameRecords)
{
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "rates");
    ASSERT_EQ(run("build " + quoted(rates.string())).exitCode, 0);
    const Outcome again = run("build " + quoted(rates.string()));
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("; 0 records added, "), std::string::npos) << again.out;
    EXPECT_EQ(run("check " + quoted((rates / "vessa.dbf").string())).exitCode, 0);
}

TEST_F(VessaProgramTest, RejectedFilesGiveTheirMessagesAndExitOne)
{
    const fs::path rates = copyFolder(fs::path(VESSA_CLI_TESTDATA_DIR) / "rejected", "rates");
    const Outcome build = run("build " + quoted(rates.string()));
    EXPECT_EQ(build.exitCode, 1);
    EXPECT_EQ(build.err, (rates / "MEX_LUN_LB.csv").string() + ": " +
                             vessa::messages::kBadCountryCode + "\n" +
                             (rates / "USA_EMPTY_KG.csv").string() + ": " +
                             vessa::messages::kFileEmpty + "\n");
    EXPECT_NE(build.out.find("Summary: 1 files converted, 2 rejected; 4 records added"),
              std::string::npos)
        << build.out;
}

TEST_F(VessaProgramTest, ErrorEndsTheRunWithExitTwo)
{
    const fs::path rates = copyFolder(fs::path(VESSA_CLI_TESTDATA_DIR) / "broken", "rates");
    const Outcome build = run("build " + quoted(rates.string()));
    EXPECT_EQ(build.exitCode, 2);
    EXPECT_EQ(build.err, (rates / "USA_LUN_LB.csv").string() + ": " +
                             vessa::messages::listIndexOutOfBounds(4) + "\n");
    EXPECT_EQ(build.out.find(vessa::messages::kProcessComplete), std::string::npos);
}

TEST_F(VessaProgramTest, MissingTemplateEndsTheRunWithExitTwo)
{
    // A copy of the program in a folder without corvels.dbf.
    const fs::path program = m_dir / "bin" / "vessa";
    fs::create_directories(program.parent_path());
    fs::copy_file(VESSA_PROGRAM, program);
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "rates");
    const Outcome build = run("build " + quoted(rates.string()), program.string());
    EXPECT_EQ(build.exitCode, 2);
    EXPECT_EQ(build.err, std::string(vessa::messages::kMissingTemplate) + "\n");
    EXPECT_FALSE(fs::exists(rates / "vessa.dbf"));
}

// What `vessa build` answers, by the state of the folder it is given.
struct BuildCase {
    std::string name;
    std::string path;      // under the test's folder, which holds a copy of the examples in rates/
    std::string rateFile;  // written into rates/ first when not empty: name, then its text
    std::string rateText;
    std::string shell;    // run before the program
    std::string blocked;  // a folder made in rates/ under this name first
    int exitCode;
    std::string err;          // stderr holds this
    bool complete;            // "Process Complete." was shown
    bool tableFirst = false;  // an earlier build made the table, before the rate file and folder
};

class VessaBuildExitTest : public VessaProgramTest,
                           public testing::WithParamInterface<BuildCase> {};

TEST_P(VessaBuildExitTest, ExitCodeAndMessageSayHowTheRunEnded)
{
    const BuildCase& c = GetParam();
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "rates");
    fs::create_directories(m_dir / "empty");
    if (c.tableFirst) {
        ASSERT_EQ(run("build " + quoted(rates.string())).exitCode, 0);
    }
    if (!c.rateFile.empty()) std::ofstream(rates / c.rateFile) << c.rateText;
    if (!c.blocked.empty()) fs::create_directories(rates / c.blocked);

    const Outcome build = run("build " + quoted((m_dir / c.path).string()), VESSA_PROGRAM, c.shell);
    EXPECT_EQ(build.exitCode, c.exitCode) << build.out << build.err;
    EXPECT_NE(build.err.find(c.err), std::string::npos) << build.err;
    EXPECT_EQ(build.out.find(vessa::messages::kProcessComplete) != std::string::npos, c.complete)
        << build.out;
    if (c.exitCode == 64) {
        // Nothing written, neither in the folder named nor the one above it.
        EXPECT_FALSE(fs::exists(rates / "vessa.dbf"));
        EXPECT_FALSE(fs::exists(m_dir / "vessa.dbf"));
        return;
    }
    // A failed run that had to make the table leaves none; whatever a run
    // committed checks out.
    const fs::path table = (c.path == "empty/" ? m_dir / "empty" : rates) / "vessa.dbf";
    if (c.exitCode == 2 && !c.tableFirst) {
        EXPECT_FALSE(fs::exists(table));
        EXPECT_FALSE(fs::exists(rates / "vessa.cdx"));
        return;
    }
    const Outcome check = run("check " + quoted(table.string()));
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

INSTANTIATE_TEST_SUITE_P(
    Build, VessaBuildExitTest,
    testing::Values(
        BuildCase{"TrailingSeparator", "rates/", "", "", "", "", 0, "", true},
        BuildCase{"MistypedFolder", "rates/mistyped", "", "", "", "", 64, "no such file or folder",
                  false},
        BuildCase{"NoRateFile", "empty/", "", "", "", "", 1, "No rate files (*.csv) in ", true},
        BuildCase{"RateTooWide", "rates", "USA_RIV_KG.csv", "FROM,TO,M,TIER,701\n1,1,,1,1e10\n", "",
                  "", 1, "too wide for the rate table, not stored: line 2 RIV_PKG 1e10", true},
        // The table may not grow past 64 KB: the run that makes it leaves none.
        BuildCase{"FileSizeLimit", "rates", "", "", "ulimit -f 128; ", "", 2, "File too large",
                  false},
        // The journal a change to the table needs cannot be made where it must go.
        BuildCase{"JournalCannotBeCreated", "rates", "USA_RIV_KG.csv",
                  "FROM,TO,M,TIER,701\n1,1,,1,2\n", "", "vessa.dbf-journal", 2,
                  "vessa.dbf-journal: cannot create journal: Is a directory", false, true}),
    [](const testing::TestParamInfo<BuildCase>& param) { return param.param.name; });

TEST_F(VessaProgramTest, BuildsGetThroughWhileAReaderRunsInALoop)
{
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "rates");
    ASSERT_EQ(run("build " + quoted(rates.string())).exitCode, 0);
    const std::string table = quoted((rates / "vessa.dbf").string());
    const fs::path stop = m_dir / "stop";
    const fs::path stopped = m_dir / "stopped";
    // A reader beside the builds, for as long as they run (and a bounded time at most).
    const std::string reader = "(for i in $(seq 2000); do [ -e " + quoted(stop.string()) +
                               " ] && break; " + quoted(VESSA_PROGRAM) + " dump --limit 1 " +
                               table + "; done; touch " + quoted(stopped.string()) +
                               ") >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(reader.c_str()), 0);
    for (int i = 0; i < 5; ++i) {
        const Outcome build = run("build " + quoted(rates.string()));
        EXPECT_EQ(build.exitCode, 0) << build.out << build.err;
    }
    std::ofstream(stop) << "done\n";
    for (int i = 0; i < 1000 && !fs::exists(stopped); ++i) ::usleep(10000);
    ASSERT_TRUE(fs::exists(stopped));
    const Outcome check = run("check " + table);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("records=469"), std::string::npos) << check.out;
}

// Anyone who can write into a shared rates folder can plant a journal there.
// Whatever it names, the readers write nothing, and a build writes nowhere else.
TEST_F(VessaProgramTest, APlantedJournalMakesNoCommandWriteElsewhere)
{
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "rates");
    ASSERT_EQ(run("build " + quoted(rates.string())).exitCode, 0);
    // A genuine hot journal of changes to a notes.txt, made beside it and moved in.
    const fs::path made = m_dir / "made";
    fs::create_directories(made);
    std::ofstream(made / "notes.txt") << std::string(8192, 'n');
    {
        tables::Journal journal((made / "vessa.dbf-journal").string(), tables::SyncMode::None);
        tables::PagedFile::Options tiny;
        tiny.pageSize = 512;
        tiny.cachePages = 2;
        auto file = tables::PagedFile::open((made / "notes.txt").string(), &journal, tiny);
        ASSERT_TRUE(file.ok());
        const std::string junk(8192, 'j');
        ASSERT_TRUE(file.value()->write(0, junk.data(), junk.size()).isOk());  // spills
        tables::IoFaults::failAfter(0);  // the rollback fails: the journal stays
    }
    tables::IoFaults::reset();
    fs::copy_file(made / "vessa.dbf-journal", rates / "vessa.dbf-journal");
    std::ofstream(m_dir / "outside.txt") << "not yours\n";
    fs::create_symlink("../outside.txt", rates / "notes.txt");
    const std::string table = quoted((rates / "vessa.dbf").string());
    const std::string before = readFile(rates / "vessa.dbf");

    for (const std::string& command : {"dump --limit 1 " + table, "check " + table}) {
        const Outcome reader = run(command);
        EXPECT_EQ(reader.exitCode, 2) << command;
        EXPECT_NE(reader.err.find("a build recovers it"), std::string::npos) << reader.err;
    }
    // The lint reads the journal as the build will, and refuses it for the build's reason.
    const Outcome lint = run("lint " + quoted(rates.string()));
    EXPECT_EQ(lint.exitCode, 2);
    EXPECT_NE(lint.out.find(": error: Cannot open the rate table "), std::string::npos) << lint.out;
    EXPECT_NE(lint.out.find("names the file \"notes.txt\", which is not part of this table"),
              std::string::npos)
        << lint.out;
    EXPECT_EQ(readFile(rates / "vessa.dbf"), before);

    const Outcome build = run("build " + quoted(rates.string()));
    EXPECT_EQ(build.exitCode, 2);
    EXPECT_NE(build.err.find("names the file \"notes.txt\", which is not part of this table"),
              std::string::npos)
        << build.err;

    EXPECT_EQ(readFile(m_dir / "outside.txt"), "not yours\n");
    EXPECT_EQ(readFile(rates / "vessa.dbf"), before);
    EXPECT_TRUE(fs::exists(rates / "vessa.dbf-journal"));
    EXPECT_TRUE(fs::exists(rates / "USA_LUN_LB.csv"));
}

TEST_F(VessaProgramTest, UsageErrorsExitSixtyFour)
{
    for (const char* arguments : {"", "build", "frobnicate", "build --bogus x", "dump", "check a b",
                                  "dump --limit -3 x.dbf", "reindex", "reindex a b"})
        EXPECT_EQ(run(arguments).exitCode, 64) << "vessa " << arguments;
    EXPECT_EQ(run("--help").exitCode, 0);
}

TEST_F(VessaProgramTest, NamesUnknownCommandsAndHelpsWithEachCommand)
{
    struct Case {
        const char* arguments;
        int exitCode;
        const char* out;  // found in standard output
        const char* err;  // found in standard error
    };
    const Case cases[] = {
        {"--version", 0, "vessa " VESSA_VERSION "\n", ""},
        {"frob", 64, "", "unknown command 'frob'"},
        {"--help", 0, "Exit codes:", ""},
        {"help", 0, "  64  the command line was wrong", ""},
        {"help build", 0, "--json", ""},
        {"help dump", 0, "--limit", ""},
        {"help frob", 64, "", "unknown command 'frob'"},
        {"dump --limit abc x.dbf", 64, "",
         "expects a whole number of records (0 or more), not 'abc'"},
        {"dump --limit 99999999999 x.dbf", 64, "", "expects at most 999999999 records"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << "vessa " << c.arguments;
        EXPECT_NE(outcome.out.find(c.out), std::string::npos) << "vessa " << c.arguments << "\n"
                                                              << outcome.out;
        EXPECT_NE(outcome.err.find(c.err), std::string::npos) << "vessa " << c.arguments << "\n"
                                                              << outcome.err;
    }
}

TEST_F(VessaProgramTest, JsonSummaryIsOneObjectWithEachFileAndItsMessages)
{
    const fs::path rates = copyFolder(fs::path(VESSA_CLI_TESTDATA_DIR) / "rejected", "rates");
    const Outcome build = run("build --json " + quoted(rates.string()));
    EXPECT_EQ(build.exitCode, 1);
    ASSERT_EQ(lines(build.out).size(), 1u) << build.out;
    // The statuses and the summary line went to the error stream.
    EXPECT_NE(build.err.find("Summary: 1 files converted, 2 rejected"), std::string::npos);
    const std::string& json = build.out;
    EXPECT_NE(json.find("\"filesConverted\": 1, \"filesRejected\": 2, \"recordsAdded\": 4, "),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"result\": \"rejected\", \"messages\": [\"" +
                        std::string(vessa::messages::kFileEmpty) + "\"]"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"result\": \"converted\", \"messages\": []"), std::string::npos) << json;
    EXPECT_NE(json.find("\"exitCode\": 1, \"completed\": true"), std::string::npos) << json;
    // A JSON reader takes it whole, files and counts as written.
    vessa::testing::writeFile(m_dir / "summary.json", json);
    const std::string reader =
        std::string(VESSA_PYTHON) + " -c 'import json, sys; s = json.load(open(sys.argv[1])); " +
        "assert len(s[\"files\"]) == 3 and s[\"ratesNotStored\"] == 0 and s[\"error\"] is None' " +
        quoted((m_dir / "summary.json").string());
    EXPECT_EQ(std::system(reader.c_str()), 0) << json;

    const Outcome quiet = run("build --quiet " + quoted(rates.string()));
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, (rates / "MEX_LUN_LB.csv").string() + ": " +
                             vessa::messages::kBadCountryCode + "\n" +
                             (rates / "USA_EMPTY_KG.csv").string() + ": " +
                             vessa::messages::kFileEmpty + "\n");
}

// A lint answers by what it found, writes nothing, and its JSON reads whole.
TEST_F(VessaProgramTest, LintExitCodeSaysWhatItFound)
{
    const fs::path clean = copyFolder(VESSA_EXAMPLES_DIR, "clean");
    const Outcome none = run("lint " + quoted(clean.string()));
    EXPECT_EQ(none.exitCode, 0) << none.out << none.err;
    EXPECT_EQ(none.out, "Summary: 7 rate files read; 0 errors, 0 warnings\n");
    EXPECT_FALSE(fs::exists(clean / "vessa.dbf"));

    fs::create_directories(m_dir / "warned");
    vessa::testing::writeFile(m_dir / "warned" / "USA_LUN_LB.CSV",
                              "FROM,TO,M,TIER,202\n1,1,,,x\n2,2,,,5\n");
    const Outcome warned = run("lint " + quoted((m_dir / "warned").string()));
    EXPECT_EQ(warned.exitCode, 1);
    EXPECT_EQ(lines(warned.out).at(0),
              (m_dir / "warned" / "USA_LUN_LB.CSV").string() +
                  ":2: warning: field 5 (code 202): \"x\" is not a number: no rate stored");

    const fs::path rejected = copyFolder(fs::path(VESSA_CLI_TESTDATA_DIR) / "rejected", "rejected");
    const Outcome refused = run("lint --json " + quoted(rejected.string()));
    EXPECT_EQ(refused.exitCode, 2);
    vessa::testing::writeFile(m_dir / "lint.json", refused.out);
    const std::string reader =
        std::string(VESSA_PYTHON) + " -c 'import json, sys; s = json.load(open(sys.argv[1])); " +
        "assert s[\"exitCode\"] == 2 and s[\"errors\"] == 2 and len(s[\"findings\"]) == 2' " +
        quoted((m_dir / "lint.json").string());
    EXPECT_EQ(std::system(reader.c_str()), 0) << refused.out;

    EXPECT_EQ(run("lint " + quoted((m_dir / "nowhere").string())).exitCode, 64);
}

// The bar is drawn on a terminal's error stream alone; `script` gives the
// program a terminal.
TEST_F(VessaProgramTest, ProgressBarOnlyOnATerminalThatCanRedraw)
{
    struct Case {
        const char* term;
        const char* options;
        bool bar;
    };
    const Case cases[] = {{"xterm", "", true}, {"dumb", "", false}, {"xterm", "--quiet ", false}};
    for (const Case& c : cases) {
        const fs::path rates =
            copyFolder(VESSA_EXAMPLES_DIR, std::string("rates-") + c.term + c.options);
        const std::string command =
            std::string(VESSA_PROGRAM) + " build " + c.options + "\"" + rates.string() + "\"";
        const Outcome outcome = run("-qec " + quoted(command) + " /dev/null", "script",
                                    std::string("export TERM=") + c.term + "; ");
        EXPECT_EQ(outcome.exitCode, 0) << outcome.out << outcome.err;
        EXPECT_EQ(outcome.out.find("] 7/7 files") != std::string::npos, c.bar)
            << c.term << " " << c.options << outcome.out;
        // The bar's own control characters reach the terminal as they are.
        EXPECT_EQ(outcome.out.find("\r\x1b[K") != std::string::npos, c.bar) << outcome.out;
        EXPECT_EQ(outcome.out.find("\\x1b"), std::string::npos) << outcome.out;
    }
}

// The rows of a CSV dump below its header, sorted: the records whatever their order.
std::vector<std::string> sortedRows(const std::string& dump)
{
    std::vector<std::string> rows = lines(dump);
    if (!rows.empty()) rows.erase(rows.begin());
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

int exitCodeOf(pid_t pid)
{
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts `vessa build folder` with its output in `output`; its process.
pid_t startBuild(const fs::path& folder, const fs::path& output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string program = VESSA_PROGRAM, command = "build", where = folder.string();
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(command.c_str()),
                          const_cast<char*>(where.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Two runs that find no table make it at the same moment, many times over. The
// table is made once and never replaced, so every run that ends well has all
// its records in it; a run that finds the table in use refuses and says so.
TEST_F(VessaProgramTest, RunsRacingToMakeTheTableLoseNoRecords)
{
    const fs::path clean = copyFolder(VESSA_EXAMPLES_DIR, "clean");
    ASSERT_EQ(run("build " + quoted(clean.string())).exitCode, 0);
    const std::vector<std::string> wanted =
        sortedRows(run("dump --csv " + quoted((clean / "vessa.dbf").string())).out);
    std::set<std::string> namesAfter = namesIn(VESSA_EXAMPLES_DIR);
    namesAfter.insert({"vessa.dbf", "vessa.cdx"});
    int runsEndedWell = 0;
    for (int pair = 0; pair < 20; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "race");
        const fs::path outputs[] = {m_dir / "first.txt", m_dir / "second.txt"};
        const pid_t first = startBuild(rates, outputs[0]);
        const pid_t second = startBuild(rates, outputs[1]);
        const int exitCodes[] = {exitCodeOf(first), exitCodeOf(second)};

        const std::string table = quoted((rates / "vessa.dbf").string());
        const Outcome check = run("check " + table);
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        const std::vector<std::string> rows = sortedRows(run("dump --csv " + table).out);
        std::set<std::string> keys;
        for (const std::string& row : rows) {
            const std::string key = row.substr(2, row.find(',', 2) - 2);
            EXPECT_TRUE(keys.insert(key).second) << "key twice: " << key;
        }
        for (int i = 0; i < 2; ++i) {
            const std::string said = readFile(outputs[i]);
            if (exitCodes[i] == 0) {
                ++runsEndedWell;
                EXPECT_TRUE(rows == wanted) << said;
            } else {
                EXPECT_NE(said.find("table is in use by another program"), std::string::npos)
                    << "exit " << exitCodes[i] << ": " << said;
            }
        }
        EXPECT_EQ(namesIn(rates), namesAfter);
        fs::remove_all(rates);
        if (HasFailure()) break;
    }
    EXPECT_GT(runsEndedWell, 0);
}

}  // namespace
