// SPDX-License-Identifier: MIT
#include "rates/rate_file_read_ahead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/messages.h"
#include "common/run_error.h"
#include "testing/temp_folder.h"

namespace vessa {
namespace {

// What a file read gave: its lines and, per row read ahead, its fields.
std::vector<std::string> contents(const ReadRateFile& file)
{
    std::vector<std::string> got;
    for (int line = 0; line < file.frame.lines.count(); ++line) {
        std::string text = file.frame.lines.at(line);
        if (file.rows.readAhead(line)) {
            text += " |";
            for (int i = 0; i < file.rows.fieldCount(line); ++i) {
                text += " " + std::string(file.rows.fields(line)[i]);
            }
        }
        got.push_back(text);
    }
    return got;
}

class RateFileReadAheadTest : public ::testing::Test {
protected:
    // The file at `path` read as the read-ahead reads it; RunError as it raises.
    std::vector<std::string> read(const std::string& path)
    {
        const RateFilePath checked = checkRateFilePath(path);
        EXPECT_FALSE(checked.refusal) << path;
        const ReadRateFile* file = nullptr;
        const std::optional<std::string> refusal = readAhead.read(path, checked, file);
        if (refusal) return {"refused: " + *refusal};
        return contents(*file);
    }

    testing::TempFolder work;
    RateFileReadAhead readAhead;
    const std::string a = work.write("CAN_A_LB.CSV", "FROM,TO,M,TIER,202\n1,1,,,5\n");
    const std::string b = work.write("CAN_B_LB.CSV", "FROM,TO,M,TIER,202\n1,2,,,\"6\"\n");
    const std::string c = work.write("CAN_C_LB.CSV", "FROM,TO,M,TIER,202\n1,3,,,7\n2,3,,,8\n");
    const std::vector<std::string> aRead{"FROM,TO,M,TIER,202", "1,1,,,5 | 1 1   5"};
    const std::vector<std::string> bRead{"FROM,TO,M,TIER,202", "1,2,,,\"6\""};
    const std::vector<std::string> cRead{"FROM,TO,M,TIER,202", "1,3,,,7 | 1 3   7",
                                         "2,3,,,8 | 2 3   8"};
};

TEST_F(RateFileReadAheadTest, GivesThePlannedFilesInTheirOrderAsTheyWereReadThere)
{
    readAhead.plan({a, b, c});
    EXPECT_EQ(read(a), aRead);
    EXPECT_EQ(read(b), bRead);
    EXPECT_EQ(read(c), cRead);
    // Unplanned, the same file reads the same.
    EXPECT_EQ(read(c), cRead);
}

TEST_F(RateFileReadAheadTest, APlannedFilesErrorOrRefusalComesAtItsTurn)
{
    const std::string badHeader = work.write("CAN_D_LB.CSV", "X\n1,1,,,5\n");
    const std::string oneLine = work.write("CAN_E_LB.CSV", "FROM,TO,M,TIER,202\n");
    readAhead.plan({a, badHeader, oneLine, c});
    EXPECT_EQ(read(a), aRead);
    try {
        read(badHeader);
        FAIL() << "no error";
    } catch (const RunError& error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (1)");
    }
    EXPECT_EQ(read(oneLine),
              std::vector<std::string>{std::string("refused: ") + messages::kFileEmpty});
    EXPECT_EQ(read(c), cRead);
}

TEST_F(RateFileReadAheadTest, AFileThePlanDidNotForeseeIsReadThereAndThePlanIsDropped)
{
    readAhead.plan({a, b});
    EXPECT_EQ(read(a), aRead);
    EXPECT_EQ(read(c), cRead);
    EXPECT_EQ(read(b), bRead);
}

TEST_F(RateFileReadAheadTest, AFileThatAppearsAfterItWasPlannedIsReadAtItsTurn)
{
    const std::string late = work.path() + "CAN_F_LB.CSV";
    readAhead.plan({a, late});
    EXPECT_EQ(read(a), aRead);  // the thread may now find the file missing
    // It appears whole, as the thread may look at any moment.
    std::filesystem::rename(work.write("late", "FROM,TO,M,TIER,202\n1,3,,,7\n2,3,,,8\n"), late);
    EXPECT_EQ(read(late), cRead);
}

TEST_F(RateFileReadAheadTest, ADroppedPlanReadsNothingMore)
{
    readAhead.plan({a, b});
    EXPECT_EQ(read(a), aRead);
    readAhead.plan({});
    // b was being read, or read: it is read again at its turn, as it is then.
    work.write("CAN_B_LB.CSV", "FROM,TO,M,TIER,202\n1,3,,,7\n2,3,,,8\n");
    EXPECT_EQ(read(b), cRead);
}

}  // namespace
}  // namespace vessa
