// SPDX-License-Identifier: MIT
#include "cli/console_front_end.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/build_command.h"
#include "cli/progress_bar.h"

namespace vessa::cli {
namespace {

TEST(ConsoleFrontEndTest, StatusesGoOutMessagesGoToErrorsOneALine)
{
    std::ostringstream out, err;
    ConsoleFrontEnd frontEnd("/rates/", true, out, err);
    frontEnd.setInputPath("/rates/USA_LUN_LB.csv");
    frontEnd.ShowStatus("Processing /rates/USA_LUN_LB.csv");
    frontEnd.showMessage("Format of CSV file is incorrect");
    frontEnd.ShowStatus("Process Complete.");
    frontEnd.finish();

    EXPECT_EQ(out.str(), "Processing /rates/USA_LUN_LB.csv\nProcess Complete.\n");
    EXPECT_EQ(err.str(), "Format of CSV file is incorrect\n");
    EXPECT_EQ(frontEnd.inputPath(), "/rates/USA_LUN_LB.csv");
    EXPECT_EQ(frontEnd.lastStatus(), "Process Complete.");
    EXPECT_TRUE(frontEnd.multiPieceChosen());
}

TEST(ConsoleFrontEndTest, ProgressBarFollowsHandedOverFilesAndLeavesNoTrace)
{
    std::ostringstream out, err;
    ConsoleFrontEnd frontEnd("/rates/", false, out, err, 2);
    frontEnd.setInputPath("/rates/A_LB.csv");
    frontEnd.ShowStatus("Processing /rates/A_LB.csv");
    frontEnd.setInputPath("/rates/B_LB.csv");
    frontEnd.finish();

    const std::string text = out.str();
    EXPECT_NE(text.find(renderProgressBar(1, 2)), std::string::npos);
    EXPECT_NE(text.find(renderProgressBar(2, 2)), std::string::npos);
    // The status line is written on a cleared line, and the bar is cleared at the end.
    EXPECT_NE(text.find("\r\033[KProcessing /rates/A_LB.csv\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K");
    EXPECT_FALSE(frontEnd.multiPieceChosen());
}

TEST(ProgressBarTest, DrawsShareOfFiles)
{
    struct Case {
        int done, total, width;
        const char* bar;
    };
    const Case cases[] = {
        {0, 4, 8, "[>       ] 0/4 files"},
        {2, 4, 8, "[====>   ] 2/4 files"},
        {4, 4, 8, "[========] 4/4 files"},
        {5, 4, 8, "[========] 4/4 files"},  // more handed over than counted
        {0, 0, 8, "[========] 0/0 files"},  // nothing to do is done
    };
    for (const Case& c : cases)
        EXPECT_EQ(renderProgressBar(c.done, c.total, c.width), c.bar) << c.done << "/" << c.total;
}

TEST(InputPathTest, FolderEndsInSeparatorAndRelativePathsBecomeFull)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path();
    EXPECT_EQ(inputPathFor(folder.string()), folder.string() + "/");
    EXPECT_EQ(inputPathFor(folder.string() + "/"), folder.string() + "/");
    // A file, existing or not, stays a file: its folder is meant.
    EXPECT_EQ(inputPathFor(folder.string() + "/USA_LUN_LB.csv"),
              folder.string() + "/USA_LUN_LB.csv");
    EXPECT_EQ(inputPathFor("USA_LUN_LB.csv"), (fs::current_path() / "USA_LUN_LB.csv").string());
}

}  // namespace
}  // namespace vessa::cli
