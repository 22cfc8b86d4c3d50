// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/temp_folder.h"

// Runs the built `vessa` program (VESSA_PROGRAM) in a test's own folder.
namespace vessa::testing {

struct Outcome {
    // Stays -1 unless the program exits by itself, so a run ended by a signal matches no real exit
    // code (0 to 255).
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The record count in a table's header.
inline uint32_t recordCount(const std::filesystem::path& table)
{
    const std::string header = readFile(table).substr(0, 8);
    uint32_t count = 0;
    // The count is stored low byte first at offset 4, so the loop starts from the high byte: D5 01
    // 00 00 gives 0x1D5, or 469. The cast keeps bytes above 7F from turning negative and spoiling
    // the OR.
    for (int i = 3; i >= 0; --i) count = count << 8 | static_cast<uint8_t>(header[4 + i]);
    return count;
}

// Single quotes make the shell take spaces and $ literally; the text itself must hold no single
// quote.
inline std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

class VessaProgramTest : public ::testing::Test {
protected:
    std::filesystem::path copyFolder(const std::filesystem::path& from, const std::string& name)
    {
        // Throws if a file is already there, so a name can be used again only after its folder is
        // removed.
        std::filesystem::copy(from, m_dir / name, std::filesystem::copy_options::recursive);
        return m_dir / name;
    }
    std::filesystem::path copySampleTable(const std::string& name)
    {
        const std::filesystem::path fixtures = fixturesDir();
        std::filesystem::create_directories(m_dir / "tables");
        for (const char* extension : {".dbf", ".cdx"})
            if (std::filesystem::exists(fixtures / (name + extension)))
                std::filesystem::copy_file(fixtures / (name + extension),
                                           m_dir / "tables" / (name + extension));
        return m_dir / "tables" / (name + ".dbf");
    }

    // `shell` runs first in the same shell, for limits the program inherits.
    // Runs started at once from several threads each name a folder of their
    // own for the program's output (`outputs`).
    Outcome run(const std::string& arguments, const std::string& program = VESSA_PROGRAM,
                const std::string& shell = "", const std::filesystem::path& outputs = {})
    {
        const std::filesystem::path folder = outputs.empty() ? m_dir : outputs;
        const std::filesystem::path out = folder / "stdout.txt";
        const std::filesystem::path err = folder / "stderr.txt";
        // With exec the program replaces the shell, so the status, even a signal, is the program's
        // own. `shell` must end in its own separator, as in "ulimit -f 128; ". Input from
        // /dev/null means a run cannot wait for typing.
        const std::string command = shell + "exec " + quoted(program) + " " + arguments + " >" +
                                    quoted(out) + " 2>" + quoted(err) + " </dev/null";
        const int status = std::system(command.c_str());
        Outcome outcome;
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = readFile(out);
        outcome.err = readFile(err);
        return outcome;
    }

    TempFolder m_folder;
    // Must stay below m_folder: members are initialized in the order declared, and this one reads
    // it.
    std::filesystem::path m_dir = m_folder.dir();
};

}  // namespace vessa::testing
