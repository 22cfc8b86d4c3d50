// SPDX-License-Identifier: MIT
// vessa's readers on the upper end of the key space (999 weights by 99 zones
// in each of 54 files: a table of some 584 000 records and 240 MB), each run
// as the program it is, as a user runs it: the time it takes and the most it
// held in memory (peak_rss_mib, the child's own). The tables are built once
// per process by `vessa build`: the folder's, an unchanged copy of it, and
// one of 98 zones whose every rate differs from the first's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rate_folder.h"
#include "vessa_process.h"

namespace {

namespace fs = std::filesystem;
using namespace vessa::bench;

struct Tables {
    std::string folder;     // the large folder, with its table
    std::string same;       // an unchanged copy of its table
    std::string different;  // the table of 98 zones
};

const Tables& tables()
{
    static const RateFolder other(999, 98);
    static const vessa::testing::TempFolder copy;
    static const Tables made = [] {
        const RateFolder& large = keySpaceFolder();
        if (!runVessa({"build", "-q", "--single-piece", large.path}).exited ||
            !runVessa({"build", "-q", "--single-piece", other.path}).exited)
            std::abort();
        fs::copy_file(large.path + "vessa.dbf", copy.file("vessa.dbf"));
        fs::copy_file(large.path + "vessa.cdx", copy.file("vessa.cdx"));
        return Tables{large.path, copy.file("vessa.dbf"), other.path + "vessa.dbf"};
    }();
    return made;
}

void measure(benchmark::State& state, const std::vector<std::string>& args)
{
    double peak = 0;
    for (auto _ : state) {
        const ChildRun run = runVessa(args);
        if (!run.exited) {
            state.SkipWithError("vessa failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakBytes);
    }
    state.counters["peak_rss_mib"] = peak / double(1 << 20);
}

void BM_DiffSame(benchmark::State& state)
{
    measure(state, {"diff", tables().folder + "vessa.dbf", tables().same});
}
void BM_DiffEveryRate(benchmark::State& state)
{
    measure(state, {"diff", tables().folder + "vessa.dbf", tables().different});
}
void BM_DryRun(benchmark::State& state)
{
    measure(state, {"build", "--dry-run", "--single-piece", tables().folder});
}
void BM_Lint(benchmark::State& state)
{
    measure(state, {"lint", tables().folder});
}
void BM_Check(benchmark::State& state)
{
    measure(state, {"check", tables().same});
}
void BM_DumpCsv(benchmark::State& state)
{
    measure(state, {"dump", "--csv", tables().same});
}
void BM_Reindex(benchmark::State& state)
{
    measure(state, {"reindex", tables().same});
}

#define READER_BENCHMARK(name) \
    BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)
READER_BENCHMARK(BM_DiffSame);
READER_BENCHMARK(BM_DiffEveryRate);
READER_BENCHMARK(BM_DryRun);
READER_BENCHMARK(BM_Lint);
READER_BENCHMARK(BM_Check);
READER_BENCHMARK(BM_DumpCsv);
READER_BENCHMARK(BM_Reindex);

}  // namespace

BENCHMARK_MAIN();
