// SPDX-License-Identifier: MIT
// After a build was killed while it committed, its journal waits in the
// folder; the next build rolls that change back, then runs. The lint and the
// dry run predict that build, writing nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tables/file_io.h"
#include "tables/table.h"
#include "testing/folder_snapshot.h"
#include "testing/vessa_program_fixture.h"

namespace {

namespace fs = std::filesystem;
using vessa::testing::Outcome;
using vessa::testing::quoted;
using vessa::testing::readFile;
using vessa::testing::snapshotFolder;
using vessa::testing::VessaProgramTest;

// Changes every record's LUN_SGL through a cache small enough to spill, then
// fails the commit and its rollback, as a kill mid-commit leaves the files.
void interruptAChange(const fs::path& table)
{
    tables::TableOptions options;
    options.cachePages = 2;
    options.syncMode = tables::SyncMode::None;
    {
        auto opened = tables::Table::open(table.string(), options);
        ASSERT_TRUE(opened.ok()) << opened.status().message();
        tables::Table& writing = *opened.value();
        for (auto at = writing.top(); at.ok() && at.value(); at = writing.skip(1))
            ASSERT_TRUE(writing.setNumber("LUN_SGL", 99.5).isOk());
        tables::IoFaults::failAfter(1);
        (void)writing.commit();
    }
    tables::IoFaults::reset();
    ASSERT_TRUE(tables::hasInterruptedChange(table.string()));
}

TEST_F(VessaProgramTest, AfterABuildKilledMidCommitTheLintAndTheDryRunPredictTheNextBuild)
{
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, "rates");
    ASSERT_EQ(run("build -q " + quoted(rates.string())).exitCode, 0);
    const fs::path committed = m_dir / "committed.dbf";
    fs::copy_file(rates / "vessa.dbf", committed);
    // The new season changes one rate.
    std::string can = readFile(rates / "CAN_DUV_LB.CSV");
    can.replace(can.find("\n0,1,,1,19.50,"), 14, "\n0,1,,1,19.95,");
    vessa::testing::writeFile(rates / "CAN_DUV_LB.CSV", can);
    interruptAChange(rates / "vessa.dbf");
    const vessa::testing::FolderSnapshot before = snapshotFolder(rates.string());
    const fs::path temporary = m_dir / "tmp";
    fs::create_directories(temporary);
    const std::string tmp = "export TMPDIR=" + quoted(temporary.string()) + "; ";

    const Outcome lint = run("lint " + quoted(rates.string()));
    EXPECT_EQ(lint.exitCode, 1) << lint.out;
    EXPECT_NE(lint.out.find("vessa.dbf: warning: the last change to "), std::string::npos)
        << lint.out;
    EXPECT_EQ(lint.out.find(": error: "), std::string::npos) << lint.out;
    const Outcome dry = run("build --dry-run " + quoted(rates.string()), VESSA_PROGRAM, tmp);
    EXPECT_EQ(dry.exitCode, 1) << dry.err;
    EXPECT_NE(dry.err.find("was interrupted"), std::string::npos) << dry.err;
    EXPECT_TRUE(fs::is_empty(temporary));
    EXPECT_EQ(snapshotFolder(rates.string()), before);

    // The build the two predicted: it rolls the change back, then changes the rates.
    const Outcome build = run("build -q " + quoted(rates.string()));
    EXPECT_EQ(build.exitCode, 0) << build.err;
    EXPECT_FALSE(tables::hasInterruptedChange((rates / "vessa.dbf").string()));
    const Outcome diff =
        run("diff " + quoted(committed.string()) + " " + quoted((rates / "vessa.dbf").string()));
    EXPECT_EQ(diff.exitCode, 1);
    EXPECT_EQ(dry.out, diff.out);
    EXPECT_EQ(diff.out.find("99.5"), std::string::npos) << diff.out;
}

}  // namespace
