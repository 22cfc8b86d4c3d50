// SPDX-License-Identifier: MIT
#include "cli/diff_report.h"

#include <cstdio>
#include <iomanip>

#include "cli/table_values.h"
#include "core/number_text.h"
#include "core/rate_columns.h"

namespace vessa::cli {

namespace {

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

std::string quotedKey(const std::string& key)
{
    return '"' + key + '"';
}

std::string percentText(const std::optional<double>& percent)
{
    if (!percent) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f%%", *percent);
    return text;
}

void writeTallyLine(const std::string& service, const std::string& kind, const ColumnTally& tally,
                    std::ostream& out)
{
    out << std::left << std::setw(9) << service << std::setw(5) << kind << std::right
        << std::setw(6) << tally.rose << std::setw(6) << tally.fell << std::setw(10)
        << tally.appeared << std::setw(10) << tally.vanished << std::setw(10)
        << percentText(tally.largestPercent) << '\n';
}

// The changes by service and rate kind, the columns without any left out.
void writeTallies(const RateTableDiff& diff, std::ostream& out)
{
    out << "SERVICE  KIND   ROSE  FELL  APPEARED  VANISHED   LARGEST\n";
    ColumnTally total;
    for (const ColumnTally& tally : diff.tallies) {
        if (tally.unchanged()) continue;
        // The bare columns belong to no service.
        const std::string service = serviceName(tally.servicePrefix);
        writeTallyLine(service.empty() ? "-" : service, tally.kind, tally, out);
        total.add(tally);
    }
    writeTallyLine("total", "", total, out);
}

void writeText(const RateTableDiff& diff, std::ostream& out)
{
    for (const std::string& column : diff.columnsOnlyInOld)
        out << "column " << column << " only in OLD\n";
    for (const std::string& column : diff.columnsOnlyInNew)
        out << "column " << column << " only in NEW\n";
    if (diff.sameRates()) {
        out << "The tables hold the same rates.\n";
        return;
    }
    for (const std::string& key : diff.keysOnlyInOld)
        out << "only in OLD: " << quotedKey(key) << '\n';
    for (const std::string& key : diff.keysOnlyInNew)
        out << "only in NEW: " << quotedKey(key) << '\n';
    for (const RateChange& change : diff.changes)
        out << quotedKey(change.key) << ' ' << change.column << ' ' << rateText(change.oldRate)
            << " -> " << rateText(change.newRate) << '\n';
    out << '\n';
    writeTallies(diff, out);
}

void writeCsv(const RateTableDiff& diff, std::ostream& out)
{
    const auto csvRate = [](const std::optional<double>& rate) {
        return rate ? shortestNumberText(*rate) : std::string();
    };
    out << "change,key,column,old,new\n";
    for (const std::string& key : diff.keysOnlyInOld)
        out << "only-in-old," << csvField(key) << ",,,\n";
    for (const std::string& key : diff.keysOnlyInNew)
        out << "only-in-new," << csvField(key) << ",,,\n";
    for (const RateChange& change : diff.changes)
        out << changeName(change.kind()) << ',' << csvField(change.key) << ','
            << csvField(change.column) << ',' << csvRate(change.oldRate) << ','
            << csvRate(change.newRate) << '\n';
}

void writeRepeatedKeys(const std::vector<std::string>& keys, const std::string& tableName,
                       std::ostream& err)
{
    for (const std::string& key : keys)
        err << "vessa: " << tableName << ": the key " << quotedKey(key)
            << " is held by more than one record; the first one is compared\n";
}

}  // namespace

std::string rateText(const std::optional<double>& rate)
{
    return rate ? shortestNumberText(*rate) : "(none)";
}

void writeDiffReport(const RateTableDiff& diff, const DiffReport& report, std::ostream& out,
                     std::ostream& err)
{
    writeRepeatedKeys(diff.keysRepeatedInOld, report.oldName, err);
    writeRepeatedKeys(diff.keysRepeatedInNew, report.newName, err);
    if (report.csv)
        writeCsv(diff, out);
    else
        writeText(diff, out);
}

}  // namespace vessa::cli
