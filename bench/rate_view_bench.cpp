// SPDX-License-Identifier: MIT
// What the rate viewer does with a 40 000-record rate table: reading it whole,
// finding what it offers to pick, and laying out one rate card. And what it
// does with the largest table the key space allows (584 000 records, 235 MB,
// built once per process from the key-space folder): opening it to its first
// card, whole as before and through its index, and reading a card back.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "layout/rate_columns.h"
#include "layout/rate_table_layout.h"
#include "rate_folder.h"
#include "readback/rate_card.h"
#include "readback/rate_card_read.h"
#include "readback/rate_card_text.h"
#include "readback/rate_choices.h"
#include "readback/rate_table_index.h"
#include "readback/rate_table_reader.h"
#include "tables/table.h"
#include "tables/xbase.h"
#include "testing/temp_folder.h"

namespace {

// Times the steps between a rate table on disk and a rate card on screen or in an export, each
// alone and then chained together. The benchmarks share one generated table, and those that start
// from loaded records also share one read of it. Both are made on first use, before the timed loop
// of whichever benchmark asks first, so their cost stays out of the figures. A failed setup or a
// result of the wrong size aborts the process, so no figure comes from partial work.
const char* const kCountries[] = {"CAN", "USA", "INT", "MEX"};
constexpr int kZones = 50;
constexpr int kWeights = 100;  // 4 countries x 2 units x 50 zones x 100 weights: 40 000 records

tables::TableOptions readOnly()
{
    tables::TableOptions options;
    options.readOnly = true;
    return options;
}

// The table, made once per process with every rate column filled, as a
// table the builder filled from every service's files would be.
const std::string& sampleTable()
{
    // Declared before the path because the initializer below writes into this folder. As a static
    // it keeps the file on disk for later benchmarks.
    static const vessa::testing::TempFolder folder;
    static const std::string path = [] {
        const std::string made = folder.file("vessa.dbf");
        tables::TableOptions options;
        options.syncMode = tables::SyncMode::None;
        auto created = tables::Table::create(made, vessa::corvelsFields(), options);
        if (!created.ok()) std::abort();
        tables::Table& table = *created.value();
        std::vector<const tables::FieldInfo*> rates;
        // The rate columns are picked once here, so the loops below need no name check per record.
        // The pointers refer to the open table's layout and are used only before it closes.
        for (const tables::FieldInfo& field : table.layout().fields())
            if (vessa::rateColumnNamed(field.name)) rates.push_back(&field);
        for (const char* country : kCountries) {
            for (const bool pounds : {true, false}) {
                for (int zone = 1; zone <= kZones; ++zone) {
                    for (int weight = 1; weight <= kWeights; ++weight) {
                        if (!table.appendBlank().isOk()) std::abort();
                        table.setText(
                            "KEY", vessa::formatRateKey(country, pounds ? 'T' : 'F', zone, weight));
                        table.setText("COUNTRY", country);
                        table.setLogical("LB", pounds);
                        table.setInteger("ZONE", zone);
                        table.setInteger("WEIGHT", weight);
                        // Every rate is positive and differs by column: zone 1, weight 1 gives
                        // 5.75 in the first rate column and 6.75 in the second, and zone 50,
                        // weight 100 gives 67.5 in the first.
                        for (size_t i = 0; i < rates.size(); ++i)
                            table.setNumber(*rates[i], 5 + zone * 0.25 + weight * 0.5 + double(i));
                    }
                }
            }
        }
        // The readers open the file by name, so it has to be closed successfully before its path
        // is handed out.
        if (!table.close().isOk()) std::abort();
        return made;
    }();
    return path;
}

const vessa::RateTableContents& sampleContents()
{
    static const vessa::RateTableContents contents = [] {
        auto read = vessa::readRateTable(sampleTable(), readOnly());
        // 40000 is the product of the four table dimensions. Changing the countries, zones or
        // weights means changing it here and in the records counter of BM_ReadRateTable.
        if (!read.ok() || read.value().records.size() != 40000) std::abort();
        return std::move(read).value();
    }();
    return contents;
}

// The country and unit must be among those the table is filled with, or the card would not have
// its full set of rates.
const vessa::RateChoice kChoice{"USA", true, "LUN_", "SGL"};

void BM_ReadRateTable(benchmark::State& state)
{
    // The library may call this function several times while it settles the iteration count; the
    // table is still built only once.
    const std::string& path = sampleTable();
    for (auto _ : state) {
        auto read = vessa::readRateTable(path, readOnly());
        if (!read.ok()) std::abort();
        benchmark::DoNotOptimize(read.value().records.data());
    }
    state.counters["records"] = 40000;
}

void BM_RateChoices(benchmark::State& state)
{
    const vessa::RateTableContents& contents = sampleContents();
    for (auto _ : state) {
        const vessa::RateChoices choices(contents);
        benchmark::DoNotOptimize(choices.countries().size());
    }
}

void BM_MakeRateCard(benchmark::State& state)
{
    const vessa::RateTableContents& contents = sampleContents();
    for (auto _ : state) {
        const vessa::RateCard card = vessa::makeRateCard(contents, kChoice);
        // A full card has one rate per zone and weight, 50 x 100 = 5000.
        if (card.rates.size() != size_t(kZones) * kWeights) std::abort();
        benchmark::DoNotOptimize(card.rates.data());
    }
}

// The export's text of one card of 100 weights by 50 zones.
void BM_RateCardCsv(benchmark::State& state)
{
    // The card is laid out before the loop, so only the making of its text is timed.
    const vessa::RateCard card = vessa::makeRateCard(sampleContents(), kChoice);
    for (auto _ : state) benchmark::DoNotOptimize(vessa::rateCardText(card, ',').size());
}

// What opening a table costs before the window draws: read, choices, first card.
void BM_OpenToFirstCard(benchmark::State& state)
{
    const std::string& path = sampleTable();
    for (auto _ : state) {
        // The file is read again in each iteration, unlike in the benchmarks above that use the
        // shared contents, so this figure includes the read.
        auto read = vessa::readRateTable(path, readOnly());
        if (!read.ok()) std::abort();
        const vessa::RateChoices choices(read.value());
        const vessa::RateCard card = vessa::makeRateCard(read.value(), kChoice);
        benchmark::DoNotOptimize(card.rates.data());
    }
}

// The key-space folder's table, built once per process as the builder builds it.
const std::string& largeTable()
{
    static const std::string path = [] {
        using namespace vessa::bench;
        const RateFolder& folder = keySpaceFolder();
        xbase::CODE4* code = xbase::code4init();
        xbase::code4syncMode(code, tables::SyncMode::None);
        QuietFrontEnd frontEnd;
        {
            vessa::RateBuilder builder(frontEnd, code, folder.appPath);
            if (!runFolder(builder, frontEnd, folder)) std::abort();
        }
        xbase::CloseData(code);
        return vessa::rateTablePath(folder.path);
    }();
    return path;
}

// The first card a window offers: the first of each list.
vessa::RateChoice firstChoice(const vessa::RateChoices& choices)
{
    vessa::RateChoice choice;
    choice.country = choices.countries().front();
    choice.pounds = choices.units(choice.country).front();
    choice.servicePrefix = choices.services(choice.country, choice.pounds).front();
    choice.kind = choices.kinds(choice.country, choice.pounds, choice.servicePrefix).front();
    return choice;
}

// As the viewer opened a table before its index: every record read whole.
void BM_LargeOpenWhole(benchmark::State& state)
{
    const std::string& path = largeTable();
    for (auto _ : state) {
        auto read = vessa::readRateTable(path, readOnly());
        if (!read.ok()) std::abort();
        const vessa::RateChoices choices(read.value());
        const vessa::RateCard card = vessa::makeRateCard(read.value(), firstChoice(choices));
        if (card.rates.empty()) std::abort();
        state.counters["records"] = double(read.value().records.size());
    }
}

// As the viewer opens a table now: the index, read by range(0) threads, its
// choices, the first card read back.
void BM_LargeOpenToFirstCard(benchmark::State& state)
{
    const std::string& path = largeTable();
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        auto index = vessa::indexRateTable(path, readOnly(), {}, threads);
        if (!index.ok()) std::abort();
        const vessa::RateChoices choices(index.value());
        auto card = vessa::readRateCard(path, readOnly(), index.value(), firstChoice(choices));
        if (!card.ok() || card.value().rates.empty()) std::abort();
        state.counters["records"] = double(index.value().records);
        state.counters["index_mib"] = double(index.value().bytes()) / double(1 << 20);
        state.counters["card_cells"] = double(card.value().rates.size());
    }
}

// Another card picked once the table is open.
void BM_LargeReadCard(benchmark::State& state)
{
    const std::string& path = largeTable();
    auto index = vessa::indexRateTable(path, readOnly());
    if (!index.ok()) std::abort();
    const vessa::RateChoice choice = firstChoice(vessa::RateChoices(index.value()));
    for (auto _ : state) {
        auto card = vessa::readRateCard(path, readOnly(), index.value(), choice);
        if (!card.ok() || card.value().rates.empty()) std::abort();
        benchmark::DoNotOptimize(card.value().rates.data());
    }
}

}  // namespace

BENCHMARK(BM_ReadRateTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RateChoices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeRateCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RateCardCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenToFirstCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeOpenWhole)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LargeOpenToFirstCard)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(BM_LargeReadCard)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
