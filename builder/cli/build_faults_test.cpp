// SPDX-License-Identifier: MIT
// A build whose table layer fails at any write, sync or commit says so, names
// the file, exits 2, and leaves the table as the files committed before it
// left it: one case for each call that can fail, until the run gets through.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/build_command.h"
#include "cli/check_command.h"
#include "cli/dump_command.h"
#include "cli/exit_codes.h"
#include "core/messages.h"
#include "tables/file_io.h"
#include "tables/table.h"
#include "testing/files.h"
#include "testing/temp_folder.h"

namespace vessa::cli {
namespace {

namespace fs = std::filesystem;
using vessa::testing::TempFolder;

struct BuildRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class BuildFaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::copy_file(vessa::testing::fixture("template.dbf"), m_app.path() + "corvels.dbf");
        fs::permissions(m_app.path() + "corvels.dbf",
                        fs::perms::owner_read | fs::perms::owner_write);
    }
    void TearDown() override { tables::IoFaults::reset(); }

    // A folder holding these rate files of the small sample folder.
    static void copyFiles(const TempFolder& folder, const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            fs::copy_file(fs::path(VESSA_CLI_TESTDATA_DIR) / "faults" / name, folder.path() + name);
        }
    }
    static std::vector<std::string> allFiles()
    {
        std::vector<std::string> names;
        for (const auto& entry :
             fs::directory_iterator(fs::path(VESSA_CLI_TESTDATA_DIR) / "faults")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    BuildRun build(const TempFolder& folder, bool multiPiece) const
    {
        BuildOptions options;
        options.path = folder.path();
        options.singlePiece = !multiPiece;
        options.appPath = m_app.path();
        std::ostringstream out;
        std::ostringstream err;
        BuildRun run;
        run.exitCode = runBuild(options, out, err);
        run.out = out.str();
        run.err = err.str();
        return run;
    }

    // The table's records as CSV lines in key order (the header first), or
    // "(no table)"; the table must check out whenever it is there.
    static std::string records(const TempFolder& folder)
    {
        const std::string table = folder.path() + "vessa.dbf";
        if (!fs::exists(table)) return "(no table)";
        {
            // As the next build finds it: a change the failure left half done is put back.
            auto writer = tables::Table::open(table);
            EXPECT_TRUE(writer.ok()) << writer.status().message();
        }
        std::ostringstream checked;
        std::ostringstream checkErr;
        EXPECT_EQ(runCheck(table, checked, checkErr), kExitOk) << checked.str() << checkErr.str();
        DumpOptions dump;
        dump.table = table;
        dump.csv = true;
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runDump(dump, out, err), kExitOk) << err.str();
        std::vector<std::string> lines = linesOf(out.str());
        if (!lines.empty()) std::sort(lines.begin() + 1, lines.end());
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }

    // The files a run handed to the conversion, in its order.
    static std::vector<std::string> processed(const BuildRun& run, const TempFolder& folder)
    {
        std::vector<std::string> names;
        const std::string prefix = messages::processing(folder.path());
        for (const std::string& line : linesOf(run.out)) {
            if (line.rfind(prefix, 0) == 0) names.push_back(line.substr(prefix.size()));
        }
        return names;
    }

    TempFolder m_app;
};

TEST_F(BuildFaultsTest, AFailedWriteSyncOrCommitEndsTheRunAndKeepsWhatWasCommitted)
{
    // The table after a clean run, and after each clean run of its first k files.
    TempFolder clean;
    copyFiles(clean, allFiles());
    const BuildRun cleanRun = build(clean, true);
    ASSERT_EQ(cleanRun.exitCode, kExitOk) << cleanRun.err;
    const std::vector<std::string> order = processed(cleanRun, clean);
    ASSERT_EQ(order.size(), 3u);
    const std::string whole = records(clean);
    std::vector<std::string> firstFiles;
    for (size_t k = 0; k <= order.size(); ++k) {
        TempFolder part;
        copyFiles(part, std::vector<std::string>(order.begin(), order.begin() + long(k)));
        ASSERT_NE(build(part, false).exitCode, kExitRunFailed);
        firstFiles.push_back(records(part));
    }

    long calls = 0;
    int failedInFiles = 0;
    int failedInPass = 0;
    for (;; ++calls) {
        ASSERT_LT(calls, 2000) << "the run never got through";
        TempFolder work;
        copyFiles(work, order);
        tables::IoFaults::failAfter(calls);
        const BuildRun run = build(work, true);
        tables::IoFaults::reset();
        SCOPED_TRACE("failing after " + std::to_string(calls) + " calls:\n" + run.out + run.err);
        const std::string now = records(work);
        if (run.exitCode == kExitOk) {
            EXPECT_EQ(now, whole);
            break;
        }

        EXPECT_EQ(run.exitCode, kExitRunFailed);
        EXPECT_EQ(run.out.find(messages::kProcessComplete), std::string::npos);
        EXPECT_NE(run.err.find("Input/output error"), std::string::npos);  // the system's reason
        // A failure reported after the commit point may leave the step done.
        const bool afterCommitPoint = run.err.find("committed, but") != std::string::npos;
        const std::vector<std::string> files = processed(run, work);
        if (run.out.find(messages::kConvertingMultiPiece) != std::string::npos) {
            ++failedInPass;
            EXPECT_EQ(run.err.rfind("Cannot convert single piece rates to multi piece in " +
                                        work.path() + "vessa.dbf: ",
                                    0),
                      0u);
            EXPECT_TRUE(now == firstFiles.back() || (afterCommitPoint && now == whole));
        } else if (!files.empty()) {
            ++failedInFiles;
            const size_t k = files.size();
            EXPECT_EQ(run.err.rfind(messages::cannotStoreRates(work.path() + files.back(), ""), 0),
                      0u);
            EXPECT_TRUE(now == firstFiles[k - 1] || (afterCommitPoint && now == firstFiles[k]))
                << "expected the table of the first " << k - 1 << " files, found\n"
                << now;
        } else {
            // The preparation: no file was converted, and no half-made table or index stays.
            EXPECT_TRUE(now == "(no table)" || now == firstFiles[0]) << now;
        }
    }
    EXPECT_GT(failedInFiles, 3 * 3);  // several points within each file
    EXPECT_GT(failedInPass, 2);
}

}  // namespace
}  // namespace vessa::cli
