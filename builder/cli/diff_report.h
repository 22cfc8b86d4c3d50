// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "readback/rate_diff_listing.h"
#include "tables/status.h"

namespace vessa::cli {

// How `vessa diff` and `vessa build --dry-run` show how two rate tables differ.
//
// The readable form: the columns only one table has, the records only one
// holds, then a line a changed rate (`"KEY" COLUMN old -> new`, `(none)` for
// no rate), then a table of the changes by service and rate kind with a total.
// Tables that hold the same rates get one line saying so instead.
//
// The CSV form: a header line, then a line a change: change (only-in-old,
// only-in-new, rose, fell, appeared, vanished), key, column, old, new.
//
// Keys held by more than one record are named on `err`, with the table's name.
// Fails with the reason when a table cannot be read again for its part of
// the report, which is then cut short.
struct DiffReport {
    std::string oldName;  // the tables as the user knows them
    std::string newName;
    bool csv = false;
};
tables::Status writeDiffReport(RateDiffListing& diff, const DiffReport& report, std::ostream& out,
                               std::ostream& err);

// A rate as the report shows it: the shortest text that reads back as the
// same number, "(none)" for no rate.
std::string rateText(const std::optional<double>& rate);

}  // namespace vessa::cli
