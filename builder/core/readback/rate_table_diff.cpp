// SPDX-License-Identifier: MIT
#include "readback/rate_table_diff.h"

#include <cmath>
#include <map>
#include <set>
#include <string_view>

namespace vessa {

namespace {

// Compares two rate tables by record key and column name, so neither record order nor column
// position matters. The columns are paired first, then the records of each table are put in key
// order, and one walk over both compares key by key, filling the change list and the tallies. The
// paired columns and the tallies must keep the same length and order, since one index serves both.
// Until the walk ends, the maps and paired columns point into the two tables; the finished diff
// holds its own copies.
constexpr size_t kAbsent = static_cast<size_t>(-1);

// A column of either table and where it lies in each.
struct SharedColumn {
    // Points into the old table's columns when the old table has the column, otherwise into the
    // new table's.
    const RateColumn* column;
    size_t oldIndex;
    size_t newIndex;
};

size_t indexOfColumn(const RateTableContents& table, const std::string& name)
{
    for (size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].name == name) return i;
    return kAbsent;
}

// The columns of both tables, the old table's first; those only one table has
// are noted in `diff`.
std::vector<SharedColumn> columnsOfBoth(const RateTableContents& oldTable,
                                        const RateTableContents& newTable, RateTableDiff& diff)
{
    std::vector<SharedColumn> columns;
    for (size_t i = 0; i < oldTable.columns.size(); ++i) {
        // For a column the new table lacks this is kAbsent, and the column is still paired, so its
        // old rates count as vanished.
        const size_t inNew = indexOfColumn(newTable, oldTable.columns[i].name);
        if (inNew == kAbsent) diff.columnsOnlyInOld.push_back(oldTable.columns[i].name);
        columns.push_back({&oldTable.columns[i], i, inNew});
    }
    for (size_t i = 0; i < newTable.columns.size(); ++i) {
        // A column the old table also has was already paired by the first loop; adding it again
        // would tally it twice.
        if (indexOfColumn(oldTable, newTable.columns[i].name) != kAbsent) continue;
        diff.columnsOnlyInNew.push_back(newTable.columns[i].name);
        columns.push_back({&newTable.columns[i], kAbsent, i});
    }
    return columns;
}

using RecordsByKey = std::map<std::string_view, const RateRecord*>;

// Each key's first record, in key order; keys held by more than one record go
// to `repeated`, once each.
RecordsByKey recordsByKey(const RateTableContents& table, std::vector<std::string>& repeated)
{
    RecordsByKey records;
    std::set<std::string_view> again;
    // emplace leaves the map alone when the key is there, so the first record stays. The set takes
    // a key once even if three records share it, and hands the keys back sorted.
    for (const RateRecord& record : table.records)
        if (!records.emplace(record.key, &record).second) again.insert(record.key);
    repeated.assign(again.begin(), again.end());
    return records;
}

std::optional<double> rateAt(const RateRecord* record, size_t column)
{
    // Three cases read as no rate: no record with this key, a column this table lacks, and a rate
    // list shorter than the columns.
    if (record == nullptr || column == kAbsent || column >= record->rates.size()) return {};
    return record->rates[column];
}

// Compares the rates of one key; either record may be missing.
void compareRecords(std::string_view key, const RateRecord* oldRecord, const RateRecord* newRecord,
                    const std::vector<SharedColumn>& columns, RateTableDiff& diff)
{
    for (size_t c = 0; c < columns.size(); ++c) {
        const std::optional<double> oldRate = rateAt(oldRecord, columns[c].oldIndex);
        const std::optional<double> newRate = rateAt(newRecord, columns[c].newIndex);
        // Two missing rates are equal, and a missing rate differs from 0. Numbers are compared
        // exactly, without a tolerance.
        if (oldRate == newRate) continue;
        RateChange change{std::string(key), columns[c].column->name, oldRate, newRate};
        // Counted before the change may be moved into the list below, which would leave it
        // emptied. Records held by one table only are counted here too.
        diff.tallies[c].count(change);
        // A record only one table holds is listed once, not rate by rate.
        if (oldRecord != nullptr && newRecord != nullptr) diff.changes.push_back(std::move(change));
    }
}

void keepLargest(std::optional<double>& largest, double percent)
{
    // Sizes are compared without sign but the signed value is kept: after 10, a percent of -25
    // takes over. On a tie the earlier one stays.
    if (!largest || std::fabs(percent) > std::fabs(*largest)) largest = percent;
}

}  // namespace

// Expects two rates that differ, as compareRecords ensures by skipping equal ones. The missing
// cases are settled first, so both values exist when they are compared.
RateChange::Kind RateChange::kind() const
{
    if (!oldRate) return Kind::Appeared;
    if (!newRate) return Kind::Vanished;
    return *newRate > *oldRate ? Kind::Rose : Kind::Fell;
}

// An appeared or vanished rate returns early, since a percent needs both rates. For a change from
// 20 to 15 the result is (15 - 20) / 20 * 100 = -25. Dividing by the absolute old rate keeps the
// sign that of the rise or fall even for a negative old rate.
void ColumnTally::count(const RateChange& change)
{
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

// Counts add up, but the percent is the larger of the two by size, not a sum or an average.
void ColumnTally::add(const ColumnTally& other)
{
    rose += other.rose;
    fell += other.fell;
    appeared += other.appeared;
    vanished += other.vanished;
    if (other.largestPercent) keepLargest(largestPercent, *other.largestPercent);
}

RateTableDiff diffRateTables(const RateTableContents& oldTable, const RateTableContents& newTable)
{
    RateTableDiff diff;
    const std::vector<SharedColumn> columns = columnsOfBoth(oldTable, newTable, diff);
    for (const SharedColumn& column : columns) {
        // One tally per paired column, made before any record is compared, so unchanged columns
        // are listed too. The reference holds only until the next emplace_back, which may move the
        // tallies.
        ColumnTally& tally = diff.tallies.emplace_back();
        tally.column = column.column->name;
        tally.servicePrefix = column.column->servicePrefix;
        tally.kind = column.column->kind;
    }
    const RecordsByKey oldRecords = recordsByKey(oldTable, diff.keysRepeatedInOld);
    const RecordsByKey newRecords = recordsByKey(newTable, diff.keysRepeatedInNew);

    // Both maps in key order, walked side by side.
    auto oldAt = oldRecords.begin();
    auto newAt = newRecords.begin();
    while (oldAt != oldRecords.end() || newAt != newRecords.end()) {
        // The smaller key is taken, or both sides when the keys are equal. With old key "USA96T 2
        // 3" against new key "USA96T 3  1" only the old side is taken, and the new one waits. Once
        // one side is used up, the other is taken to its end. At least one side advances each
        // round, so the loop ends.
        const bool takeOld = newAt == newRecords.end() ||
                             (oldAt != oldRecords.end() && oldAt->first <= newAt->first);
        const bool takeNew = oldAt == oldRecords.end() ||
                             (newAt != newRecords.end() && newAt->first <= oldAt->first);
        const std::string_view key = takeOld ? oldAt->first : newAt->first;
        if (!takeNew) diff.keysOnlyInOld.emplace_back(key);
        if (!takeOld) diff.keysOnlyInNew.emplace_back(key);
        compareRecords(key, takeOld ? oldAt->second : nullptr, takeNew ? newAt->second : nullptr,
                       columns, diff);
        if (takeOld) ++oldAt;
        if (takeNew) ++newAt;
    }
    return diff;
}

}  // namespace vessa
