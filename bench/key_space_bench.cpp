// SPDX-License-Identifier: MIT
// The cost of a cell across the key space: the standard folder (324 000
// cells, a 36 000-record table) and the upper end of what a rate table can be
// (999 weights by 99 zones in each of the 54 files: 5.3 M cells, some 590 000
// records and 240 MB), each built fresh and then again unchanged, as the
// builder runs them. A run that grows linearly spends the same per cell at
// both ends. The large folder is made once per process. BM_ConvertKeySpace
// runs the builder within this process, the table's syncs left out, so that
// the standard folder's runs after the first reuse the memory the first
// asked of the system; BM_BuildKeySpace runs `vessa build` itself, a
// process a run with its syncs, as a user runs it at both ends (its peak
// memory is bench/io_counts.sh's to say: a child spawned by this large
// process is charged the parent's memory).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "batch/rate_builder.h"
#include "batch/table_context.h"
#include "rate_folder.h"
#include "tables/xbase.h"
#include "vessa_process.h"

namespace {

using namespace vessa::bench;

const RateFolder& folderOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? rateFolder() : keySpaceFolder();
}

void countNsPerCell(benchmark::State& state, const RateFolder& folder)
{
    state.counters["ns_per_cell"] =
        benchmark::Counter(folder.cells() * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void bothEndsFreshAndAgain(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"upper_end", "again"})
        ->Args({0, 0})
        ->Args({1, 0})
        ->Args({0, 1})
        ->Args({1, 1});
}

// Fresh (range 1 = 0): each iteration makes the table anew. Again (1): the
// table the first run made is built again from the same files, unchanged.
void BM_ConvertKeySpace(benchmark::State& state)
{
    const RateFolder& folder = folderOf(state);
    const bool again = state.range(1) != 0;
    // The context outlives the builder, which lets go of it last.
    vessa::TableContext context;
    xbase::CODE4* code = context.code();
    xbase::code4syncMode(code, tables::SyncMode::None);
    QuietFrontEnd frontEnd;
    vessa::RateBuilder builder(frontEnd, code, folder.appPath);
    folder.removeTable();
    if (again && !runFolder(builder, frontEnd, folder)) {
        state.SkipWithError(("the first run failed: " + xbase::lastError(code)).c_str());
    }
    for (auto _ : state) {
        if (!again) {
            state.PauseTiming();
            folder.removeTable();
            state.ResumeTiming();
        }
        if (!runFolder(builder, frontEnd, folder)) {
            state.SkipWithError(("the run failed: " + xbase::lastError(code)).c_str());
            break;
        }
    }
    state.counters["cells"] = folder.cells();
    countNsPerCell(state, folder);
    state.counters["peak_rss_mib"] = peakResidentBytes() / double(1 << 20);
    folder.removeTable();
}
BENCHMARK(BM_ConvertKeySpace)
    ->Apply(bothEndsFreshAndAgain)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BuildKeySpace(benchmark::State& state)
{
    const RateFolder& folder = folderOf(state);
    const bool again = state.range(1) != 0;
    const std::vector<std::string> build{"build", "-q", "--single-piece", folder.path};
    folder.removeTable();
    if (again && !runVessa(build).exited) state.SkipWithError("the first run failed");
    for (auto _ : state) {
        if (!again) folder.removeTable();
        const ChildRun run = runVessa(build);
        if (!run.exited) {
            state.SkipWithError("the run failed");
            break;
        }
        state.SetIterationTime(run.seconds);
    }
    countNsPerCell(state, folder);
    folder.removeTable();
}
BENCHMARK(BM_BuildKeySpace)
    ->Apply(bothEndsFreshAndAgain)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// A yardstick for the two ends, with no table work: what the machine's memory
// charges a cell whatever the engine. A table's records (403 bytes, the rate
// table's) held in memory as a run holds them, six groups of them (a country
// and unit each), and nine files a group each writing one 8-byte field of
// every record of its group, in record order, as a file's column writes do.
// At the standard folder a group (6 000 records, 2.4 MB) stays in the
// processor's caches from one file to the next; at the upper end (98 901
// records, 40 MB) each file streams it from main memory.
void BM_ColumnWritesFloor(benchmark::State& state)
{
    constexpr size_t kRecordLength = 403;
    constexpr int kGroups = 6;
    constexpr int kFilesPerGroup = 9;
    const size_t perGroup = state.range(0) == 0 ? 150 * 40 : 999 * 99;
    std::vector<char> table(perGroup * kGroups * kRecordLength, ' ');
    double value = 1;
    for (auto _ : state) {
        for (int group = 0; group < kGroups; ++group) {
            char* first = table.data() + group * perGroup * kRecordLength;
            for (int file = 0; file < kFilesPerGroup; ++file) {
                const size_t column = 12 + size_t(file) * 40;
                for (size_t record = 0; record < perGroup; ++record) {
                    std::memcpy(first + record * kRecordLength + column, &value, sizeof value);
                }
                value += 1;
            }
        }
        benchmark::ClobberMemory();
    }
    const double writes = double(perGroup) * kGroups * kFilesPerGroup;
    state.counters["ns_per_write"] = benchmark::Counter(
        writes * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ColumnWritesFloor)
    ->ArgName("upper_end")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
