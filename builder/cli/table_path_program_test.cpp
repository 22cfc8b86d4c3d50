// SPDX-License-Identifier: MIT
// What the commands that take a table answer, by the state of the table given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "testing/vessa_program_fixture.h"

namespace {

namespace fs = std::filesystem;
using vessa::testing::Outcome;
using vessa::testing::quoted;
using vessa::testing::VessaProgramTest;

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct TableCase {
    // The arguments: {table} is the table in the situation, {good} a sound rate table.
    std::string command;
    // How the table given is (see TablePathTest::tableIn):
    // Missing: no such file; MissingBasePath: given without extension, and
    // neither it nor it with ".dbf" is there; BasePath: a sound table given
    // without its ".dbf"; Folder: a folder where the table should be;
    // Unreadable: a named pipe there; Damaged: a table cut short in its
    // header; Busy: a sound table another program writes for longer than the
    // commands wait.
    std::string situation;
    int exitCode;
    std::string err;  // stderr begins with this, {table} standing for the path given
};

class TablePathTest : public VessaProgramTest, public testing::WithParamInterface<TableCase> {
protected:
    void TearDown() override
    {
        if (m_holder >= 0) ::close(m_holder);
    }
    int m_holder = -1;  // another program's lock on a busy table

    // The path given on the command line for a table in `situation`.
    std::string tableIn(const std::string& situation)
    {
        if (situation == "Missing") return (m_dir / "nothing.dbf").string();
        if (situation == "MissingBasePath") return (m_dir / "nothing").string();
        if (situation == "BasePath") return copySampleTable("keyed").replace_extension().string();
        if (situation == "Folder") {
            fs::create_directories(m_dir / "folder.dbf");
            return (m_dir / "folder.dbf").string();
        }
        if (situation == "Unreadable") {
            EXPECT_EQ(::mkfifo((m_dir / "pipe.dbf").c_str(), 0600), 0);
            return (m_dir / "pipe.dbf").string();
        }
        if (situation == "Damaged") {
            const fs::path table = copySampleTable("keyed");
            fs::resize_file(table, 20);
            return table.string();
        }
        if (situation == "Busy") {
            const fs::path table = copySampleTable("keyed");
            m_holder = ::open(table.c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_EQ(::flock(m_holder, LOCK_EX), 0);
            return table.string();
        }
        ADD_FAILURE() << "no situation " << situation;
        return {};
    }
};

TEST_P(TablePathTest, ExitCodeAndMessageSayWhatIsWrongWithTheTable)
{
    const TableCase& c = GetParam();
    const std::string table = tableIn(c.situation);
    const fs::path good = m_dir / "good" / "keyed.dbf";
    fs::create_directories(good.parent_path());
    for (const char* file : {"keyed.dbf", "keyed.cdx"})
        fs::copy_file(vessa::testing::fixture(file), good.parent_path() / file);
    const std::string arguments =
        replaced(replaced(c.command, "{table}", quoted(table)), "{good}", quoted(good.string()));

    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << arguments << "\n" << outcome.out << outcome.err;
    EXPECT_EQ(outcome.err.rfind(replaced(c.err, "{table}", table), 0), 0u) << outcome.err;
    if (c.exitCode == 64) {
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(fs::exists(table));
        EXPECT_FALSE(fs::exists(table + ".dbf"));
    }
}

// Each command with the table in each situation; `vessa diff` takes it as
// the old table and as the new one.
const TableCase kTableCases[] = {
    {"check {table}", "Missing", 64, "vessa check: {table}: no such file or folder\n"},
    {"dump {table}", "Missing", 64, "vessa dump: {table}: no such file or folder\n"},
    {"dump --csv {table}", "Missing", 64, "vessa dump: {table}: no such file or folder\n"},
    {"reindex {table}", "Missing", 64, "vessa reindex: {table}: no such file or folder\n"},
    {"diff {table} {good}", "Missing", 64, "vessa diff: {table}: no such file or folder\n"},
    {"diff {good} {table}", "Missing", 64, "vessa diff: {table}: no such file or folder\n"},

    {"check {table}", "MissingBasePath", 64, "vessa check: {table}: no such file or folder\n"},
    {"dump {table}", "MissingBasePath", 64, "vessa dump: {table}: no such file or folder\n"},
    {"reindex {table}", "MissingBasePath", 64, "vessa reindex: {table}: no such file or folder\n"},
    {"diff {table} {good}", "MissingBasePath", 64, "vessa diff: {table}: no such file or folder\n"},
    {"diff {good} {table}", "MissingBasePath", 64, "vessa diff: {table}: no such file or folder\n"},

    {"check {table}", "BasePath", 0, ""},
    {"dump --limit 1 {table}", "BasePath", 0, ""},
    {"reindex {table}", "BasePath", 0, ""},
    {"diff {table} {good}", "BasePath", 0, ""},
    {"diff {good} {table}", "BasePath", 0, ""},

    // There, but no table: that is a table that cannot be read.
    {"check {table}", "Folder", 2, "vessa check: {table}"},
    {"dump {table}", "Folder", 2, "vessa dump: {table}"},
    {"reindex {table}", "Folder", 2, "vessa reindex: {table}"},
    {"diff {table} {good}", "Folder", 2, "vessa diff: {table}"},
    {"diff {good} {table}", "Folder", 2, "vessa diff: {table}"},

    {"check {table}", "Unreadable", 2,
     "vessa check: {table}: not a regular file but a named pipe\n"},
    {"dump {table}", "Unreadable", 2, "vessa dump: {table}: not a regular file but a named pipe\n"},
    {"reindex {table}", "Unreadable", 2,
     "vessa reindex: {table}: not a regular file but a named pipe\n"},
    {"diff {table} {good}", "Unreadable", 2,
     "vessa diff: {table}: not a regular file but a named pipe\n"},
    {"diff {good} {table}", "Unreadable", 2,
     "vessa diff: {table}: not a regular file but a named pipe\n"},

    // The check lists what it found; the others cannot read such a table.
    {"check {table}", "Damaged", 1, ""},
    {"dump {table}", "Damaged", 2, "vessa dump: {table}: file too short for a table header"},
    {"reindex {table}", "Damaged", 2, "vessa reindex: {table}: file too short for a table header"},
    {"diff {table} {good}", "Damaged", 2, "vessa diff: {table}: file too short for a table header"},
    {"diff {good} {table}", "Damaged", 2, "vessa diff: {table}: file too short for a table header"},

    // Said once the wait is over: first that they wait, then that it is in use.
    {"check {table}", "Busy", 2,
     "{table} is in use by another program, waiting up to 5 seconds\n"
     "vessa check: {table}: table is in use by another program\n"},
    {"dump {table}", "Busy", 2,
     "{table} is in use by another program, waiting up to 5 seconds\n"
     "vessa dump: {table}: table is in use by another program\n"},
    {"reindex {table}", "Busy", 2,
     "{table} is in use by another program, waiting up to 5 seconds\n"
     "vessa reindex: {table}: table is in use by another program\n"},
    {"diff {table} {good}", "Busy", 2,
     "{table} is in use by another program, waiting up to 5 seconds\n"
     "vessa diff: {table}: table is in use by another program\n"},
};

// "diff_good_table_Missing": the command's words, then the situation.
std::string caseName(const testing::TestParamInfo<TableCase>& info)
{
    std::string name;
    for (const char c : info.param.command) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    if (!name.empty() && name.back() != '_') name += '_';
    return name + info.param.situation;
}

INSTANTIATE_TEST_SUITE_P(Tables, TablePathTest, testing::ValuesIn(kTableCases), caseName);

}  // namespace
