// SPDX-License-Identifier: MIT
// A build whose table layer fails at any write, sync, link or removal says
// so, exits 2, and leaves the folder as it was before the run (the run's files
// commit together, at its end), counting no file converted: one case for each
// call that can fail, until the run gets through; with the cache that holds
// the table, and with one so small that the run's changes spill as it goes;
// for a run that makes the table (nothing of it may stay, not even under a
// hidden name), for one that finds it, for one that finds it without its
// index, for one that finds it in use for a moment and waits, and for one
// whose table goes to the disk while its last file converts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_command.h"
#include "check_command.h"
#include "common/messages.h"
#include "dump_command.h"
#include "exit_codes.h"
#include "tables/file_io.h"
#include "tables/index_verifier.h"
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

// The rate files of a case: the three small sample files (rows 0), or the
// same three names with `rows` weights each; and each table file's page cache.
struct FaultCase {
    const char* name;
    size_t cachePages;
    int rows;
    bool tableExists;             // the run finds the table and index an earlier run made
    bool indexMissing = false;    // but not the index: the run makes it again
    bool heldForAMoment = false;  // a reader has the table as the run starts
    // No multi-piece pass: the table made goes to the disk while the last files convert.
    bool singlePiece = false;
};

// A reader's lock on the table, taken at once and dropped a moment later,
// so that the run waits for it and then goes on.
class MomentaryReader {
public:
    explicit MomentaryReader(const std::string& table)
        : m_fd(::open(table.c_str(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_EQ(::flock(m_fd, LOCK_SH), 0);
        m_release = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            ::close(m_fd);
        });
    }
    ~MomentaryReader() { m_release.join(); }
    MomentaryReader(const MomentaryReader&) = delete;
    MomentaryReader& operator=(const MomentaryReader&) = delete;

private:
    int m_fd;
    std::thread m_release;
};

class BuildFaultsTest : public ::testing::TestWithParam<FaultCase> {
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
    static void makeFiles(const TempFolder& folder)
    {
        const int rows = GetParam().rows;
        if (rows == 0) return copyFiles(folder, allFiles());
        for (const std::string& name : fileNames()) {
            std::string text = "FROM,TO,M,TIER,301,302,303\n";
            for (int weight = 1; weight <= rows; ++weight) {
                text += std::to_string(weight - 1) + "," + std::to_string(weight) + ",,1";
                for (int zone = 1; zone <= 3; ++zone)
                    text += "," + std::to_string(weight * 3 + zone) + ".25";
                text += "\n";
            }
            folder.write(name, text);
        }
    }
    // With `rows`: the sample files' names, and for a single-piece run the
    // same names in the other unit too, enough files for the table to go to
    // the disk ahead of the run's end.
    static std::vector<std::string> fileNames()
    {
        std::vector<std::string> names = allFiles();
        if (!GetParam().singlePiece) return names;
        for (size_t i = 0, count = names.size(); i < count; ++i) {
            std::string other = names[i];
            const size_t unit = other.rfind('.') - 2;
            other.replace(unit, 2, other.compare(unit, 2, "LB") == 0 ? "KG" : "LB");
            names.push_back(other);
        }
        return names;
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

    BuildRun build(const TempFolder& folder, bool multiPiece, size_t cachePages = 0) const
    {
        BuildOptions options;
        options.path = folder.path();
        options.singlePiece = !multiPiece;
        options.appPath = m_app.path();
        options.cachePages = cachePages;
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
        if (fs::exists(folder.path() + "vessa.cdx")) {
            std::ostringstream checked;
            std::ostringstream checkErr;
            EXPECT_EQ(runCheck(table, checked, checkErr), kExitOk)
                << checked.str() << checkErr.str();
        } else {
            // Still without its index, as the run found it: the next run makes it.
            tables::VerifyOptions tableFile;
            tableFile.checkTableFile = true;
            const auto verified = tables::verifyTableIndex(table, tableFile);
            EXPECT_TRUE(verified.ok() && verified.value().ok());
        }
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

    // Files of the folder a run must not leave behind: hidden ones and journals.
    static std::vector<std::string> leftovers(const TempFolder& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            const std::string name = entry.path().filename().string();
            if (name[0] == '.' || name.find("-journal") != std::string::npos) names.push_back(name);
        }
        return names;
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

TEST_P(BuildFaultsTest, AFailedWriteSyncOrCommitEndsTheRunAndLeavesTheTableAsBeforeIt)
{
    const size_t cachePages = GetParam().cachePages;
    // The table after a clean run, and after the preparation alone.
    TempFolder clean;
    makeFiles(clean);
    const bool multiPiece = !GetParam().singlePiece;
    const BuildRun cleanRun = build(clean, multiPiece, cachePages);
    ASSERT_EQ(cleanRun.exitCode, kExitOk) << cleanRun.err;
    const std::vector<std::string> order = processed(cleanRun, clean);
    ASSERT_EQ(order.size(), GetParam().rows == 0 ? 3u : fileNames().size());
    const std::string whole = records(clean);
    TempFolder empty;
    ASSERT_NE(build(empty, false, cachePages).exitCode, kExitRunFailed);
    const std::string prepared = records(empty);

    long calls = 0;
    int failedInRun = 0;
    int failedInFiles = 0;
    const bool tableExists = GetParam().tableExists;
    const std::string before = tableExists ? prepared : "(no table)";
    for (;; ++calls) {
        ASSERT_LT(calls, 2000) << "the run never got through";
        TempFolder work;
        makeFiles(work);
        if (tableExists) {
            fs::copy_file(empty.path() + "vessa.dbf", work.path() + "vessa.dbf");
            if (!GetParam().indexMissing)
                fs::copy_file(empty.path() + "vessa.cdx", work.path() + "vessa.cdx");
        }
        std::optional<MomentaryReader> reader;
        if (GetParam().heldForAMoment) reader.emplace(work.path() + "vessa.dbf");
        tables::IoFaults::failAfter(calls);
        const BuildRun run = build(work, multiPiece, cachePages);
        tables::IoFaults::reset();
        reader.reset();
        SCOPED_TRACE("failing after " + std::to_string(calls) + " calls:\n" + run.out + run.err);
        const std::string now = records(work);
        EXPECT_EQ(leftovers(work), std::vector<std::string>{});
        if (run.exitCode == kExitOk) {
            EXPECT_EQ(now, whole);
            break;
        }

        EXPECT_EQ(run.exitCode, kExitRunFailed);
        EXPECT_EQ(run.out.find(messages::kProcessComplete), std::string::npos);
        EXPECT_NE(run.err.find("Input/output error"), std::string::npos);  // the system's reason
        // A failure reported after the commit point may leave the run done.
        const bool afterCommitPoint = run.err.find("committed, but") != std::string::npos;
        const std::vector<std::string> files = processed(run, work);
        if (files.empty()) {
            // The preparation: no file was converted, and no half-made table or index stays.
            EXPECT_EQ(now, before);
            continue;
        }
        ++failedInRun;
        EXPECT_NE(run.out.find("Summary: 0 files converted"), std::string::npos);
        EXPECT_TRUE(now == before || (afterCommitPoint && now == whole))
            << "expected the table as before the run, found\n"
            << now;
        // A spill that fails within a file names the file; the run's end names the table.
        if (run.err.rfind(messages::cannotStoreRates(work.path() + files.back(), ""), 0) == 0) {
            ++failedInFiles;
        } else if (run.out.find(messages::kConvertingMultiPiece) == std::string::npos ||
                   run.err.rfind("Cannot convert single piece rates to multi piece in ", 0) != 0) {
            EXPECT_EQ(run.err.find(messages::cannotStoreRun(work.path() + "vessa.dbf", "")), 0u);
        }
    }
    EXPECT_GT(failedInRun, 5);  // the journal, both files, their syncs and the journal's removal
    if (cachePages != 0) {
        EXPECT_GT(failedInFiles, 3);  // spills within the files
    }
}

INSTANTIATE_TEST_SUITE_P(Caches, BuildFaultsTest,
                         ::testing::Values(FaultCase{"WholeTableCached", 0, 0, false},
                                           FaultCase{"SpillingCache", 4, 20, false},
                                           FaultCase{"ExistingTable", 0, 0, true},
                                           FaultCase{"ExistingTableSpilling", 4, 20, true},
                                           FaultCase{"IndexMissing", 0, 0, true, true},
                                           FaultCase{"IndexMissingSpilling", 4, 20, true, true},
                                           FaultCase{"BusyForAMoment", 0, 0, true, false, true},
                                           FaultCase{"WrittenAhead", 0, 20, false, false, false,
                                                     true}),
                         [](const auto& one) { return std::string(one.param.name); });

}  // namespace
}  // namespace vessa::cli
