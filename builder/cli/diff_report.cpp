// SPDX-License-Identifier: MIT
#include "diff_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iomanip>
#include <vector>

#include "common/number_text.h"
#include "layout/rate_columns.h"
#include "table_values.h"

namespace vessa::cli {

namespace {

// These words are the first field of a CSV line, so changing one changes the format scripts read.
// Vanished leaves the switch to reach the last return, which gives the function a result on every
// path; with no default, a compiler can still warn about a kind that is not handled.
const char* changeName(RateChange::Kind kind)
{
    switch (kind) {
        case RateChange::Kind::Rose:
            return "rose";
        case RateChange::Kind::Fell:
            return "fell";
        case RateChange::Kind::Appeared:
            return "appeared";
        case RateChange::Kind::Vanished:
            break;
    }
    return "vanished";
}

std::string quotedKey(std::string_view key)
{
    std::string quoted;
    quoted.reserve(key.size() + 2);
    quoted += '"';
    quoted += key;
    quoted += '"';
    return quoted;
}

// The sign is shown for rises too: 20 to 15 gives "-25.0%", 10.5 to 11 gives "+4.8%". A column
// whose rates only appeared or vanished has no percentage and gets "-".
std::string percentText(const std::optional<double>& percent)
{
    if (!percent) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f%%", *percent);
    return text;
}

// One line of the changes table: service, kind, rose, fell, appeared, vanished, largest.
using TallyLine = std::array<std::string, 7>;

// The order here must match the headings in writeTallies(), since cells are paired with headings
// by position alone.
TallyLine tallyLine(const std::string& service, const std::string& kind, const ColumnTally& tally)
{
    return {service,
            kind,
            std::to_string(tally.rose),
            std::to_string(tally.fell),
            std::to_string(tally.appeared),
            std::to_string(tally.vanished),
            percentText(tally.largestPercent)};
}

// Service and kind stand left, the rest right. A column keeps its usual width
// and grows to hold its widest value with a space to spare, so that large
// counts never run into their neighbours.
void writeTallyLines(const std::vector<TallyLine>& lines, std::ostream& out)
{
    constexpr size_t kLeftColumns = 2;
    // "VANISHED" needs 8 + 1 = 9 and fits its usual 10, but a count of 1234567 under ROSE needs 7
    // + 1 = 8 and widens that column from 6 to 8. All lines are measured before the first is
    // written, because the last one may be the widest.
    std::array<size_t, 7> widths{9, 5, 6, 6, 10, 10, 10};
    for (const TallyLine& line : lines)
        for (size_t column = 0; column < widths.size(); ++column)
            widths[column] = std::max(widths[column], line[column].size() + 1);
    for (const TallyLine& line : lines) {
        // setw() holds for one output only, while left and right stay in force on the stream, so
        // both are set again for each cell.
        for (size_t column = 0; column < widths.size(); ++column)
            out << (column < kLeftColumns ? std::left : std::right)
                << std::setw(static_cast<int>(widths[column])) << line[column];
        out << '\n';
    }
}

// The changes by service and rate kind, the columns without any left out.
void writeTallies(const std::vector<ColumnTally>& tallies, std::ostream& out)
{
    // The headings go in as an ordinary line, so they are measured and aligned with the numbers
    // below them.
    std::vector<TallyLine> lines{
        {"SERVICE", "KIND", "ROSE", "FELL", "APPEARED", "VANISHED", "LARGEST"}};
    ColumnTally total;
    for (const ColumnTally& tally : tallies) {
        // Leaving these out of the total loses nothing, as they have no change to add.
        if (tally.unchanged()) continue;
        // The bare columns belong to no service.
        const std::string service = serviceName(tally.servicePrefix);
        lines.push_back(tallyLine(service.empty() ? "-" : service, tally.kind, tally));
        total.add(tally);
    }
    lines.push_back(tallyLine("total", "", total));
    writeTallyLines(lines, out);
}

using Keys = RateDiffListing::Keys;

// The column lines come before the check for equal rates, so a column without rates that only one
// table has is still mentioned when the tables otherwise agree. After that each listing that fails
// returns its status at once, and the lines already written stay on `out`.
tables::Status writeText(RateDiffListing& diff, std::ostream& out)
{
    for (const std::string& column : diff.columnsOnlyInOld())
        out << "column " << column << " only in OLD\n";
    for (const std::string& column : diff.columnsOnlyInNew())
        out << "column " << column << " only in NEW\n";
    if (diff.sameRates()) {
        out << "The tables hold the same rates.\n";
        return tables::Status::ok();
    }
    TABLES_RETURN_IF_ERROR(diff.forEachKey(Keys::OnlyInOld, [&out](std::string_view key) {
        out << "only in OLD: " << quotedKey(key) << '\n';
    }));
    TABLES_RETURN_IF_ERROR(diff.forEachKey(Keys::OnlyInNew, [&out](std::string_view key) {
        out << "only in NEW: " << quotedKey(key) << '\n';
    }));
    TABLES_RETURN_IF_ERROR(diff.forEachChange([&out](const RateChange& change) {
        out << quotedKey(change.key) << ' ' << change.column << ' ' << rateText(change.oldRate)
            << " -> " << rateText(change.newRate) << '\n';
    }));
    out << '\n';
    writeTallies(diff.tallies(), out);
    return tables::Status::ok();
}

// Unlike the readable form, this has no shortcut for equal rates, so the header is written for any
// pair of tables, and columns only one table has are not listed.
tables::Status writeCsv(RateDiffListing& diff, std::ostream& out)
{
    // No rate becomes an empty field rather than "(none)": a vanished 4 ends its line in "4,".
    const auto csvRate = [](const std::optional<double>& rate) {
        return rate ? shortestNumberText(*rate) : std::string();
    };
    out << "change,key,column,old,new\n";
    TABLES_RETURN_IF_ERROR(diff.forEachKey(Keys::OnlyInOld, [&out](std::string_view key) {
        // The first comma ends the key and the other two separate the empty column, old and new
        // fields, so the line has five fields like the header.
        out << "only-in-old," << csvField(std::string(key)) << ",,,\n";
    }));
    TABLES_RETURN_IF_ERROR(diff.forEachKey(Keys::OnlyInNew, [&out](std::string_view key) {
        out << "only-in-new," << csvField(std::string(key)) << ",,,\n";
    }));
    return diff.forEachChange([&](const RateChange& change) {
        out << changeName(change.kind()) << ',' << csvField(change.key) << ','
            << csvField(change.column) << ',' << csvRate(change.oldRate) << ','
            << csvRate(change.newRate) << '\n';
    });
}

// Writes to `err` alone, so that these notes never mix with the CSV lines on `out`.
tables::Status writeRepeatedKeys(RateDiffListing& diff, Keys list, const std::string& tableName,
                                 std::ostream& err)
{
    return diff.forEachKey(list, [&](std::string_view key) {
        err << "vessa: " << tableName << ": the key " << quotedKey(key)
            << " is held by more than one record; the first one is compared\n";
    });
}

}  // namespace

std::string rateText(const std::optional<double>& rate)
{
    return rate ? shortestNumberText(*rate) : "(none)";
}

tables::Status writeDiffReport(RateDiffListing& diff, const DiffReport& report, std::ostream& out,
                               std::ostream& err)
{
    // The repeated keys are named before the report starts, so a failure in either list leaves
    // `out` untouched.
    TABLES_RETURN_IF_ERROR(writeRepeatedKeys(diff, Keys::RepeatedInOld, report.oldName, err));
    TABLES_RETURN_IF_ERROR(writeRepeatedKeys(diff, Keys::RepeatedInNew, report.newName, err));
    return report.csv ? writeCsv(diff, out) : writeText(diff, out);
}

}  // namespace vessa::cli
