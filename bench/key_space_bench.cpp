// SPDX-License-Identifier: MIT
// The cost of a cell across the key space: the standard folder (324 000
// cells, a 36 000-record table) and the upper end of what a rate table can be
// (999 weights by 99 zones in each of the 54 files: 5.3 M cells, some 590 000
// records and 240 MB), each built fresh and then again unchanged, as the
// builder runs them. A run that grows linearly spends the same per cell at
// both ends. The large folder is made once per process.
#include <benchmark/benchmark.h>

#include "batch/rate_builder.h"
#include "rate_folder.h"
#include "tables/xbase.h"

namespace {

using namespace vessa::bench;

const RateFolder& folderOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? rateFolder() : keySpaceFolder();
}

// Fresh (range 1 = 0): each iteration makes the table anew. Again (1): the
// table the first run made is built again from the same files, unchanged.
void BM_ConvertKeySpace(benchmark::State& state)
{
    const RateFolder& folder = folderOf(state);
    const bool again = state.range(1) != 0;
    xbase::CODE4* code = xbase::code4init();
    xbase::code4syncMode(code, tables::SyncMode::None);
    QuietFrontEnd frontEnd;
    vessa::RateBuilder builder(frontEnd, code, folder.appPath);
    folder.removeTable();
    if (again && !runFolder(builder, frontEnd, code, folder)) {
        state.SkipWithError(("the first run failed: " + xbase::lastError(code)).c_str());
    }
    for (auto _ : state) {
        if (!again) {
            state.PauseTiming();
            folder.removeTable();
            state.ResumeTiming();
        }
        if (!runFolder(builder, frontEnd, code, folder)) {
            state.SkipWithError(("the run failed: " + xbase::lastError(code)).c_str());
            break;
        }
    }
    state.counters["cells"] = folder.cells();
    state.counters["ns_per_cell"] =
        benchmark::Counter(folder.cells() * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
    state.counters["peak_rss_mib"] = peakResidentBytes() / double(1 << 20);
    xbase::CloseData(code);
    folder.removeTable();
}
BENCHMARK(BM_ConvertKeySpace)
    ->ArgNames({"upper_end", "again"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
