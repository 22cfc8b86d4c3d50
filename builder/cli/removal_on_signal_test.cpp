// SPDX-License-Identifier: MIT
#include "removal_on_signal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testing/files.h"
#include "testing/temp_folder.h"

namespace vessa::cli {
namespace {

namespace fs = std::filesystem;
using vessa::testing::TempFolder;
using Action = void (*)(int);

Action actionOf(int signal)
{
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

// In a child process: more files than one reading of the folder returns, and
// an empty folder, all gone when the signal ends the child by that signal.
TEST(RemovalOnSignalTest, ASignalRemovesTheFolderAndEndsTheProgramByIt)
{
    TempFolder temp;
    const fs::path folder = temp.dir() / "scratch";
    fs::create_directories(folder / "empty");
    for (int i = 0; i < 500; ++i)
        vessa::testing::writeFile(
            folder / (".vessa.dbf.new-" + std::string(40, 'x') + std::to_string(i)), "rates");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGTERM, SIG_DFL);
        auto armed = FolderRemovalOnSignal::arm(folder.string());
        if (!armed.ok()) ::_exit(3);
        ::raise(SIGTERM);
        ::_exit(4);  // not reached: the signal ends the child
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(temp.dir()));
}

TEST(RemovalOnSignalTest, PutsBackTheActionsItFoundAndLeavesIgnoredSignalsIgnored)
{
    TempFolder temp;
    const auto hangUpBefore = actionOf(SIGHUP);
    const auto terminateBefore = actionOf(SIGTERM);
    ::signal(SIGHUP, SIG_IGN);
    {
        auto armed = FolderRemovalOnSignal::arm(temp.dir().string());
        ASSERT_TRUE(armed.ok()) << armed.status().message();
        EXPECT_EQ(actionOf(SIGHUP), SIG_IGN);
        EXPECT_NE(actionOf(SIGTERM), terminateBefore);
        // One folder at a time.
        EXPECT_FALSE(FolderRemovalOnSignal::arm(temp.dir().string()).ok());
    }
    EXPECT_EQ(actionOf(SIGTERM), terminateBefore);
    EXPECT_EQ(actionOf(SIGHUP), SIG_IGN);
    ::signal(SIGHUP, hangUpBefore);
    EXPECT_TRUE(fs::exists(temp.dir()));
    EXPECT_FALSE(FolderRemovalOnSignal::arm((temp.dir() / "nowhere").string()).ok());
}

}  // namespace
}  // namespace vessa::cli
