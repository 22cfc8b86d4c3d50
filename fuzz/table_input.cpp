// SPDX-License-Identifier: MIT
#include "fuzz/table_input.h"

#include <string>
#include <string_view>
#include <vector>

#include "cdx/compound_index.h"
#include "fuzz/fuzz_check.h"
#include "table/table_internals.h"
#include "tables/index_verifier.h"
#include "tables/table.h"
#include "testing/folder_snapshot.h"
#include "testing/temp_folder.h"

namespace vessa::fuzz {

using testing::FolderSnapshot;
using testing::snapshotFolder;

namespace {

constexpr size_t kPrefix = 5;       // choices and the .dbf length
constexpr uint8_t kWithCdx = 1;     // write a .cdx even when its bytes are empty
constexpr uint8_t kSmallCache = 2;  // two pages per file: the writer spills
constexpr size_t kKeysSought = 8;   // per tag

// Reads everything the current record offers.
void readRecord(tables::Table& table)
{
    (void)table.record();
    (void)table.isDeleted();
    for (const tables::FieldInfo& field : table.layout().fields()) {
        (void)table.text(field.name);
        (void)table.number(field.name);
        (void)table.logical(field.name);
    }
}

// Walks from the top in the chosen order to the end, reading every record and
// keeping a few keys of `tag`. A walk visits a record or an index entry at
// most once, so it cannot take more steps than the files have bytes.
void walk(tables::Table& table, tables::IndexTag* tag, size_t stepLimit,
          std::vector<std::string>& keys)
{
    size_t steps = 0;
    std::string key;
    for (tables::Result<bool> at = table.top(); at.ok() && at.value(); at = table.skip(1)) {
        fuzzCheck(++steps <= stepLimit, "a walk ends");
        readRecord(table);
        const std::string_view record = table.record();
        if (tag != nullptr && keys.size() < kKeysSought &&
            record.size() == table.layout().recordLength()) {
            tag->makeKey(reinterpret_cast<const uint8_t*>(record.data()), key);
            keys.push_back(key);
        }
    }
    // A few steps back from a record in the middle.
    if (table.top().ok() && table.skip(2).ok()) {
        (void)table.skip(-1);
        readRecord(table);
    }
}

void walkEverything(tables::Table& table, size_t stepLimit)
{
    std::vector<std::string> keys;
    if (table.selectTag("").isOk()) walk(table, nullptr, stepLimit, keys);
    tables::CompoundIndex* index = tables::TableInternals::index(table);
    if (index == nullptr) return;
    for (size_t i = 0; i < index->tagCount(); ++i) {
        const std::string name = index->tag(i).name();
        if (!table.selectTag(name).isOk()) continue;
        keys.clear();
        walk(table, tables::TableInternals::selectedTag(table), stepLimit, keys);
        for (const std::string& key : keys) {
            if (table.seek(key).ok()) readRecord(table);
        }
    }
}

// Appends a record and changes the first one, with values taken from the input.
void changeRecords(tables::Table& table, std::string_view bytes)
{
    if (!table.appendBlank().isOk()) return;
    for (int round = 0; round < 2; ++round) {
        size_t at = 0;
        for (const tables::FieldInfo& field : table.layout().fields()) {
            const std::string_view value = bytes.substr(at % (bytes.size() + 1), field.width);
            at += field.width;
            switch (field.type) {
                case 'N':
                case 'F':
                    (void)table.setNumber(field.name, static_cast<double>(at) * 1.25 - 7);
                    break;
                case 'L':
                    (void)table.setLogical(field.name, at % 2 == 0);
                    break;
                case 'D':
                    (void)table.setDate(field.name, 1990 + static_cast<int>(at % 40), 2, 29);
                    break;
                default:
                    (void)table.setText(field.name, value);
                    break;
            }
        }
        if (round == 0 && !table.go(1).ok()) return;
    }
    (void)table.setDeleted(true);
    (void)table.commit();
}

// The table file, and its index when there is one, as a build verifies them
// before it writes: true when both are sound.
bool checkBeforeWriting(const std::string& dbfPath, const tables::TableOptions& opening)
{
    tables::VerifyOptions verify;
    verify.checkTableFile = true;
    const auto report = tables::verifyTableIndex(dbfPath, verify, opening);
    return report.ok() && report.value().ok();
}

}  // namespace

void fuzzTable(const uint8_t* data, size_t size)
{
    if (size < kPrefix) return;
    const uint8_t choices = data[0];
    const uint32_t statedLength =
        static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8 |
        static_cast<uint32_t>(data[3]) << 16 | static_cast<uint32_t>(data[4]) << 24;
    const std::string_view rest(reinterpret_cast<const char*>(data) + kPrefix, size - kPrefix);
    const size_t dbfLength = statedLength % (rest.size() + 1);
    const std::string dbf(rest.substr(0, dbfLength));
    const std::string cdx(rest.substr(dbfLength));
    const size_t stepLimit = size + 16;

    testing::TempFolder folder;
    const std::string dbfPath = folder.write("t.dbf", dbf);
    if (!cdx.empty() || (choices & kWithCdx) != 0) folder.write("t.cdx", cdx);

    const FolderSnapshot before = snapshotFolder(folder.path());
    {
        tables::TableOptions options;
        options.readOnly = true;
        auto opened = tables::Table::open(dbfPath, options);
        if (opened.ok()) {
            walkEverything(*opened.value(), stepLimit);
            (void)opened.value()->close();
        }
    }
    fuzzCheck(snapshotFolder(folder.path()) == before, "a reader leaves every file as it was");

    tables::TableOptions options;
    options.syncMode = tables::SyncMode::None;
    if ((choices & kSmallCache) != 0) options.cachePages = 2;
    // The check a build makes before it writes, with the index there or not.
    const bool sound = checkBeforeWriting(dbfPath, options);
    fuzzCheck(snapshotFolder(folder.path()) == before,
              "the check before a write leaves every file as it was, sound or not");
    auto opened = tables::Table::open(dbfPath, options);
    if (!opened.ok()) return;
    tables::Table& table = *opened.value();
    walkEverything(table, stepLimit);
    changeRecords(table, rest);
    walkEverything(table, stepLimit + 64);
    const bool closed = table.close().isOk();
    if (sound && closed) {
        tables::TableOptions reading;
        reading.readOnly = true;
        fuzzCheck(checkBeforeWriting(dbfPath, reading),
                  "a table that passed the check before a write passes it after the write");
    }
}

}  // namespace vessa::fuzz
