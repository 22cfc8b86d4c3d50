// SPDX-License-Identifier: MIT
#pragma once

// Helpers shared by the table tests: a fresh folder per test, the sample
// tables, the CSV dumps that go with them and the outside validator.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tables/file_io.h"

namespace tables::testing {

namespace fs = std::filesystem;

inline fs::path formatsDir()
{
    return fs::path(VESSA_FORMATS_DIR);
}
inline fs::path fixture(const std::string& name)
{
    return formatsDir() / "fixtures" / name;
}

// A folder of its own for each test, removed afterwards.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() / ("tables_" + std::to_string(::getpid()) + "_" +
                                             info->test_suite_name() + "_" + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        IoFaults::reset();
        fs::remove_all(m_dir);
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    // Copies a sample table (and its index when `withIndex`) into the folder;
    // copies are writable even though the samples are not.
    std::string copyFixture(const std::string& base, bool withIndex = true) const
    {
        const fs::path dbf = m_dir / (base + ".dbf");
        fs::copy_file(fixture(base + ".dbf"), dbf);
        fs::permissions(dbf, fs::perms::owner_read | fs::perms::owner_write);
        if (withIndex && fs::exists(fixture(base + ".cdx"))) {
            const fs::path cdx = m_dir / (base + ".cdx");
            fs::copy_file(fixture(base + ".cdx"), cdx);
            fs::permissions(cdx, fs::perms::owner_read | fs::perms::owner_write);
        }
        return dbf.string();
    }

    fs::path m_dir;
};

inline std::string readFile(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs the outside validator on a table (and its .cdx when there); its exit
// status and output.
struct CheckResult {
    int exitCode = -1;
    std::string output;
};

inline CheckResult runCdxCheck(const std::string& dbfPath)
{
    const std::string command = std::string("'") + VESSA_PYTHON + "' '" +
                                (formatsDir() / "cdxcheck.py").string() + "' '" + dbfPath +
                                "' 2>&1";
    CheckResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

#define EXPECT_CDXCHECK_OK(dbfPath)                                                            \
    do {                                                                                       \
        const ::tables::testing::CheckResult _check = ::tables::testing::runCdxCheck(dbfPath); \
        EXPECT_EQ(_check.exitCode, 0) << _check.output;                                        \
    } while (0)

// One line of a CSV dump, quotes honoured.
inline std::vector<std::string> splitCsv(const std::string& line)
{
    std::vector<std::string> out(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                out.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                out.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

inline std::vector<std::vector<std::string>> readCsv(const std::string& p)
{
    std::ifstream in(p);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(splitCsv(line));
    return rows;
}

}  // namespace tables::testing
