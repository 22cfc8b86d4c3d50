// SPDX-License-Identifier: MIT
#include "fuzz/rate_file_input.h"

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/rate_builder.h"
#include "core/run_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/quiet_front_end.h"
#include "tables/record_layout.h"
#include "tables/table.h"
#include "template/corvels_layout.h"
#include "testing/files.h"
#include "testing/temp_folder.h"

namespace vessa::fuzz {

namespace {

constexpr size_t kLongestName = 64;

// The files of a prepared rate table (template fields, KEY tag, no records),
// made once: every input starts from the same table.
struct PreparedTable {
    std::string dbf;
    std::string cdx;
};

PreparedTable makePreparedTable()
{
    testing::TempFolder app;
    testing::TempFolder work;
    tables::TableOptions options;
    options.syncMode = tables::SyncMode::None;
    auto made = tables::Table::create(app.path() + "corvels.dbf", tables::corvelsFields(), options);
    fuzzCheck(made.ok() && made.value()->close().isOk(), "the template table can be made");

    xbase::CODE4* code = xbase::code4init();
    xbase::code4syncMode(code, tables::SyncMode::None);
    QuietFrontEnd frontEnd(work.path());
    bool prepared = false;
    {
        RateBuilder builder(frontEnd, code, app.path());
        prepared = builder.PrepareRateTable(work.path(), app.path());
    }
    xbase::CloseData(code);
    fuzzCheck(prepared, "the rate table can be prepared");
    return {vessa::testing::readFile(work.path() + "vessa.dbf"),
            vessa::testing::readFile(work.path() + "vessa.cdx")};
}

const PreparedTable& preparedTable()
{
    static const PreparedTable table = makePreparedTable();
    return table;
}

// A name the folder can hold that is not one of the rate table's own files.
std::string fileNameFrom(std::string_view bytes)
{
    std::string name(bytes.substr(0, kLongestName));
    for (char& c : name) {
        if (c == '/' || c == '\0') c = '_';
    }
    if (name.empty() || name == "." || name == "..") return "USA_LUN_LB.csv";
    if (tables::upperAscii(name).rfind("VESSA", 0) == 0) name = "x" + name;
    return name;
}

}  // namespace

void fuzzRateFile(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t lastNul = input.rfind('\0');
    const std::string_view content =
        lastNul == std::string_view::npos ? input : input.substr(0, lastNul);
    const std::string name = lastNul == std::string_view::npos
                                 ? fileNameFrom({})
                                 : fileNameFrom(input.substr(lastNul + 1));

    const PreparedTable& prepared = preparedTable();
    testing::TempFolder work;
    work.write("vessa.dbf", prepared.dbf);
    work.write("vessa.cdx", prepared.cdx);
    const std::string ratePath = work.write(name, std::string(content));

    xbase::CODE4* code = xbase::code4init();
    xbase::code4syncMode(code, tables::SyncMode::None);
    QuietFrontEnd frontEnd(ratePath);
    {
        RateBuilder builder(frontEnd, code, work.path());
        try {
            builder.ConvertRateFile();
        } catch (const RunError&) {
            // A refused line ends the conversion; what it wrote stays.
        }
    }
    const int verified = xbase::VerifyIndex(code, work.path() + "vessa");
    const std::string why = xbase::lastError(code);
    xbase::CloseData(code);
    if (verified != xbase::r4success) std::fprintf(stderr, "%s\n", why.c_str());
    fuzzCheck(verified == xbase::r4success, "the index agrees with the records after a conversion");
}

}  // namespace vessa::fuzz
