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
#include "tables/table.h"
#include "testing/files.h"
#include "testing/index_check.h"
#include "testing/temp_folder.h"

namespace vessa::testing {

namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class TempFolderTest : public ::testing::Test {
protected:
    void TearDown() override { tables::IoFaults::reset(); }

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

    TempFolder m_folder;
    fs::path m_dir = m_folder.dir();
};

// A folder for tables opened and made without waiting for the disk.
class TableTest : public TempFolderTest {
protected:
    std::unique_ptr<tables::Table> openTable(const std::string& p,
                                             tables::TableOptions options = {})
    {
        options.syncMode = tables::SyncMode::None;
        auto table = tables::Table::open(p, options);
        EXPECT_TRUE(table.ok()) << table.status().message();
        return table.ok() ? std::move(table).value() : nullptr;
    }

    std::unique_ptr<tables::Table> newTable(const std::string& p,
                                            const std::vector<tables::FieldInfo>& fields)
    {
        tables::TableOptions options;
        options.syncMode = tables::SyncMode::None;
        auto table = tables::Table::create(p, fields, options);
        EXPECT_TRUE(table.ok()) << table.status().message();
        return table.ok() ? std::move(table).value() : nullptr;
    }

    static std::vector<tables::FieldInfo> smallFields()
    {
        return {{"KEY", 'C', 0, 13, 0},
                {"AMT", 'N', 0, 6, 2},
                {"OK", 'L', 0, 1, 0},
                {"DT", 'D', 0, 8, 0}};
    }
};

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

}  // namespace vessa::testing
