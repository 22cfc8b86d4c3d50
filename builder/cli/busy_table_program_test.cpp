// SPDX-License-Identifier: MIT
// A table another program holds, as a reader or a writer, for less and for
// more than the commands wait: every command either gets through once the
// table is free, or says the table is in use (never that it is damaged)
// after one wait in all, and then nothing in the folder has been written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/busy_table.h"
#include "testing/folder_snapshot.h"
#include "testing/vessa_program_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vessa::kBusyTableWait;
using vessa::testing::Outcome;
using vessa::testing::quoted;
using vessa::testing::snapshotFolder;
using vessa::testing::VessaProgramTest;

// Another program's lock on a table, taken at once and dropped after `hold`.
class TableHolder {
public:
    TableHolder(const fs::path& table, bool exclusive, std::chrono::milliseconds hold)
        : m_fd(::open(table.c_str(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        EXPECT_EQ(::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH), 0);
        m_release = std::thread([this, hold] {
            std::this_thread::sleep_for(hold);
            ::close(m_fd);
        });
    }
    ~TableHolder() { m_release.join(); }
    TableHolder(const TableHolder&) = delete;
    TableHolder& operator=(const TableHolder&) = delete;

private:
    int m_fd;
    std::thread m_release;
};

enum class Holder { Reader, Writer };

struct Command {
    const char* name;
    const char* arguments;  // "{rates}" stands for the folder
    bool writes;            // needs the table alone, so it waits for a reader too
};

const std::vector<Command>& commands()
{
    static const std::vector<Command> all{
        {"build", "build {rates}", true},
        {"reindex", "reindex {rates}/vessa.dbf", true},
        {"check", "check {rates}/vessa.dbf", false},
        {"lint", "lint {rates}", false},
        {"dry run", "build --dry-run {rates}", false},
    };
    return all;
}

std::string withFolder(std::string text, const std::string& folder)
{
    const std::string mark = "{rates}";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
        text.replace(at, mark.size(), quoted(folder));
    return text;
}

struct Case {
    const Command* command;
    Holder holder;
    bool pastTheWait;
    fs::path folder;
    vessa::testing::FolderSnapshot before;
    Outcome outcome;
    double seconds = 0;
};

class BusyTableTest : public VessaProgramTest {
protected:
    // A folder whose table and index an earlier build made.
    fs::path builtFolder(const std::string& name)
    {
        const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, name);
        const Outcome built = run("build -q " + quoted(rates.string()));
        EXPECT_EQ(built.exitCode, 0) << built.err;
        return rates;
    }

    // Runs the case's command while its holder holds the table.
    void runHeld(Case& one)
    {
        using namespace std::chrono;
        const milliseconds hold =
            one.pastTheWait ? kBusyTableWait + seconds(3) : milliseconds(1500);
        TableHolder holder(one.folder / "vessa.dbf", one.holder == Holder::Writer, hold);
        const fs::path outputs = one.folder.string() + "-outputs";
        fs::create_directories(outputs);
        const Clock::time_point start = Clock::now();
        one.outcome = run(withFolder(one.command->arguments, one.folder.string()), VESSA_PROGRAM,
                          "export TMPDIR=" + quoted(outputs.string()) + "; ", outputs);
        one.seconds = duration<double>(Clock::now() - start).count();
    }
};

TEST_F(BusyTableTest, ABusyTableIsSaidToBeInUseAfterOneWaitAndNothingIsWritten)
{
    // What each command answers on a folder no one else holds.
    std::vector<int> alone;
    for (const Command& command : commands()) {
        const fs::path rates = builtFolder(std::string("alone-") + command.name[0]);
        alone.push_back(run(withFolder(command.arguments, rates.string())).exitCode);
    }

    std::vector<Case> cases;
    for (const Command& command : commands())
        for (const Holder holder : {Holder::Reader, Holder::Writer})
            for (const bool past : {false, true})
                cases.push_back({&command, holder, past, {}, {}, {}, 0});
    for (size_t i = 0; i < cases.size(); ++i) {
        cases[i].folder = builtFolder("case" + std::to_string(i));
        cases[i].before = snapshotFolder(cases[i].folder.string());
    }
    // Every case at once: each is mostly a wait.
    std::vector<std::thread> running;
    for (Case& one : cases) running.emplace_back([this, &one] { runHeld(one); });
    for (std::thread& thread : running) thread.join();

    const double wait = std::chrono::duration<double>(kBusyTableWait).count();
    for (const Case& one : cases) {
        const bool waits = one.command->writes || one.holder == Holder::Writer;
        const std::string said = one.outcome.out + one.outcome.err;
        SCOPED_TRACE(std::string(one.command->name) +
                     (one.holder == Holder::Writer ? ", a writer" : ", a reader") +
                     (one.pastTheWait ? " past the wait" : " for a moment") + ", " +
                     std::to_string(one.seconds) + " s:\n" + said);
        const int expected = alone[size_t(one.command - commands().data())];
        EXPECT_EQ(said.find("damaged"), std::string::npos);
        if (!waits) {
            EXPECT_EQ(one.outcome.exitCode, expected);
            EXPECT_LT(one.seconds, wait - 1);
        } else if (!one.pastTheWait) {
            EXPECT_EQ(one.outcome.exitCode, expected);
        } else {
            EXPECT_EQ(one.outcome.exitCode, 2);
            EXPECT_NE(said.find("is in use by another program"), std::string::npos);
            // One wait in all, however many opens the command makes.
            EXPECT_GT(one.seconds, wait - 0.5);
            EXPECT_LT(one.seconds, wait + 2.5);
            EXPECT_EQ(snapshotFolder(one.folder.string()), one.before);
        }
    }
}

}  // namespace
