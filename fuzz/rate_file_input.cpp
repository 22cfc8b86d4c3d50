// SPDX-License-Identifier: MIT
#include "fuzz/rate_file_input.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "batch/rate_builder.h"
#include "common/run_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/quiet_front_end.h"
#include "layout/rate_table_layout.h"
#include "lint/rate_file_lint.h"
#include "tables/file_io.h"
#include "tables/record_layout.h"
#include "tables/table.h"
#include "tables/xbase.h"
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

// The prepared table with a change to it cut short by a crash in its commit:
// the files half written and the journal that puts them back.
struct InterruptedTable {
    std::string dbf;
    std::string cdx;
    std::string journal;
};

// Adds records and rates to the prepared table in `folder`, through a cache
// small enough to spill, and fails the commit after `calls` system calls with
// the rollback failing too, as a kill mid-commit leaves it. True when that
// left a journal.
bool interruptChange(const std::string& folder, long calls)
{
    tables::TableOptions options;
    options.syncMode = tables::SyncMode::None;
    options.cachePages = 2;
    {
        auto table = tables::Table::open(folder + "vessa.dbf", options);
        fuzzCheck(table.ok(), "the prepared table opens for writing");
        for (int weight = 1; weight <= 60; ++weight) {
            char key[32];
            std::snprintf(key, sizeof key, "USA96T 2%3d", weight);
            if (!table.value()->appendBlank().isOk()) break;
            (void)table.value()->setText("KEY", key);
            (void)table.value()->setNumber("LUN_SGL", weight + 0.5);
        }
        tables::IoFaults::failAfter(calls);
        (void)table.value()->commit();
    }
    tables::IoFaults::reset();
    return tables::hasInterruptedChange(folder + "vessa.dbf");
}

InterruptedTable makeInterruptedTable(const PreparedTable& prepared)
{
    for (long calls = 1; calls < 64; ++calls) {
        testing::TempFolder work;
        work.write("vessa.dbf", prepared.dbf);
        work.write("vessa.cdx", prepared.cdx);
        if (!interruptChange(work.path(), calls)) continue;
        return {vessa::testing::readFile(work.path() + "vessa.dbf"),
                vessa::testing::readFile(work.path() + "vessa.cdx"),
                vessa::testing::readFile(work.path() + "vessa.dbf-journal")};
    }
    fuzzCheck(false, "a commit cut short leaves a journal");
    return {};
}

PreparedTable makePreparedTable()
{
    testing::TempFolder app;
    testing::TempFolder work;
    tables::TableOptions options;
    options.syncMode = tables::SyncMode::None;
    auto made = tables::Table::create(app.path() + "corvels.dbf", vessa::corvelsFields(), options);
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

const InterruptedTable& interruptedTable()
{
    static const InterruptedTable table = makeInterruptedTable(preparedTable());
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

// The errors a lint of the rate file finds against the rate table beside it:
// what it says the conversion will refuse the file for or end on.
std::vector<std::string> lintErrors(const std::string& ratePath, const std::string& tablePath)
{
    tables::TableOptions reading;
    reading.readOnly = true;
    reading.withoutIndex = true;
    reading.asRolledBack = true;  // as the build will find it
    auto table = tables::Table::open(tablePath, reading);
    fuzzCheck(table.ok(), "the prepared table opens for reading");
    RunLint run;
    run.table = table.value().get();
    lintRateFile(ratePath, run);
    std::vector<std::string> errors;
    for (const LintFinding& finding : run.findings) {
        if (finding.severity == LintFinding::Severity::Error) errors.push_back(finding.message);
    }
    return errors;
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

    // Inputs of odd length meet a table whose last change a crash cut short:
    // the lint reads it as rolled back, the conversion rolls it back first.
    testing::TempFolder work;
    if (size % 2 == 1) {
        const InterruptedTable& interrupted = interruptedTable();
        work.write("vessa.dbf", interrupted.dbf);
        work.write("vessa.cdx", interrupted.cdx);
        work.write("vessa.dbf-journal", interrupted.journal);
    } else {
        work.write("vessa.dbf", preparedTable().dbf);
        work.write("vessa.cdx", preparedTable().cdx);
    }
    const std::string ratePath = work.write(name, std::string(content));

    const std::vector<std::string> linted = lintErrors(ratePath, work.path() + "vessa.dbf");

    xbase::CODE4* code = xbase::code4init();
    xbase::code4syncMode(code, tables::SyncMode::None);
    QuietFrontEnd frontEnd(ratePath);
    std::string raised;
    bool refused = false;
    {
        RateBuilder builder(frontEnd, code, work.path());
        try {
            builder.ConvertRateFile();
        } catch (const RunError& error) {
            // A refused line ends the conversion; what it wrote stays.
            raised = error.what();
        }
        refused = builder.summary().filesRejected > 0;
    }
    fuzzCheck(linted.empty() == (raised.empty() && !refused),
              "the lint finds an error exactly when the conversion refuses the file or ends");
    fuzzCheck(raised.empty() || std::find(linted.begin(), linted.end(), raised) != linted.end(),
              "the lint names the error the conversion ends on, in its words");
    const int verified = xbase::VerifyIndex(code, work.path() + "vessa");
    const std::string why = xbase::lastError(code);
    xbase::CloseData(code);
    if (verified != xbase::r4success) std::fprintf(stderr, "%s\n", why.c_str());
    fuzzCheck(verified == xbase::r4success, "the index agrees with the records after a conversion");
}

}  // namespace vessa::fuzz
