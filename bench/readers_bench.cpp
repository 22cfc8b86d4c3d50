// SPDX-License-Identifier: MIT
// vessa's readers on the upper end of the key space (999 weights by 99 zones
// in each of 54 files: a table of some 584 000 records and 240 MB), each run
// as the program it is, as a user runs it: the time it takes and the most it
// held in memory (peak_rss_mib, the child's own). The tables are built once
// per process by `vessa build`: the folder's, an unchanged copy of it, and
// one of 98 zones whose every rate differs from the first's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rate_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace vessa::bench;

struct ChildRun {
    double seconds = 0;
    double peakBytes = 0;
    bool exited = false;  // on its own, with an exit code below 2
};

// Runs the vessa beside this benchmark with `args`, its output thrown away.
ChildRun runVessa(const std::vector<std::string>& args)
{
    static const std::string program =
        fs::canonical("/proc/self/exe").parent_path().string() + "/vessa";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakBytes = double(usage.ru_maxrss) * 1024;
    run.exited = WIFEXITED(status) && WEXITSTATUS(status) < 2;
    return run;
}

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
