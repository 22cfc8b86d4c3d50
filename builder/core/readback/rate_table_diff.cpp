// SPDX-License-Identifier: MIT
#include "readback/rate_table_diff.h"

#include <cmath>
#include <map>
#include <set>
#include <string_view>

namespace vessa {

namespace {

// Compares two rate tables held in memory. Columns are paired by name, each table is reduced to
// the first record of each key, and the two sorted maps are walked side by side. A missing record,
// a missing column and a blank field all read as none, so one test for inequality serves them all.
// pairColumns() has to come first, because compareRates() counts into the tallies by the index of
// the pair.
size_t indexOfColumn(const std::vector<RateColumn>& columns, const std::string& name)
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name) return i;
    return kNoColumn;
}

std::optional<double> rateAt(const RecordRates* rates, size_t column)
{
    if (rates == nullptr || column == kNoColumn || column >= rates->size()) return {};
    return (*rates)[column];
}

using RecordsByKey = std::map<std::string_view, const RateRecord*>;

// Each key's first record, in key order; keys held by more than one record go
// to `repeated`, once each.
RecordsByKey recordsByKey(const RateTableContents& table, std::vector<std::string>& repeated)
{
    // emplace() leaves an entry that is already there, so the first record stays and later ones
    // only mark their key: K, L, K, K keeps the first K and repeats K once. The keys are views
    // into `table`, which must outlive the map.
    RecordsByKey records;
    std::set<std::string_view> again;
    for (const RateRecord& record : table.records)
        if (!records.emplace(record.key, &record).second) again.insert(record.key);
    repeated.assign(again.begin(), again.end());
    return records;
}

void keepLargest(std::optional<double>& largest, double percent)
{
    // Weighed by size but kept with its sign: after 10, -25 takes its place, and a later 25 does
    // not, as a tie keeps the earlier one.
    if (!largest || std::fabs(percent) > std::fabs(*largest)) largest = percent;
}

}  // namespace

// Meant for two rates that differ: equal rates would come out as Fell, and two nones as Appeared.
RateChange::Kind RateChange::kind() const
{
    if (!oldRate) return Kind::Appeared;
    if (!newRate) return Kind::Vanished;
    return *newRate > *oldRate ? Kind::Rose : Kind::Fell;
}

void ColumnTally::count(const RateChange& change)
{
    // Appeared and Vanished return at once, since one of their rates is none and the percent below
    // reads both. Dividing by the size of the old rate lets the sign follow the direction: 10 to
    // 7.5 gives -25.
    switch (change.kind()) {
        case RateChange::Kind::Appeared:
            ++appeared;
            return;
        case RateChange::Kind::Vanished:
            ++vanished;
            return;
        case RateChange::Kind::Rose:
            ++rose;
            break;
        case RateChange::Kind::Fell:
            ++fell;
            break;
    }
    // A rate that was 0 grew by no percent one can say.
    if (*change.oldRate != 0)
        keepLargest(largestPercent,
                    (*change.newRate - *change.oldRate) / std::fabs(*change.oldRate) * 100);
}

void ColumnTally::add(const ColumnTally& other)
{
    rose += other.rose;
    fell += other.fell;
    appeared += other.appeared;
    vanished += other.vanished;
    // Percents do not add up, so the total keeps the larger of the two.
    if (other.largestPercent) keepLargest(largestPercent, *other.largestPercent);
}

// Old columns LUN_SGL, KOV_SGL and new columns DUVA_PAK, LUN_SGL give the index pairs 0 and 1, 1
// and none, none and 0. The pairs point into both column lists, which must stay alive and
// unchanged while the pairs are used.
std::vector<ColumnPair> pairColumns(const std::vector<RateColumn>& oldColumns,
                                    const std::vector<RateColumn>& newColumns, RateTableDiff& diff)
{
    std::vector<ColumnPair> columns;
    for (size_t i = 0; i < oldColumns.size(); ++i) {
        const size_t inNew = indexOfColumn(newColumns, oldColumns[i].name);
        if (inNew == kNoColumn) diff.columnsOnlyInOld.push_back(oldColumns[i].name);
        columns.push_back({&oldColumns[i], i, inNew});
    }
    for (size_t i = 0; i < newColumns.size(); ++i) {
        if (indexOfColumn(oldColumns, newColumns[i].name) != kNoColumn) continue;
        diff.columnsOnlyInNew.push_back(newColumns[i].name);
        columns.push_back({&newColumns[i], kNoColumn, i});
    }
    // One tally for each pair in the same order. `diff` must come in without tallies, or the
    // indexes would no longer match.
    for (const ColumnPair& column : columns) {
        ColumnTally& tally = diff.tallies.emplace_back();
        tally.column = column.column->name;
        tally.servicePrefix = column.column->servicePrefix;
        tally.kind = column.column->kind;
    }
    return columns;
}

// With one side null this is true only if the other has a rate in some column; a record of blanks
// does not differ from no record.
bool ratesDiffer(const RecordRates* oldRates, const RecordRates* newRates,
                 const std::vector<ColumnPair>& columns)
{
    for (const ColumnPair& column : columns)
        if (rateAt(oldRates, column.oldIndex) != rateAt(newRates, column.newIndex)) return true;
    return false;
}

void compareRates(std::string_view key, const RecordRates* oldRates, const RecordRates* newRates,
                  const std::vector<ColumnPair>& columns, std::vector<ColumnTally>& tallies,
                  const std::function<void(RateChange&&)>& changed)
{
    for (size_t c = 0; c < columns.size(); ++c) {
        const std::optional<double> oldRate = rateAt(oldRates, columns[c].oldIndex);
        const std::optional<double> newRate = rateAt(newRates, columns[c].newIndex);
        // An exact comparison, in which two nones are equal.
        if (oldRate == newRate) continue;
        RateChange change{std::string(key), columns[c].column->name, oldRate, newRate};
        tallies[c].count(change);
        // A record only one table holds is listed once, not rate by rate.
        if (oldRates != nullptr && newRates != nullptr) changed(std::move(change));
    }
}

RateTableDiff diffRateTables(const RateTableContents& oldTable, const RateTableContents& newTable)
{
    RateTableDiff diff;
    const std::vector<ColumnPair> columns = pairColumns(oldTable.columns, newTable.columns, diff);
    const RecordsByKey oldRecords = recordsByKey(oldTable, diff.keysRepeatedInOld);
    const RecordsByKey newRecords = recordsByKey(newTable, diff.keysRepeatedInNew);

    // Both maps in key order, walked side by side.
    auto oldAt = oldRecords.begin();
    auto newAt = newRecords.begin();
    while (oldAt != oldRecords.end() || newAt != newRecords.end()) {
        // Equal keys set both flags, otherwise only the smaller key's side is taken, so each turn
        // moves at least one side on. The end checks come first, so that an end iterator is never
        // read.
        const bool takeOld = newAt == newRecords.end() ||
                             (oldAt != oldRecords.end() && oldAt->first <= newAt->first);
        const bool takeNew = oldAt == oldRecords.end() ||
                             (newAt != newRecords.end() && newAt->first <= oldAt->first);
        const std::string_view key = takeOld ? oldAt->first : newAt->first;
        if (!takeNew) diff.keysOnlyInOld.emplace_back(key);
        if (!takeOld) diff.keysOnlyInNew.emplace_back(key);
        compareRates(key, takeOld ? &oldAt->second->rates : nullptr,
                     takeNew ? &newAt->second->rates : nullptr, columns, diff.tallies,
                     [&diff](RateChange&& change) { diff.changes.push_back(std::move(change)); });
        if (takeOld) ++oldAt;
        if (takeNew) ++newAt;
    }
    return diff;
}

}  // namespace vessa
