// SPDX-License-Identifier: MIT
// Seeks and key insertions on one character tag (13 bytes, like the rate
// table's KEY) at 10^4, 10^5 and 10^6 entries.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "cdx/compound_index.h"
#include "storage/journal.h"
#include "storage/paged_file.h"
#include "testing/temp_folder.h"

using namespace tables;

namespace {

const RecordLayout kLayout({{"KEY", 'C', 1, 13, 0}}, 14);

std::string keyFor(uint32_t i)
{
    char key[16];
    std::snprintf(key, sizeof key, "%s96%c%7u", i % 3 ? "USA" : "INT", "TF"[i % 2],
                  i * 7919u % 10000000u);
    std::string k(key);
    k.resize(13, ' ');
    return k;
}

// Records made on request, so a million of them cost no memory.
class GeneratedRecords : public RecordSource {
public:
    explicit GeneratedRecords(uint32_t count) : m_count(count) {}
    uint32_t recordCount() const override { return m_count; }
    Status readRecord(uint32_t recno, std::string& out) override
    {
        out = " " + keyFor(recno);
        return Status::ok();
    }

private:
    uint32_t m_count;
};

struct Fixture {
    vessa::testing::TempFolder folder;
    std::unique_ptr<Journal> journal;
    std::unique_ptr<CompoundIndex> index;

    explicit Fixture(uint32_t records)
    {
        const std::string path = folder.file("b.cdx");
        journal = std::make_unique<Journal>(path + ".journal", SyncMode::None);
        PagedFile::Options options;  // as the table opens its files: 4 KiB pages, 8 MiB of cache
        options.pageSize = 4096;
        options.cachePages = 2048;
        auto file = PagedFile::open(path, journal.get(), options, true);
        GeneratedRecords source(records);
        auto made = CompoundIndex::create(std::move(file).value(), kLayout,
                                          {{"KEY", "KEY", "", false, false}}, source);
        if (!made.ok()) std::abort();
        index = std::move(made).value();
        if (!index->flush().isOk() || !journal->commit().isOk()) std::abort();
    }
    ~Fixture()
    {
        index.reset();
        journal.reset();
    }
};

void BM_SeekExistingKey(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    Fixture f(n);
    IndexTag& tag = f.index->tag(0);
    std::mt19937 gen(1);
    for (auto _ : state) {
        auto found = tag.seek(keyFor(1 + gen() % n));
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}

// Appended records get new keys in random places of the tree; the index is
// flushed every 1000 keys, as a table commits now and then.
void BM_InsertKeyOfAppendedRecord(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    Fixture f(n);
    IndexTag& tag = f.index->tag(0);
    uint32_t recno = n;
    for (auto _ : state) {
        ++recno;
        if (!tag.insert(keyFor(recno), recno).isOk()) std::abort();
        if (recno % 1000 == 0 && !f.index->flush().isOk()) std::abort();
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// The warm-up loads the tree into the node cache: the figures are for a table in use.
BENCHMARK(BM_SeekExistingKey)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->MinWarmUpTime(2);
BENCHMARK(BM_InsertKeyOfAppendedRecord)->Arg(10'000)->Arg(100'000)->Arg(1'000'000);
BENCHMARK_MAIN();
