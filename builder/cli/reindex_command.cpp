// SPDX-License-Identifier: MIT
#include "reindex_command.h"

#include <CLI/CLI.hpp>

#include "command.h"
#include "exit_codes.h"
#include "missing_path.h"
#include "open_options.h"
#include "table_path.h"
#include "tables/index_verifier.h"
#include "tables/table.h"

namespace vessa::cli {

namespace {

// Rebuilds a table's index from its records and proves the result before reporting success.
// runReindex opens the table as a writer, checks the table file, rebuilds and closes, then
// verifies table and index again by path. The order matters: the keys are taken from the records,
// so these are checked before the old index is replaced. Each failure prints one message on `err`
// and ends the run; the tag lines and the OK line appear only after the last check.
constexpr size_t kProblemsShown = 3;

// Why the table cannot be opened for the rebuild. When it opens without its
// index, the index is what cannot be opened: its tags cannot be read back,
// and only a new index helps.
std::string whyNotOpened(const std::string& path, const tables::Status& status)
{
    // Other failures are reported as they came; only a failure on contents leaves open whether the
    // table or its index is at fault.
    if (!tables::failedOnContents(status)) return status.message();
    tables::TableOptions recordsOnly;
    recordsOnly.readOnly = true;
    recordsOnly.withoutIndex = true;
    const auto bare = tables::Table::open(path, recordsOnly);
    // The table fails without its index too, so the index is not to blame, and the first failure
    // is the one reported.
    if (!bare.ok()) return status.message();
    const std::string index = bare.value()->indexPath();
    return "the index " + index + " cannot be opened, so its tags cannot be read back (" +
           status.message() + "); delete " + index + " so that the next build makes it anew";
}

}  // namespace

int runReindex(const std::string& tablePath, std::ostream& out, std::ostream& err)
{
    const std::string path = tablePathFor(tablePath);
    if (saidMissing("vessa reindex", path, err)) return kExitUsage;
    tables::VerifyOptions whole;
    whole.checkTableFile = true;
    whole.problemsKeptPerTag = kProblemsShown;
    {
        // The rebuild reads the records in one pass and writes the index
        // alone: a reader's cache does for the table file, whatever its size.
        tables::TableOptions options = writerOptions(err);
        options.memoryBudget = tables::TableOptions::kReaderCacheBytes;
        auto opened = tables::Table::open(path, options);
        if (!opened.ok()) {
            err << "vessa reindex: " << whyNotOpened(path, opened.status()) << '\n';
            return kExitRunFailed;
        }
        tables::Table& table = *opened.value();
        if (!table.hasIndex()) {
            err << "vessa reindex: " << path << " has no index; the next build makes one\n";
            return kExitRunFailed;
        }
        // The keys come from the records: a damaged table file is left as it is.
        tables::VerifyOptions tableFile = whole;
        tableFile.checkIndex = false;
        const auto checked = tables::verifyIndex(table, tableFile);
        if (!checked.ok() || !checked.value().ok()) {
            table.discard();
            err << "vessa reindex: the table " << path << " is damaged, nothing was written: "
                << (checked.ok() ? checked.value().firstProblems(kProblemsShown)
                                 : checked.status().message())
                << '\n';
            return kExitRunFailed;
        }
        const tables::Status rebuilt = table.reindex();
        // After a failure closing rolls the changes back.
        const tables::Status closed = table.close();
        if (!rebuilt.isOk() || !closed.isOk()) {
            err << "vessa reindex: " << (rebuilt.isOk() ? closed : rebuilt).message() << '\n';
            return kExitRunFailed;
        }
    }
    const auto verified = tables::verifyTableIndex(path, whole);
    if (!verified.ok() || !verified.value().ok()) {
        err << "vessa reindex: the rebuilt index does not verify: "
            << (verified.ok() ? verified.value().firstProblems(kProblemsShown)
                              : verified.status().message())
            << '\n';
        return kExitRunFailed;
    }
    const tables::IndexReport& report = verified.value();
    for (const tables::TagReport& tag : report.tags)
        out << "tag " << tag.name << ": key=\"" << tag.expression << "\" keys=" << tag.keys
            << " rebuilt\n";
    out << "reindex: OK tags=" << report.tags.size() << " records=" << report.records << '\n';
    return kExitOk;
}

namespace {

// Holds the table argument between parsing and run; CLI11 fills m_table by reference, so the
// object must outlive the parsing.
class ReindexCommand final : public Command {
public:
    CLI::App* declare(CLI::App& app) override
    {
        CLI::App* command = app.add_subcommand(
            "reindex", "Rebuild every tag of a table's index from its records, keeping the tags");
        command->add_option("TABLE", m_table, "The table (.dbf); its .cdx lies beside it")
            ->required();
        return command;
    }
    int run(const CommandStreams& streams) override
    {
        return runReindex(m_table, streams.out, streams.err);
    }

private:
    std::string m_table;
};

}  // namespace

std::unique_ptr<Command> makeReindexCommand()
{
    return std::make_unique<ReindexCommand>();
}

}  // namespace vessa::cli
