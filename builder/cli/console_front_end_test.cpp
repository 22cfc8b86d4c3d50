// SPDX-License-Identifier: MIT
#include "console_front_end.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "build_command.h"
#include "common/messages.h"
#include "progress_bar.h"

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
    EXPECT_EQ(err.str(), "/rates/USA_LUN_LB.csv: Format of CSV file is incorrect\n");
    EXPECT_EQ(frontEnd.inputPath(), "/rates/USA_LUN_LB.csv");
    EXPECT_EQ(frontEnd.lastStatus(), "Process Complete.");
    EXPECT_TRUE(frontEnd.multiPieceChosen());
}

TEST(ConsoleFrontEndTest, ProgressBarFollowsHandedOverFilesAndLeavesNoTrace)
{
    // Statuses and the bar on one terminal, as a shell shows both streams.
    std::ostringstream screen;
    ConsoleFrontEnd frontEnd("/rates/", false, screen, screen, 2);
    frontEnd.setInputPath("/rates/A_LB.csv");
    frontEnd.ShowStatus("Processing /rates/A_LB.csv");
    frontEnd.setInputPath("/rates/B_LB.csv");
    frontEnd.finish();

    const std::string text = screen.str();
    EXPECT_NE(text.find(renderProgressBar(1, 2)), std::string::npos);
    EXPECT_NE(text.find(renderProgressBar(2, 2)), std::string::npos);
    // The status line is written on a cleared line, and the bar is cleared at the end.
    EXPECT_NE(text.find("\r\033[KProcessing /rates/A_LB.csv\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K");
    EXPECT_FALSE(frontEnd.multiPieceChosen());
}

TEST(ConsoleFrontEndTest, ProgressBarGoesToTheErrorStreamAlone)
{
    std::ostringstream out, err;
    ConsoleFrontEnd frontEnd("/rates/", false, out, err, 1);
    frontEnd.setInputPath("/rates/A_LB.csv");
    frontEnd.ShowStatus("Processing /rates/A_LB.csv");
    frontEnd.finish();
    frontEnd.showMessage("after the run");

    EXPECT_EQ(out.str(), "Processing /rates/A_LB.csv\n");
    EXPECT_NE(err.str().find(renderProgressBar(1, 1)), std::string::npos);
    // Nothing is drawn again once the run is over.
    EXPECT_EQ(err.str().substr(err.str().size() - 18), "\r\033[Kafter the run\n");
}

// The bar reaches the terminal by its own way when given one, since the
// error stream shows control characters as text.
TEST(ConsoleFrontEndTest, ProgressBarTakesItsOwnWayWhenGivenOne)
{
    std::ostringstream out, err, bar;
    ConsoleFrontEnd frontEnd("/rates/", false, out, err, 1, &bar);
    frontEnd.setInputPath("/rates/A_LB.csv");
    frontEnd.showMessage("Format of CSV file is incorrect");
    frontEnd.finish();

    EXPECT_EQ(err.str(), "/rates/A_LB.csv: Format of CSV file is incorrect\n");
    EXPECT_EQ(bar.str(),
              renderProgressBar(1, 1) + "\r\033[K" + renderProgressBar(1, 1) + "\r\033[K");
}

// Each file's result follows the run's counts; messages go with the file
// being converted, or with the run when none is.
TEST(ConsoleFrontEndTest, RecordsEachFileWithItsResultAndMessages)
{
    std::ostringstream out, err;
    ConsoleFrontEnd frontEnd("/rates/", true, out, err);
    RunSummary summary;
    frontEnd.followSummary(&summary);
    frontEnd.showMessage("before any file");
    frontEnd.setInputPath("/rates/A_LB.csv");
    frontEnd.showMessage("3 rates not stored");
    ++summary.filesConverted;
    frontEnd.setInputPath("/rates/B_LB.csv");
    frontEnd.showMessage("Format of CSV file is incorrect");
    ++summary.filesRejected;
    frontEnd.setInputPath("/rates/C_LB.csv");
    frontEnd.finish();

    using Result = FileOutcome::Result;
    ASSERT_EQ(frontEnd.files().size(), 3u);
    EXPECT_EQ(frontEnd.files()[0].result, Result::Converted);
    EXPECT_EQ(frontEnd.files()[0].messages, std::vector<std::string>{"3 rates not stored"});
    EXPECT_EQ(frontEnd.files()[1].file, "/rates/B_LB.csv");
    EXPECT_EQ(frontEnd.files()[1].result, Result::Rejected);
    EXPECT_EQ(frontEnd.files()[1].messages,
              std::vector<std::string>{"Format of CSV file is incorrect"});
    EXPECT_EQ(frontEnd.files()[2].result, Result::Unfinished);
    EXPECT_EQ(frontEnd.runMessages(), std::vector<std::string>{"before any file"});
}

// Where a message about a rate file or an error is shown, by how far the
// run has got with the file.
enum class FileState { NoneYet, BeingConverted, Counted };

// Starts a front end with the run's counts; with the file handed over, and counted, as asked.
struct RunAtFile {
    RunAtFile(FileState state, const std::string& file) : frontEnd("/rates/", true, out, err)
    {
        frontEnd.followSummary(&summary);
        if (state != FileState::NoneYet) frontEnd.setInputPath(file);
        if (state == FileState::Counted) ++summary.filesConverted;
    }
    std::ostringstream out, err;
    RunSummary summary;
    ConsoleFrontEnd frontEnd;
};

// A message names the file it is about once: a bare text follows the file's
// path, one that names the file stays as it is, and one about no file (or
// after the file was counted) stays bare. The file's record keeps the text.
TEST(ConsoleFrontEndTest, MessagesAboutAFileNameItOnce)
{
    const std::string file = "/rates/MEX_LUN_LB.csv";
    struct Case {
        FileState state;
        std::string message;
        std::string shown;
    };
    const std::string tooWide = messages::valuesTooWide(file, "line 2 LUN_SGL 1e10");
    const std::string busy = messages::cannotOpenRateTable("/rates/vessa.dbf", "in use");
    const Case cases[] = {
        {FileState::BeingConverted, messages::kBadCountryCode,
         file + ": " + messages::kBadCountryCode},
        {FileState::BeingConverted, messages::kFileEmpty, file + ": " + messages::kFileEmpty},
        {FileState::BeingConverted, messages::cannotFindFile(file), messages::cannotFindFile(file)},
        {FileState::BeingConverted, tooWide, tooWide},
        // The file was refused because the table could not be opened: both are named.
        {FileState::BeingConverted, busy, file + ": " + busy},
        {FileState::NoneYet, messages::kMissingTemplate, messages::kMissingTemplate},
        {FileState::Counted, messages::noRateFiles("/rates/"), messages::noRateFiles("/rates/")},
    };
    for (const Case& c : cases) {
        RunAtFile run(c.state, file);
        run.frontEnd.showMessage(c.message);
        EXPECT_EQ(run.err.str(), c.shown + "\n");
        if (c.state == FileState::BeingConverted) {
            EXPECT_EQ(run.frontEnd.files().back().messages, std::vector<std::string>{c.message});
        }
    }
}

// The error that ends a run names the file whose conversion it ended, unless
// it names a file of the folder itself.
TEST(ConsoleFrontEndTest, RunErrorNamesTheFileItEnded)
{
    const std::string file = "/rates/USA_LUN_LB.csv";
    struct Case {
        FileState state;
        std::string error;
        std::string shown;
    };
    const std::string unopened = messages::cannotOpenFile(file);
    const std::string commit = messages::cannotStoreRun("/rates/vessa.dbf", "Input/output error");
    const Case cases[] = {
        {FileState::BeingConverted, messages::listIndexOutOfBounds(4),
         file + ": " + messages::listIndexOutOfBounds(4)},
        {FileState::BeingConverted, unopened, unopened},
        {FileState::BeingConverted, commit, commit},
        {FileState::Counted, messages::listIndexOutOfBounds(4), messages::listIndexOutOfBounds(4)},
        {FileState::NoneYet, messages::listIndexOutOfBounds(4), messages::listIndexOutOfBounds(4)},
    };
    for (const Case& c : cases) {
        RunAtFile run(c.state, file);
        run.frontEnd.finish();
        EXPECT_EQ(run.frontEnd.runErrorText(c.error), c.shown);
    }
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
