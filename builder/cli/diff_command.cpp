// SPDX-License-Identifier: MIT
#include "diff_command.h"

#include <CLI/CLI.hpp>

#include "command.h"
#include "diff_report.h"
#include "exit_codes.h"
#include "missing_path.h"
#include "open_options.h"
#include "readback/rate_table_comparison.h"
#include "table_path.h"

namespace vessa::cli {

// Works in stages, each of which returns at once on failure: find both files, open both tables,
// compare, report. Nothing goes to `out` before the last stage, so a table that cannot be opened
// leaves it empty.
int runDiff(const DiffOptions& options, std::ostream& out, std::ostream& err)
{
    const std::string oldPath = tablePathFor(options.oldTable);
    const std::string newPath = tablePathFor(options.newTable);
    // The `||` stops at the first path found missing, so when neither table exists only the old
    // one is checked.
    if (saidMissing("vessa diff", oldPath, err) || saidMissing("vessa diff", newPath, err))
        return kExitUsage;
    auto oldTable = KeyedRateTable::open(oldPath, readerOptions(err));
    if (!oldTable.ok()) {
        err << "vessa diff: " << oldTable.status().message() << '\n';
        return kExitRunFailed;
    }
    auto newTable = KeyedRateTable::open(newPath, readerOptions(err));
    if (!newTable.ok()) {
        err << "vessa diff: " << newTable.status().message() << '\n';
        return kExitRunFailed;
    }
    // Both tables are moved into the comparison; `oldTable` and `newTable` must not be used for
    // reading after this.
    auto diff =
        RateTableComparison::compare(std::move(oldTable).value(), std::move(newTable).value());
    if (!diff.ok()) {
        err << "vessa diff: " << diff.status().message() << '\n';
        return kExitRunFailed;
    }
    // The braces fill DiffReport by position: swapping the two paths would still compile and name
    // the wrong table in the notes on repeated keys.
    const tables::Status written =
        writeDiffReport(*diff.value(), {oldPath, newPath, options.csv}, out, err);
    // Part of the report may already be on `out` here; only the exit code and this message tell
    // that it was cut short.
    if (!written.isOk()) {
        err << "vessa diff: " << written.message() << '\n';
        return kExitRunFailed;
    }
    return diff.value()->sameRates() ? kExitOk : kExitRejected;
}

namespace {

class DiffCommand final : public Command {
public:
    CLI::App* declare(CLI::App& app) override
    {
        CLI::App* command = app.add_subcommand(
            "diff",
            "Compare two rate tables on KEY: the records only one holds, every rate that "
            "changed, and a summary by service and rate kind; exit 0 when they hold the "
            "same rates, 1 when they differ");
        command->add_option("OLD", m_options.oldTable, "The old table (.dbf)")->required();
        command->add_option("NEW", m_options.newTable, "The new table (.dbf)")->required();
        command->add_flag("--csv", m_options.csv,
                          "One CSV line a change (change,key,column,old,new) after a header");
        return command;
    }
    bool writesData() const override { return m_options.csv; }
    int run(const CommandStreams& streams) override
    {
        return runDiff(m_options, streams.out, streams.err);
    }

private:
    // CLI11 keeps references to these members from declare() on and fills them while parsing, so
    // the command object must outlive the parse.
    DiffOptions m_options;
};

}  // namespace

std::unique_ptr<Command> makeDiffCommand()
{
    return std::make_unique<DiffCommand>();
}

}  // namespace vessa::cli
