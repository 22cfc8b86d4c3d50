// SPDX-License-Identifier: MIT
// `vessa build --dry-run` against a real build of a copy followed by `vessa diff`.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "testing/folder_snapshot.h"
#include "testing/vessa_program_fixture.h"

namespace {

namespace fs = std::filesystem;
using vessa::testing::Outcome;
using vessa::testing::quoted;
using vessa::testing::readFile;
using vessa::testing::snapshotFolder;
using vessa::testing::VessaProgramTest;

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class DryRunTest : public VessaProgramTest {
protected:
    // Runs `vessa build --dry-run` with a temporary folder of its own, which it
    // must leave empty; `limits` run first in its shell.
    Outcome dryRun(const std::string& arguments, const std::string& limits = "")
    {
        const fs::path temporary = m_dir / "tmp";
        fs::create_directories(temporary);
        const Outcome outcome = run("build --dry-run " + arguments, VESSA_PROGRAM,
                                    limits + "export TMPDIR=" + quoted(temporary.string()) + "; ");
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
    const auto before = snapshotFolder(rates.string());

    const Outcome dry = dryRun(c.options + quoted(rates.string()));
    EXPECT_EQ(dry.exitCode, c.exitCode) << dry.out << dry.err;
    EXPECT_NE(dry.err.find(replaced(c.err, "{rates}", rates.string() + "/")), std::string::npos)
        << dry.err;
    EXPECT_TRUE(snapshotFolder(rates.string()) == before);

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
    const auto before = snapshotFolder(rates.string());

    const Outcome dry = dryRun(quoted(rates.string()));
    EXPECT_EQ(dry.exitCode, 1) << dry.out << dry.err;
    // The linked file's rates: zones 1 and 2 at weight 1.
    EXPECT_NE(dry.out.find("only in NEW: \"USA96F 1  1\"\n\"USA96F 2  1\" RIV_PKG (none) -> 2.5\n"),
              std::string::npos)
        << dry.out;
    EXPECT_EQ(dry.err, "vessa build --dry-run: " + rates.string() +
                           "/USA_RIV_LB.csv: not a regular file but a named pipe, not copied, left "
                           "out of the dry run\n");
    EXPECT_TRUE(snapshotFolder(rates.string()) == before);
}

// A copy that cannot be made (here the file-size limit stops the table's copy)
// says which file failed and why, and leaves nothing behind.
TEST_F(DryRunTest, ACopyThatFailsSaysWhichFileAndLeavesNothing)
{
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "rates");
    ASSERT_EQ(run("build " + quoted(rates.string())).exitCode, 0);
    const auto before = snapshotFolder(rates.string());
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
    EXPECT_TRUE(snapshotFolder(rates.string()) == before);
}

TEST_F(DryRunTest, AFolderThatIsNotThereIsAUsageError)
{
    const Outcome dry = dryRun(quoted((m_dir / "nowhere").string()));
    EXPECT_EQ(dry.exitCode, 64);
    EXPECT_NE(dry.err.find("no such file or folder"), std::string::npos) << dry.err;
    EXPECT_EQ(run("build --csv " + quoted(m_dir.string())).exitCode, 64);
    EXPECT_EQ(run("build --dry-run --json " + quoted(m_dir.string())).exitCode, 64);
}

// A rate file with a hole of 20 GB after its text: the build reads it up to
// its first NUL byte, and the dry run copies no more, so that it runs in a
// temporary folder that holds a few megabytes at most.
TEST_F(DryRunTest, CopiesARateFileUpToItsFirstNulByteAsTheBuildReadsIt)
{
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "rates");
    ASSERT_EQ(run("build " + quoted(rates.string())).exitCode, 0);
    const fs::path holed = rates / kNewService.first;
    vessa::testing::writeFile(holed, kNewService.second);
    fs::resize_file(holed, uintmax_t(20) << 30);
    const fs::path before = m_dir / "before" / "vessa.dbf";
    fs::create_directories(before.parent_path());
    fs::copy_file(rates / "vessa.dbf", before);
    const std::string table = readFile(rates / "vessa.dbf");
    const auto written = fs::last_write_time(rates / "vessa.dbf");

    // 8 MB in blocks of 512 bytes, as the shell that runs it counts them.
    const Outcome dry = dryRun(quoted(rates.string()), "ulimit -f 16384; ");
    EXPECT_EQ(dry.exitCode, 1) << dry.out << dry.err;
    EXPECT_EQ(dry.err, "");
    EXPECT_EQ(readFile(rates / "vessa.dbf"), table);
    EXPECT_EQ(fs::last_write_time(rates / "vessa.dbf"), written);
    EXPECT_EQ(fs::file_size(holed), uintmax_t(20) << 30);

    // What the build then changes, as the diff tells it.
    ASSERT_EQ(run("build -q " + quoted(rates.string())).exitCode, 0);
    const Outcome diff =
        run("diff " + quoted(before.string()) + " " + quoted((rates / "vessa.dbf").string()));
    EXPECT_EQ(diff.exitCode, 1);
    EXPECT_NE(dry.out.find("\"USA96F 2  1\" RIV_PKG (none) -> 2.5\n"), std::string::npos)
        << dry.out;
    EXPECT_TRUE(dry.out == diff.out) << dry.out.substr(0, 2000) << "\n--- but\n"
                                     << diff.out.substr(0, 2000);
}

struct SignalCase {
    std::string name;
    int signal;
    bool throughTimeout;  // sent to `timeout`, which runs the dry run and passes it on
};

class DryRunSignalTest : public DryRunTest, public testing::WithParamInterface<SignalCase> {};

// Runs `command` in /bin/sh, which execs the program; every signal the dry
// run catches at its default action, whatever this test inherited.
pid_t startInShell(const std::string& command)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        sigaddset(&defaults, signal);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const std::string shell = "/bin/sh", option = "-c";
    char* const argv[] = {const_cast<char*>(shell.c_str()), const_cast<char*>(option.c_str()),
                          const_cast<char*>(command.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, shell.c_str(), nullptr, &attributes, argv, environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// The names under `folder` that begin with `prefix`.
std::vector<std::string> namesBeginning(const fs::path& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
}

// Another program holds the folder's table, so that the dry run waits for
// it, its copy begun, until the signal comes: it removes the copy and ends
// by that signal, the folder as it was.
TEST_P(DryRunSignalTest, ASignalRemovesTheCopyAndEndsTheRunByThatSignal)
{
    const SignalCase& c = GetParam();
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "rates");
    ASSERT_EQ(run("build " + quoted(rates.string())).exitCode, 0);
    const auto before = snapshotFolder(rates.string());
    const fs::path temporary = m_dir / "tmp";
    fs::create_directories(temporary);
    const int holder = ::open((rates / "vessa.dbf").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    const fs::path err = m_dir / "stderr.txt";
    const pid_t pid = startInShell(
        "ulimit -c 0; export TMPDIR=" + quoted(temporary.string()) + "; exec " +
        (c.throughTimeout ? "timeout 600 " : "") + quoted(VESSA_PROGRAM) + " build --dry-run " +
        quoted(rates.string()) + " >/dev/null 2>" + quoted(err.string()) + " </dev/null");
    ASSERT_GT(pid, 0);
    // It says it waits once it has made its folder and asked for the table.
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 6000 && !ended; ++i) {
        if (readFile(err).find("is in use by another program") != std::string::npos) break;
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        ::usleep(10000);
    }
    EXPECT_FALSE(ended) << readFile(err);
    EXPECT_EQ(namesBeginning(temporary, "vessa-dry-run-").size(), 1u);
    if (!ended) {
        ASSERT_EQ(::kill(pid, c.signal), 0);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }
    ::close(holder);

    EXPECT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status) << ": " << readFile(err);
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), c.signal);
    }
    EXPECT_EQ(namesBeginning(temporary, ""), std::vector<std::string>());
    EXPECT_TRUE(snapshotFolder(rates.string()) == before);
}

INSTANTIATE_TEST_SUITE_P(
    DryRun, DryRunSignalTest,
    testing::Values(SignalCase{"Interrupt", SIGINT, false}, SignalCase{"Terminate", SIGTERM, false},
                    SignalCase{"HangUp", SIGHUP, false}, SignalCase{"Quit", SIGQUIT, false},
                    SignalCase{"BrokenPipe", SIGPIPE, false},
                    SignalCase{"TerminateThroughTimeout", SIGTERM, true}),
    [](const testing::TestParamInfo<SignalCase>& param) { return param.param.name; });

}  // namespace
