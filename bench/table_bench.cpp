// SPDX-License-Identifier: MIT
// Table speed with index upkeep on rate tables of 10^4, 10^5 and 10^6 records:
// appends, seeks, the conversion's per-cell pattern, and making an index.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "layout/rate_table_layout.h"
#include "storage/paged_file.h"
#include "tables/table.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;
using namespace tables;

namespace {

// Distinct rate keys: country, unit, zone and weight taken from the number.
void keyFor(uint32_t n, char* out)
{
    static const char* const countries[] = {"USA", "CAN", "INT", "MEX"};
    std::snprintf(out, 16, "%s96%c%2u%5u", countries[n % 4], (n / 4) % 2 ? 'F' : 'T', (n / 8) % 100,
                  (n / 800) % 100000);
}

TableOptions benchOptions()
{
    TableOptions options;
    options.syncMode = SyncMode::None;
    return options;
}

// A rate table of `records` records in shuffled key order with the tag KEY,
// made once per size and copied for every benchmark that changes it.
std::string sampleTable(uint32_t records)
{
    static const vessa::testing::TempFolder folder;  // for the whole process
    const fs::path& dir = folder.dir();
    const std::string path = (dir / ("rates" + std::to_string(records) + ".dbf")).string();
    if (fs::exists(path)) return path;
    auto made = Table::create(path, vessa::corvelsFields(), benchOptions());
    if (!made.ok()) std::abort();
    Table& table = *made.value();
    if (!table.createIndex({{"KEY", "KEY", "", false, false}}).isOk()) std::abort();
    std::vector<uint32_t> order(records);
    for (uint32_t i = 0; i < records; ++i) order[i] = i * 2;  // odd numbers stay free for misses
    std::shuffle(order.begin(), order.end(), std::mt19937(1));
    char key[16];
    for (uint32_t n : order) {
        keyFor(n, key);
        if (!table.appendBlank().isOk() || !table.setText("KEY", key).isOk()) std::abort();
        table.setNumber("ZONE", (n / 8) % 100);
    }
    if (!table.close().isOk()) std::abort();
    return path;
}

std::unique_ptr<Table> openCopy(uint32_t records, size_t cachePages = TableOptions().cachePages)
{
    const std::string source = sampleTable(records);
    const std::string copy = source + ".work.dbf";
    const std::string sourceIndex = source.substr(0, source.size() - 4) + ".cdx";
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
    fs::copy_file(sourceIndex, copy.substr(0, copy.size() - 4) + ".cdx",
                  fs::copy_options::overwrite_existing);
    TableOptions options = benchOptions();
    options.cachePages = cachePages;
    auto table = Table::open(copy, options);
    if (!table.ok() || !table.value()->selectTag("KEY").isOk()) std::abort();
    return std::move(table).value();
}

void BM_AppendWithIndex(benchmark::State& state)
{
    const auto records = static_cast<uint32_t>(state.range(0));
    auto table = openCopy(records);
    std::mt19937 random(2);
    char key[16];
    for (auto _ : state) {
        keyFor(random() | 1u, key);  // new keys, anywhere in the order
        table->appendBlank();
        table->setText("KEY", key);
    }
    table->close();  // after the timed loop
    state.SetItemsProcessed(state.iterations());
}

void BM_Seek(benchmark::State& state)
{
    const auto records = static_cast<uint32_t>(state.range(0));
    auto table = openCopy(records);
    std::mt19937 random(3);
    char key[16];
    int64_t found = 0;
    for (auto _ : state) {
        keyFor((random() % records) * 2, key);
        Result<bool> at = table->seek(key);
        found += at.ok() && at.value();
    }
    if (found != state.iterations()) state.SkipWithError("a key was not found");
    state.SetItemsProcessed(state.iterations());
}

// A yardstick for BM_Seek, with no table at all: binary search for random
// keys in a sorted array of as many 64-bit numbers in memory. What it pays at
// 10^6 over 10^4 is what this machine's caches charge any search of that size.
void BM_SortedArraySearch(benchmark::State& state)
{
    const auto count = static_cast<uint64_t>(state.range(0));
    std::vector<uint64_t> numbers(count);
    for (uint64_t i = 0; i < count; ++i) numbers[i] = i * 2;
    std::mt19937 random(3);
    int64_t found = 0;
    for (auto _ : state) {
        const uint64_t wanted = (random() % count) * 2;
        found += *std::lower_bound(numbers.begin(), numbers.end(), wanted) == wanted;
    }
    if (found != state.iterations()) state.SkipWithError("a number was not found");
    state.SetItemsProcessed(state.iterations());
}

// A yardstick for what any search of a large structure pays here: a chain of
// dependent loads at random cache lines of a block of memory. At 256 KiB the
// lines sit in the processor's caches; at 32 MiB (the size of the decoded index
// of a 10^6-record table) and 256 MiB every load waits for main memory.
void BM_MemoryLatency(benchmark::State& state)
{
    const size_t lines = (size_t(state.range(0)) << 10) / 64;
    struct alignas(64) Line {
        Line* next;
    };
    std::vector<Line> memory(lines);
    std::vector<size_t> order(lines);
    for (size_t i = 0; i < lines; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    for (size_t i = 0; i < lines; ++i) memory[order[i]].next = &memory[order[(i + 1) % lines]];
    Line* at = &memory[order[0]];
    for (auto _ : state) {
        at = at->next;
        benchmark::DoNotOptimize(at);
    }
    state.SetItemsProcessed(state.iterations());
}

// A yardstick for BM_ConversionCell with the default cache on a table that is
// far larger than it: a cell that misses the cache must read its record's
// page from the file and, to make room, write a changed page back. This does
// just that, a random page of the 10^6-record table read and written back
// through the system, with no table work.
void BM_PageReadAndWriteBack(benchmark::State& state)
{
    const std::string source = sampleTable(1000000);
    const std::string copy = source + ".pages.dbf";
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
    const int fd = ::open(copy.c_str(), O_RDWR);
    if (fd < 0) {
        state.SkipWithError("cannot open the table copy");
        return;
    }
    const off_t pages = ::lseek(fd, 0, SEEK_END) / off_t(PagedFile::Options().pageSize);
    std::vector<char> page(PagedFile::Options().pageSize);
    std::mt19937 random(6);
    for (auto _ : state) {
        const off_t at = off_t(random() % uint32_t(pages)) * off_t(page.size());
        if (::pread(fd, page.data(), page.size(), at) != ssize_t(page.size()) ||
            ::pwrite(fd, page.data(), page.size(), at) != ssize_t(page.size())) {
            state.SkipWithError("page I/O failed");
            break;
        }
    }
    ::close(fd);
    fs::remove(copy);
    state.SetItemsProcessed(state.iterations());
}

// One cell of a conversion: seek its key, append on a miss (one in four), then
// write the rate and the five descriptive fields. The page cache has its
// default bound (64 MiB a file), or, with a second argument of 1, room for the
// whole table: the difference is what reading and writing pages through the
// system costs once a table outgrows the cache.
void BM_ConversionCell(benchmark::State& state)
{
    const auto records = static_cast<uint32_t>(state.range(0));
    const bool wholeTableCached = state.range(1) != 0;
    auto table = openCopy(records, wholeTableCached ? size_t(1) << 17 : TableOptions().cachePages);
    if (wholeTableCached) {
        // Every page read in before the timing starts.
        for (uint32_t r = 1; r <= table->recordCount(); r += 8) {
            if (!table->go(r).ok() || table->record().empty()) std::abort();
        }
    }
    std::mt19937 random(4);
    char key[16];
    for (auto _ : state) {
        const uint32_t r = random();
        const uint32_t n = r % 4 == 0 ? (r | 1u) : (r % records) * 2;
        keyFor(n, key);
        Result<bool> at = table->seek(key);
        if (!at.ok() || !at.value()) {
            table->appendBlank();
            table->setText("KEY", key);
        }
        table->setNumber("LUN_SGL", (r % 100000) / 100.0);
        table->setText("COUNTRY", "USA");
        table->setNumber("YEAR", 96);
        table->setLogical("LB", true);
        table->setNumber("ZONE", (n / 8) % 100);
        table->setNumber("WEIGHT", (n / 800) % 100000);
    }
    table->close();  // after the timed loop
    state.SetItemsProcessed(state.iterations());
}

// Making the KEY index of a table that has none: built under a temporary name,
// checked (every record read, every key of the tag walked), then put in place.
// With a second argument of 1 the new file and its folder are synced.
void BM_CreateIndex(benchmark::State& state)
{
    const auto records = static_cast<uint32_t>(state.range(0));
    const std::string source = sampleTable(records);
    // The sample's flag says it has an index, so making one leaves the copy as it is.
    const std::string copy = source + ".unindexed.dbf";
    const std::string index = copy.substr(0, copy.size() - 4) + ".cdx";
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
    TableOptions options = benchOptions();
    if (state.range(1) != 0) options.syncMode = SyncMode::Full;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(index);
        state.ResumeTiming();
        auto table = Table::open(copy, options);
        if (!table.ok() || !table.value()->createIndex({{"KEY", "KEY", "", false, false}}).isOk() ||
            !table.value()->close().isOk()) {
            state.SkipWithError("the index was not made");
            break;
        }
    }
    fs::remove(copy);
    fs::remove(index);
    state.SetItemsProcessed(state.iterations() * records);
}

BENCHMARK(BM_AppendWithIndex)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Seek)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_SortedArraySearch)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kNanosecond);
BENCHMARK(BM_MemoryLatency)->Arg(256)->Arg(32 << 10)->Arg(256 << 10)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PageReadAndWriteBack)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ConversionCell)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kNanosecond);
BENCHMARK(BM_CreateIndex)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
