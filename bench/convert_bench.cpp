// SPDX-License-Identifier: MIT
// Converting a folder of rate files into a fresh rate table, end to end, and
// the parts the time goes to: reading and splitting the files, key searches,
// field writes. The template corvels.dbf is taken from beside this program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batch/front_end.h"
#include "batch/rate_builder.h"
#include "batch/table_context.h"
#include "layout/rate_columns.h"
#include "lint/rate_folder_lint.h"
#include "rate_folder.h"
#include "rates/csv_line.h"
#include "rates/string_list.h"
#include "rates/text_lines.h"
#include "rates/text_trim.h"
#include "tables/xbase.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using namespace vessa::bench;

constexpr int kWeights = 150;
constexpr int kZones = 40;
constexpr long kCellsPerFile = long(kWeights) * kZones;

// Converts the whole folder into a fresh table. `cachePages` bounds each
// file's page cache (0: the default, which holds the whole table).
void convertFolder(benchmark::State& state, tables::SyncMode syncMode, size_t cachePages = 0)
{
    const RateFolder& folder = rateFolder();
    if (!fs::exists(folder.appPath + "corvels.dbf")) {
        state.SkipWithError("corvels.dbf is missing beside the benchmark; build corvels_template");
        return;
    }
    // The context outlives the builder, which lets go of it last.
    vessa::TableContext context;
    xbase::CODE4* code = context.code();
    xbase::code4syncMode(code, syncMode);
    xbase::code4cachePages(code, cachePages);
    QuietFrontEnd frontEnd;
    vessa::RateBuilder builder(frontEnd, code, folder.appPath);
    for (auto _ : state) {
        state.PauseTiming();
        folder.removeTable();
        state.ResumeTiming();
        if (!runFolder(builder, frontEnd, folder)) {
            state.SkipWithError(("the run failed: " + xbase::lastError(code)).c_str());
            break;
        }
    }
    const double cells = double(kCellsPerFile) * folder.files.size();
    state.counters["cells_per_s"] =
        benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["s_per_file"] = benchmark::Counter(
        double(folder.files.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Records of one conversion: the summary adds up every iteration.
    state.counters["records"] = double(builder.summary().recordsAdded) /
                                double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// As the builder runs: every commit waits for the disk.
void BM_ConvertFolder(benchmark::State& state)
{
    convertFolder(state, tables::SyncMode::Full);
}
BENCHMARK(BM_ConvertFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work without the waits for the disk: the engine's own cost.
void BM_ConvertFolderNoSync(benchmark::State& state)
{
    convertFolder(state, tables::SyncMode::None);
}
BENCHMARK(BM_ConvertFolderNoSync)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with each file's page cache at 2 MiB, far below the 15 MB table:
// the run's changes spill to the files as it goes. Run it alone for its
// peak_rss to mean this run's memory.
void BM_ConvertFolderSmallCache(benchmark::State& state)
{
    convertFolder(state, tables::SyncMode::Full, 512);
    state.counters["peak_rss_mib"] = peakResidentBytes() / double(1 << 20);
}
BENCHMARK(BM_ConvertFolderSmallCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// A second run over the same unchanged files, the table filled by the first:
// its preparation checks the index, and then every rate is found stored.
void BM_ConvertFolderAgain(benchmark::State& state)
{
    const RateFolder& folder = rateFolder();
    vessa::TableContext context;
    xbase::CODE4* code = context.code();
    QuietFrontEnd frontEnd;
    vessa::RateBuilder builder(frontEnd, code, folder.appPath);
    folder.removeTable();
    if (!runFolder(builder, frontEnd, folder)) {
        state.SkipWithError(("the first run failed: " + xbase::lastError(code)).c_str());
        return;
    }
    for (auto _ : state) {
        if (!runFolder(builder, frontEnd, folder)) {
            state.SkipWithError(("the run failed: " + xbase::lastError(code)).c_str());
            break;
        }
    }
    state.counters["cells_per_s"] = benchmark::Counter(
        double(kCellsPerFile) * folder.files.size(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ConvertFolderAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

// The least the disk itself must do for the folder, with no table work at
// all: for every file, a journal of about 36 bytes per changed record (what
// the engine's journal takes for a one-field change) written and synced with
// its folder; the file's group of records (one country and unit) written over
// a table-sized file and synced; the journal removed and the folder synced.
// It is the floor under BM_ConvertFolder on this disk, whatever the engine.
void BM_DiskFloor(benchmark::State& state)
{
    const RateFolder& folder = rateFolder();
    char header[12] = {};
    std::ifstream(folder.appPath + "corvels.dbf", std::ios::binary).read(header, sizeof header);
    const size_t recordLength = size_t(uint8_t(header[10])) | size_t(uint8_t(header[11])) << 8;
    if (recordLength == 0) {
        state.SkipWithError("corvels.dbf is missing beside the benchmark; build corvels_template");
        return;
    }
    constexpr size_t kPage = 4096;
    constexpr size_t kBatch = size_t(64) << 10;  // the engine writes runs of up to 16 pages
    constexpr size_t kGroups = std::size(kCountries) * std::size(kUnits);
    const size_t groupBytes = (size_t(kCellsPerFile) * recordLength + kPage - 1) / kPage * kPage;
    const size_t journalBytes = size_t(kCellsPerFile) * 36;
    const std::vector<char> bytes(std::max(kBatch, journalBytes), ' ');
    const std::string tablePath = folder.path + "floor.dat";
    const std::string journalPath = folder.path + "floor.jnl";
    const int table = ::open(tablePath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int dir = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = table >= 0 && dir >= 0;
    auto writeGroup = [&](size_t group) {
        for (size_t done = 0; ok && done < groupBytes; done += kBatch) {
            const size_t take = std::min(kBatch, groupBytes - done);
            ok = ::pwrite(table, bytes.data(), take, off_t(group * groupBytes + done)) ==
                 ssize_t(take);
        }
    };
    for (size_t group = 0; group < kGroups; ++group) writeGroup(group);
    ok = ok && ::fdatasync(table) == 0;
    for (auto _ : state) {
        for (size_t file = 0; ok && file < folder.files.size(); ++file) {
            // Files come country by country, service by service, unit by unit.
            const size_t units = std::size(kUnits);
            const size_t group = file / (kServiceGroups * units) * units + file % units;
            const int journal =
                ::open(journalPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ok = journal >= 0 &&
                 ::pwrite(journal, bytes.data(), journalBytes, 0) == ssize_t(journalBytes) &&
                 ::fdatasync(journal) == 0 && ::fsync(dir) == 0;
            if (journal >= 0) ::close(journal);
            writeGroup(group);
            ok = ok && ::fdatasync(table) == 0 && ::unlink(journalPath.c_str()) == 0 &&
                 ::fsync(dir) == 0;
        }
    }
    if (table >= 0) ::close(table);
    if (dir >= 0) ::close(dir);
    ::unlink(tablePath.c_str());
    if (!ok) state.SkipWithError("a write or sync failed");
    state.counters["s_per_file"] = benchmark::Counter(
        double(folder.files.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DiskFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The least the disk must do for one durable fresh run of the folder, with
// no table work: the bytes of its table and index (the run's own, made once
// first) written to new files, each synced, each linked to its name, and the
// folder synced: the run's one commit. On this disk BM_ConvertFolder can be
// no faster than BM_ConvertFolderNoSync and this together.
void BM_RunCommitFloor(benchmark::State& state)
{
    const RateFolder& folder = rateFolder();
    bool tableMade = false;
    {
        vessa::TableContext context;
        xbase::code4syncMode(context.code(), tables::SyncMode::None);
        QuietFrontEnd frontEnd;
        vessa::RateBuilder builder(frontEnd, context.code(), folder.appPath);
        folder.removeTable();
        tableMade = runFolder(builder, frontEnd, folder);
    }
    if (!tableMade) {
        state.SkipWithError("the run that makes the table failed");
        return;
    }
    const size_t sizes[] = {size_t(fs::file_size(folder.path + "vessa.dbf")),
                            size_t(fs::file_size(folder.path + "vessa.cdx"))};
    folder.removeTable();
    constexpr size_t kBatch = size_t(64) << 10;  // the engine writes runs of up to 16 pages
    const std::vector<char> bytes(kBatch, ' ');
    const int dir = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = dir >= 0;
    for (auto _ : state) {
        for (size_t f = 0; ok && f < std::size(sizes); ++f) {
            const std::string made = folder.path + "floor" + std::to_string(f) + ".new";
            const int file = ::open(made.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ok = file >= 0;
            for (size_t done = 0; ok && done < sizes[f]; done += kBatch) {
                const size_t take = std::min(kBatch, sizes[f] - done);
                ok = ::pwrite(file, bytes.data(), take, off_t(done)) == ssize_t(take);
            }
            ok = ok && ::fdatasync(file) == 0;
            if (file >= 0) ::close(file);
        }
        for (size_t f = 0; ok && f < std::size(sizes); ++f) {
            const std::string made = folder.path + "floor" + std::to_string(f) + ".new";
            const std::string name = folder.path + "floor" + std::to_string(f);
            ok = ::link(made.c_str(), name.c_str()) == 0 && ::unlink(made.c_str()) == 0;
        }
        ok = ok && ::fsync(dir) == 0;
        state.PauseTiming();
        for (size_t f = 0; f < std::size(sizes); ++f)
            ::unlink((folder.path + "floor" + std::to_string(f)).c_str());
        state.ResumeTiming();
    }
    if (dir >= 0) ::close(dir);
    if (!ok) state.SkipWithError("a write, sync or link failed");
    state.counters["bytes"] = double(sizes[0] + sizes[1]);
}
BENCHMARK(BM_RunCommitFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading, splitting and number conversion alone: the conversion's own share.
void BM_ParseFolder(benchmark::State& state)
{
    const RateFolder& folder = rateFolder();
    vessa::StringList lines;
    std::string text;
    vessa::StringList fields;
    std::string number;
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& file : folder.files) {
            vessa::loadTextLines(file, lines, text);
            for (int i = 1; i < lines.count(); ++i) {
                vessa::SplitCsvLine(lines.at(i), fields);
                for (int j = 4; j < fields.count(); ++j) {
                    number.assign(vessa::trimmed(fields.at(j)));
                    sum += xbase::atod(number);
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["cells_per_s"] = benchmark::Counter(
        double(kCellsPerFile) * folder.files.size(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lint of the whole folder against the template: reading every rate file
// as the run does, with the checks that replace the run's writes.
void BM_LintFolder(benchmark::State& state)
{
    const RateFolder& folder = rateFolder();
    folder.removeTable();
    size_t findings = 0;
    for (auto _ : state) {
        findings = vessa::lintRateFolder(folder.path, folder.appPath, {}).findings.size();
    }
    state.counters["findings"] = double(findings);
    state.counters["cells_per_s"] = benchmark::Counter(
        double(kCellsPerFile) * folder.files.size(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LintFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fills a fresh rate table from the folder, as the searches and writes below
// need one, and answers the engine to use on it; null, with the benchmark
// marked failed, when the table cannot be made.
xbase::CODE4* filledTable(benchmark::State& state, const RateFolder& folder)
{
    xbase::CODE4* code = xbase::code4init();
    bool filled = false;
    {
        QuietFrontEnd frontEnd;
        vessa::RateBuilder builder(frontEnd, code, folder.appPath);
        folder.removeTable();
        filled = runFolder(builder, frontEnd, folder);
    }
    if (!filled) {
        state.SkipWithError("the run failed");
        xbase::CloseData(code);
        return nullptr;
    }
    return code;
}

// Searches alone: every cell's key looked up in a filled table, no writes.
void BM_SeekEveryCell(benchmark::State& state)
{
    const RateFolder& folder = rateFolder();
    xbase::CODE4* code = filledTable(state, folder);
    if (code == nullptr) return;
    std::vector<std::string> keys;
    for (const char* country : kCountries) {
        for (char unit : {'T', 'F'}) {
            for (int zone = 1; zone <= kZones; ++zone) {
                for (int weight = 1; weight <= kWeights; ++weight) {
                    keys.push_back(vessa::formatRateKey(country, unit, zone, weight));
                }
            }
        }
    }
    for (auto _ : state) {
        xbase::DATA4* table = xbase::mOpen(code, folder.path + "vessa", "key");
        long found = 0;
        for (int pass = 0; pass < kServiceGroups; ++pass) {
            for (const std::string& key : keys) found += xbase::d4seek(table, key.c_str()) == 0;
        }
        xbase::d4close(table);
        benchmark::DoNotOptimize(found);
    }
    state.counters["seeks_per_s"] = benchmark::Counter(
        double(keys.size()) * kServiceGroups, benchmark::Counter::kIsIterationInvariantRate);
    xbase::CloseData(code);
}
BENCHMARK(BM_SeekEveryCell)->Unit(benchmark::kMillisecond)->UseRealTime();

// The check before a run writes: the filled table's index verified against
// its records, as a second run over the folder would begin.
void BM_VerifyIndex(benchmark::State& state)
{
    const RateFolder& folder = rateFolder();
    xbase::CODE4* code = filledTable(state, folder);
    if (code == nullptr) return;
    for (auto _ : state) {
        if (xbase::VerifyIndex(code, folder.path + "vessa") != xbase::r4success) {
            state.SkipWithError(("verification failed: " + xbase::lastError(code)).c_str());
            break;
        }
    }
    xbase::CloseData(code);
}
BENCHMARK(BM_VerifyIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

// Field writes alone: per cell the rate and the five descriptive fields, on
// records reached by walking the table, then one close that stores them.
void BM_WriteEveryCell(benchmark::State& state)
{
    const RateFolder& folder = rateFolder();
    xbase::CODE4* code = filledTable(state, folder);
    if (code == nullptr) return;
    const std::string base = folder.path + "vessa";
    const std::string rate = "LUN_SGL", country = "COUNTRY", year = "YEAR", lb = "LB",
                      zone = "ZONE", weight = "WEIGHT", usa = "USA";
    long records = 0;
    for (auto _ : state) {
        xbase::DATA4* table = xbase::mOpen(code, base, "");
        records = 0;
        for (int status = xbase::d4top(table); status == 0; status = xbase::d4skip(table, 1)) {
            for (int pass = 0; pass < kServiceGroups; ++pass) {
                xbase::dreplace(table, rate, 12.5 + pass);
                xbase::replace(table, country, usa);
                xbase::ireplace(table, year, 96);
                xbase::treplace(table, lb, true);
                xbase::ireplace(table, zone, 7);
                xbase::ireplace(table, weight, 100);
            }
            ++records;
        }
        xbase::d4close(table);
    }
    state.counters["records"] = double(records);
    state.counters["cells_per_s"] = benchmark::Counter(
        double(records) * kServiceGroups, benchmark::Counter::kIsIterationInvariantRate);
    xbase::CloseData(code);
}
BENCHMARK(BM_WriteEveryCell)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
