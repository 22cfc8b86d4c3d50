// SPDX-License-Identifier: MIT
#include "diff_command.h"

#include "diff_report.h"
#include "exit_codes.h"
#include "missing_path.h"
#include "open_options.h"
#include "readback/rate_table_diff.h"
#include "table_path.h"

namespace vessa::cli {

int runDiff(const DiffOptions& options, std::ostream& out, std::ostream& err)
{
    const std::string oldPath = tablePathFor(options.oldTable);
    const std::string newPath = tablePathFor(options.newTable);
    if (saidMissing("vessa diff", oldPath, err) || saidMissing("vessa diff", newPath, err))
        return kExitUsage;
    auto oldTable = readRateTable(oldPath, readerOptions(err));
    if (!oldTable.ok()) {
        err << "vessa diff: " << oldTable.status().message() << '\n';
        return kExitRunFailed;
    }
    auto newTable = readRateTable(newPath, readerOptions(err));
    if (!newTable.ok()) {
        err << "vessa diff: " << newTable.status().message() << '\n';
        return kExitRunFailed;
    }
    const RateTableDiff diff = diffRateTables(oldTable.value(), newTable.value());
    writeDiffReport(diff, {oldPath, newPath, options.csv}, out, err);
    return diff.sameRates() ? kExitOk : kExitRejected;
}

}  // namespace vessa::cli
