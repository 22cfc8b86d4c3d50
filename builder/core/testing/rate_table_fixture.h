// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "batch/rate_builder.h"
#include "tables/xbase.h"
#include "testing/dbf_dump.h"
#include "testing/fake_front_end.h"
#include "testing/files.h"
#include "testing/index_check.h"
#include "testing/temp_folder.h"

namespace vessa::testing {

// The empty rate table layout, as another xBase engine made it.
inline std::string templateTablePath()
{
    return fixture("template.dbf").string();
}

// Copies a read-only sample file so that the copy can be written.
inline void copyWritable(const std::string& from, const std::string& to)
{
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(
        to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A working folder for rate files, a program folder holding corvels.dbf, a
// table context and a builder over a recording front end.
class RateTableFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        copyWritable(templateTablePath(), app.path() + "corvels.dbf");
        code = xbase::code4init();
        builder = std::make_unique<RateBuilder>(frontEnd, code, app.path());
    }
    void TearDown() override
    {
        builder.reset();
        xbase::CloseData(code);
    }

    bool prepare() { return builder->PrepareRateTable(work.path(), app.path()); }

    // Writes a rate file into the working folder and converts it.
    void convert(const std::string& name, const std::string& text)
    {
        frontEnd.input = work.write(name, text);
        builder->ConvertRateFile();
    }

    std::string tablePath() const { return work.path() + "vessa.dbf"; }
    std::map<std::string, DumpedRecord> records(int* duplicates = nullptr) const
    {
        return recordsByKey(tablePath(), duplicates);
    }
    // The verifier accepts the table and every tag of its index.
    void expectTableAndIndexValid() const { EXPECT_INDEX_OK(tablePath()); }

    TempFolder work;
    TempFolder app;
    FakeFrontEnd frontEnd;
    xbase::CODE4* code = nullptr;
    std::unique_ptr<RateBuilder> builder;
};

}  // namespace vessa::testing
