// SPDX-License-Identifier: MIT
// Names and values with control characters reach a terminal as text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tables/table.h"
#include "testing/vessa_program_fixture.h"

namespace {

namespace fs = std::filesystem;
using vessa::testing::Outcome;
using vessa::testing::quoted;
using vessa::testing::VessaProgramTest;

// A folder name that would recolour the screen, retitle the window, ring the
// bell and return the cursor, and how the program shows it.
const std::string kName = "rates\x1b[31mred\x1b]0;title\x07\x01\x7f\r";
const std::string kShown = "rates\\x1b[31mred\\x1b]0;title\\x07\\x01\\x7f\\x0d";

// The first control character other than newline and tab; none: npos.
size_t firstControl(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) return i;
    }
    return std::string::npos;
}

TEST_F(VessaProgramTest, NamesWithControlCharactersAreShownEscaped)
{
    const fs::path rates = copyFolder(VESSA_EXAMPLES_DIR, kName);
    // A file the build refuses, so that its message on stderr names the folder.
    vessa::testing::writeFile(rates / "MEX_LUN_LB.csv", "FROM,TO,M,TIER,202\n0,1,,,9.99\n");
    const std::string folder = quoted(rates.string());
    const std::string table = quoted((rates / "vessa.dbf").string());
    const std::string missing = quoted((rates / "nothing.dbf").string());
    struct Case {
        std::string arguments;
        int exitCode;
        bool named;  // the output names the folder
    };
    const Case cases[] = {
        {"build " + folder, 1, true},
        {"build --dry-run " + folder, 0, true},
        {"lint " + folder, 2, true},
        {"lint --json " + folder, 2, false},
        {"check " + table, 0, false},
        {"check " + missing, 64, true},
        {"dump --limit 2 " + table, 0, false},
        {"dump " + missing, 64, true},
        {"diff " + table + " " + table, 0, false},
        {"diff " + table + " " + missing, 64, true},
        {"reindex " + missing, 64, true},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments << "\n" << outcome.err;
        EXPECT_EQ(firstControl(outcome.out), std::string::npos) << c.arguments << "\n"
                                                                << outcome.out;
        EXPECT_EQ(firstControl(outcome.err), std::string::npos) << c.arguments << "\n"
                                                                << outcome.err;
        if (c.named) {
            EXPECT_NE((outcome.out + outcome.err).find(kShown), std::string::npos)
                << c.arguments << "\n"
                << outcome.out << outcome.err;
        }
    }
}

// The readable forms show a key's control characters; CSV carries the bytes
// as the table holds them, for the program that reads it.
TEST_F(VessaProgramTest, CsvKeepsTheTablesBytesWhereTheReadableFormsShowThem)
{
    const std::string key = "USA\x1b[2J\x07";
    const fs::path oldTable = m_dir / "old.dbf";
    const fs::path newTable = m_dir / "new.dbf";
    for (const fs::path& path : {oldTable, newTable}) {
        auto made = tables::Table::create(path.string(),
                                          {{"KEY", 'C', 0, 11, 0}, {"LUN_SGL", 'N', 0, 8, 2}});
        ASSERT_TRUE(made.ok()) << made.status().message();
        if (path == newTable) {
            ASSERT_TRUE(made.value()->appendBlank().isOk());
            ASSERT_TRUE(made.value()->setText("KEY", key).isOk());
            ASSERT_TRUE(made.value()->setNumber("LUN_SGL", 5).isOk());
        }
        ASSERT_TRUE(made.value()->close().isOk());
    }
    const std::string tables = quoted(oldTable.string()) + " " + quoted(newTable.string());
    struct Case {
        std::string arguments;
        std::string out;  // stdout holds this
    };
    const Case cases[] = {
        {"dump " + quoted(newTable.string()), "  KEY        USA\\x1b[2J\\x07\n"},
        {"dump --csv " + quoted(newTable.string()), "F," + key + ",5.00\n"},
        {"diff " + tables, "only in NEW: \"USA\\x1b[2J\\x07\"\n"},
        {"diff --csv " + tables, "only-in-new," + key + ",,,\n"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.arguments);
        EXPECT_NE(outcome.out.find(c.out), std::string::npos) << c.arguments << "\n" << outcome.out;
    }
}

}  // namespace
