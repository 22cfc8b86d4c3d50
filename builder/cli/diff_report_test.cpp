// SPDX-License-Identifier: MIT
#include "diff_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vessa::cli {
namespace {

std::vector<std::string> wordsOf(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Counts of a large table: the columns widen to the widest value, the total's
// included, and keep a space between them; every line ends in the same place.
TEST(DiffReportTest, ChangesTableWidensItsColumnsForLargeCounts)
{
    RateTableDiff diff;
    diff.keysOnlyInNew = {"USA96T 2  1"};
    ColumnTally halk{"HALK_PKG", "HALK_", "PKG", 272268, 297350, 100000, 7, 1234567.8};
    ColumnTally lun{"LUN_SGL", "LUN_", "SGL", 5, 0, 0, 1000000, std::nullopt};
    ColumnTally unchanged{"LUN_ENV", "LUN_", "ENV", 0, 0, 0, 0, std::nullopt};
    diff.tallies = {halk, lun, unchanged};

    std::ostringstream out, err;
    HeldRateDiff held(diff);
    ASSERT_TRUE(writeDiffReport(held, {"old.dbf", "new.dbf", false}, out, err).isOk());

    const std::string table =
        "SERVICE  KIND    ROSE   FELL  APPEARED  VANISHED     LARGEST\n"
        "HALK     PKG   272268 297350    100000         7 +1234567.8%\n"
        "LUN      SGL        5      0         0   1000000           -\n"
        "total          272273 297350    100000   1000007 +1234567.8%\n";
    EXPECT_EQ(out.str(), "only in NEW: \"USA96T 2  1\"\n\n" + table);
    EXPECT_EQ(err.str(), "");
    // The columns line up: each line of the table is as long, and splits into its values.
    std::istringstream written(out.str().substr(out.str().find("\n\n") + 2));
    int lineCount = 0;
    for (std::string line; std::getline(written, line); ++lineCount) {
        EXPECT_EQ(line.size(), 60u) << line;
        EXPECT_EQ(wordsOf(line).size(), line.rfind("total", 0) == 0 ? 6u : 7u) << line;
    }
    EXPECT_EQ(lineCount, 4);
}

}  // namespace
}  // namespace vessa::cli
