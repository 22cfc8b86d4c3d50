// SPDX-License-Identifier: MIT
#include "dry_run_command.h"

#include <memory>
#include <optional>
#include <sstream>

#include "common/file_checks.h"
#include "common/messages.h"
#include "diff_report.h"
#include "exit_codes.h"
#include "layout/rate_table_layout.h"
#include "missing_path.h"
#include "open_options.h"
#include "rates/rate_file_name.h"
#include "rates/rate_file_search.h"
#include "readback/rate_table_comparison.h"
#include "scratch_folder.h"
#include "tables/file_copy.h"
#include "tables/table.h"

namespace vessa::cli {

namespace {

constexpr const char* kCommand = "vessa build --dry-run: ";

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// How the dry run reads a table: as a reader, and a table whose last change
// was interrupted as the build will find it once it has rolled that back.
tables::TableOptions predictingOptions(std::ostream& err)
{
    tables::TableOptions options = readerOptions(err);
    options.asRolledBack = true;
    return options;
}

// Copies the folder's table, index and the journal of an interrupted change
// while holding the table as a reader, so that no writer changes any of them
// between the copies; the build in the copy then rolls that change back as
// the build in the folder would. The table stays held in `held`, as the
// table before the build, until the dry run has compared it with the copy.
tables::Status copyTable(const std::string& folder, const std::string& copy,
                         std::unique_ptr<tables::Table>& held, std::ostream& err)
{
    const std::string table = rateTablePath(folder);
    if (!nameExists(table)) return tables::Status::ok();  // the build would make it
    tables::TableOptions options = predictingOptions(err);
    options.withoutIndex = true;  // a damaged index is the build's to report
    auto opened = tables::Table::open(table, options);
    if (!opened.ok()) return opened.status();
    held = std::move(opened).value();
    tables::Status copied = tables::copyRegularFile(table, rateTablePath(copy));
    if (copied.isOk() && nameExists(rateIndexPath(folder)))
        copied = tables::copyRegularFile(rateIndexPath(folder), rateIndexPath(copy));
    if (copied.isOk() && tables::hasInterruptedChange(table)) {
        err << kCommand << messages::interruptedChange(table) << '\n';
        copied = tables::copyRegularFile(tables::journalPathFor(table),
                                         tables::journalPathFor(rateTablePath(copy)));
    }
    return copied;
}

// Copies the rate files the build would find, each up to its first NUL byte
// as the build reads it; those that are no regular file are named and left
// out. Fails on a file that cannot be read.
tables::Status copyRateFiles(const std::string& folder, const std::string& copy, std::ostream& err)
{
    for (const std::string& name : findRateFiles(folder)) {
        tables::Status copied =
            tables::copyRegularFile(folder + name, copy + name, tables::CopyExtent::TextBeforeNul);
        if (copied.isUnsupported())
            err << kCommand << copied.message() << ", left out of the dry run\n";
        else if (!copied.isOk())
            return copied;
    }
    return tables::Status::ok();
}

// The folder's table before the build, read key by key; none when there is none.
tables::Result<std::unique_ptr<KeyedRateTable>> tableBefore(std::unique_ptr<tables::Table> held,
                                                            std::ostream& err)
{
    if (!held) return std::unique_ptr<KeyedRateTable>();
    tables::TableOptions options = predictingOptions(err);
    options.withoutIndex = true;
    return KeyedRateTable::adopt(std::move(held), options);
}

// Runs the build in the copy, its messages on `err` naming the folder's files.
int buildCopy(BuildOptions build, const std::string& copy, const std::string& folder,
              std::ostream& err)
{
    build.path = copy;
    build.quiet = true;
    build.json = false;
    build.progressBar = false;
    std::ostream nowhere(nullptr);
    std::ostringstream said;
    const int exitCode = runBuild(build, nowhere, said);
    err << replaced(said.str(), copy, folder);
    return exitCode;
}

}  // namespace

int runDryRun(const BuildOptions& options, bool csv, std::ostream& out, std::ostream& err)
{
    if (saidMissing("vessa build --dry-run", options.path, err)) return kExitUsage;
    const std::string folder = folderPart(inputPathFor(options.path));
    const auto scratch = ScratchFolder::make("vessa-dry-run-");
    if (!scratch.ok()) {
        err << kCommand << scratch.status().message() << '\n';
        return kExitRunFailed;
    }
    const std::string& copy = scratch.value()->path();
    const auto fail = [&](const tables::Status& status) {
        err << kCommand << replaced(status.message(), copy, folder) << '\n';
        return kExitRunFailed;
    };

    std::unique_ptr<tables::Table> held;
    tables::Status copied = copyTable(folder, copy, held, err);
    if (copied.isOk()) copied = copyRateFiles(folder, copy, err);
    if (!copied.isOk()) {
        // Said as it is: which file of the folder or of its copy failed.
        err << kCommand << "cannot copy the folder into " << copy << ": " << copied.message()
            << '\n';
        return kExitRunFailed;
    }
    auto before = tableBefore(std::move(held), err);
    if (!before.ok()) return fail(before.status());

    const int built = buildCopy(options, copy, folder, err);
    // A build that fails before it makes the table leaves nothing to compare.
    if (!nameExists(rateTablePath(copy))) return kExitRunFailed;
    auto after = KeyedRateTable::open(rateTablePath(copy), readerOptions(err));
    if (!after.ok()) return fail(after.status());

    // A folder without a table has a table of the build's columns without records.
    std::unique_ptr<KeyedRateTable> beforeTable = std::move(before).value();
    if (!beforeTable) beforeTable = KeyedRateTable::empty(after.value()->columns());
    auto diff = RateTableComparison::compare(std::move(beforeTable), std::move(after).value());
    if (!diff.ok()) return fail(diff.status());
    const std::string table = rateTablePath(folder);
    const tables::Status written =
        writeDiffReport(*diff.value(), {table, table + " after the build", csv}, out, err);
    if (!written.isOk()) return fail(written);
    if (built == kExitRunFailed) return kExitRunFailed;
    return diff.value()->sameRates() ? kExitOk : kExitRejected;
}

}  // namespace vessa::cli
