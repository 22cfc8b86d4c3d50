// SPDX-License-Identifier: MIT
#include "build_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>

#include "batch/rate_builder.h"
#include "batch/table_context.h"
#include "batch/template_folder.h"
#include "command.h"
#include "common/messages.h"
#include "console_front_end.h"
#include "dry_run_command.h"
#include "exit_codes.h"
#include "json_text.h"
#include "missing_path.h"
#include "rates/rate_file_name.h"
#include "rates/rate_file_search.h"

namespace vessa::cli {

namespace {

// The line is built from the counts alone. Whether the run completed is not in it, so a run that
// stopped early reads the same here and only the exit code and the JSON object tell it apart.
std::string summaryLine(const RunSummary& summary)
{
    return "Summary: " + std::to_string(summary.filesConverted) + " files converted, " +
           std::to_string(summary.filesRejected) + " rejected; " +
           std::to_string(summary.recordsAdded) + " records added, " +
           std::to_string(summary.recordsUpdated) + " updated; " +
           std::to_string(summary.ratesNotStored) + " rates not stored";
}

const char* resultName(FileOutcome::Result result)
{
    switch (result) {
        case FileOutcome::Result::Converted:
            return "converted";
        case FileOutcome::Result::Rejected:
            return "rejected";
        // Leaves the switch for the return below it, which also answers for a value outside the
        // named results.
        case FileOutcome::Result::Unfinished:
            break;
    }
    return "unfinished";
}

std::string jsonList(const std::vector<std::string>& texts)
{
    std::string out = "[";
    // jsonString supplies the quotes, so the texts a and b give ["a", "b"], and an empty list
    // gives [].
    for (size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + jsonString(texts[i]);
    return out + "]";
}

// The run as one JSON object: the counts, each file with its result and
// messages, the messages about no file, and the error that ended the run.
std::string summaryJson(const std::string& folder, int exitCode, const RunSummary& summary,
                        const ConsoleFrontEnd& frontEnd, const std::string& error)
{
    std::string files = "[";
    for (size_t i = 0; i < frontEnd.files().size(); ++i) {
        const FileOutcome& file = frontEnd.files()[i];
        // The std::string wrapper is needed because two plain character pointers cannot be joined
        // with +. The result word is quoted by hand, as resultName returns only fixed words with
        // nothing to escape.
        files += std::string(i ? ", " : "") + "{\"file\": " + jsonString(file.file) +
                 ", \"result\": \"" + resultName(file.result) +
                 "\", \"messages\": " + jsonList(file.messages) + "}";
    }
    files += "]";
    // An empty error text is written as null, so a caller reporting a failure has to pass a text
    // that is not empty.
    return "{\"folder\": " + jsonString(folder) + ", \"exitCode\": " + std::to_string(exitCode) +
           ", \"completed\": " + (summary.completed ? "true" : "false") +
           ", \"filesConverted\": " + std::to_string(summary.filesConverted) +
           ", \"filesRejected\": " + std::to_string(summary.filesRejected) +
           ", \"recordsAdded\": " + std::to_string(summary.recordsAdded) +
           ", \"recordsUpdated\": " + std::to_string(summary.recordsUpdated) +
           ", \"ratesNotStored\": " + std::to_string(summary.ratesNotStored) +
           ", \"files\": " + files + ", \"messages\": " + jsonList(frontEnd.runMessages()) +
           ", \"error\": " + (error.empty() ? "null" : jsonString(error)) + "}";
}

}  // namespace

std::string inputPathFor(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::string full = fs::absolute(fs::path(path), error).string();
    // If the absolute path cannot be formed, the path goes on as typed. The directory test below
    // reuses the error code, and a failure there counts as "not a directory", so no separator is
    // added.
    if (error) full = path;
    if (fs::is_directory(full, error) && !full.empty() && full.back() != '/') full += '/';
    return full;
}

int runBuild(const BuildOptions& options, std::ostream& out, std::ostream& err)
{
    // A mistyped folder must not send the run to the folder above it.
    if (saidMissing("vessa build", options.path, err)) return kExitUsage;
    const std::string input = inputPathFor(options.path);
    std::optional<int> progressTotal;
    if (options.progressBar)
        progressTotal = static_cast<int>(findRateFiles(folderPart(input)).size());
    // A stream without a buffer discards whatever is written to it.
    std::ostream nowhere(nullptr);
    // Quiet is tested before JSON: with both set, the statuses and the summary line vanish, while
    // the JSON object still goes to standard output.
    std::ostream& statuses = options.quiet ? nowhere : options.json ? err : out;
    ConsoleFrontEnd frontEnd(input, !options.singlePiece, statuses, err, progressTotal,
                             options.terminal);
    TableContext context;  // released on every way out of the run
    context.setCachePages(options.cachePages);
    // MiB to bytes: 16 becomes 16777216, and 0 stays 0, which keeps the default. Both limits are
    // set before the builder receives the context's code.
    context.setMemoryBudget(options.memoryMiB << 20);

    RateBuilder builder(frontEnd, context.code(), options.appPath);
    // The front end gets the address of the builder's own summary before the batch starts, so the
    // builder must stay alive for as long as the front end reads the counts.
    frontEnd.followSummary(&builder.summary());
    std::string raised;
    try {
        builder.runBatch();
    } catch (const std::exception& error) {
        // Called before the error text is printed, and again after the try block, so finish() has
        // to tolerate a second call.
        frontEnd.finish();
        err << frontEnd.runErrorText(error.what()) << '\n';
        raised = error.what();
        // From here on, an empty text means that nothing was thrown. An exception with an empty
        // message therefore needs a substitute, or the JSON object would show its error as null.
        if (raised.empty()) raised = "the run ended on an error";
    }
    frontEnd.finish();
    const RunSummary& summary = builder.summary();
    // Zero files mean an empty folder only if the run completed; one that stopped early may not
    // have reached its files.
    const bool noRateFile =
        summary.completed && summary.filesConverted + summary.filesRejected == 0;
    if (noRateFile) frontEnd.showMessage(messages::noRateFiles(folderPart(input)));
    // What was committed before an error stays in the table, so the summary counts it too.
    statuses << summaryLine(summary) << '\n';

    // Failure outranks rejection: a completed run with five files converted and one rejected gives
    // kExitRejected, but the same counts after an exception give kExitRunFailed.
    int exitCode = kExitOk;
    // Stopped before its end: an error, or a preparation that said why it could not go on.
    if (!raised.empty() || !summary.completed)
        exitCode = kExitRunFailed;
    else if (summary.filesRejected > 0 || summary.ratesNotStored > 0 || noRateFile)
        exitCode = kExitRejected;
    if (options.json)
        out << summaryJson(folderPart(input), exitCode, summary, frontEnd, raised) << '\n';
    return exitCode;
}

namespace {

// A bar redrawn in place makes sense only on a terminal that can move back.
bool progressBarWanted(bool quiet)
{
    // An unset TERM does not rule the bar out; only the value "dumb" does. The terminal test is on
    // standard error, where the bar is drawn.
    const char* term = std::getenv("TERM");
    return !quiet && isatty(STDERR_FILENO) != 0 &&
           !(term != nullptr && std::strcmp(term, "dumb") == 0);
}

// declare() binds the options to this object's members, so the object must stay in place until
// parsing is over; run() then reads the parsed values.
class BuildCommand final : public Command {
public:
    CLI::App* declare(CLI::App& app) override
    {
        CLI::App* command = app.add_subcommand(
            "build", "Convert every *.csv rate file of a folder into the folder's vessa.dbf");
        command->add_option("PATH", m_options.path, "The folder, or a file in it")->required();
        command->add_flag("--single-piece", m_options.singlePiece, "Skip the multi-piece pass");
        command->add_flag("-q,--quiet", m_options.quiet,
                          "No statuses, no progress bar, no summary line: messages alone");
        CLI::Option* json =
            command->add_flag("--json", m_options.json,
                              "Print the run's summary as one JSON object on standard output");
        CLI::Option* dryRun = command->add_flag(
            "--dry-run", m_dryRun,
            "Change nothing: print the changes the build would make to the folder's table, "
            "as 'vessa diff' prints them; exit 0 when no rate would change, 1 when rates "
            "would, 2 when the build would fail");
        // Giving both flags is a parse error, so run() never sees a dry run together with JSON.
        dryRun->excludes(json);
        command->add_flag("--csv", m_dryRunCsv, "With --dry-run: the changes as CSV")
            ->needs(dryRun);
        // The range is checked only on a value that is given, so leaving the option out keeps 0,
        // the default. The upper bound, 1048576 MiB, is 2^40 bytes after the shift in runBuild,
        // which fits a 64-bit size.
        command
            ->add_option("--memory", m_options.memoryMiB,
                         "What the table's page caches may hold, in MiB (default 1024): a table "
                         "larger than that is still built, its pages written out as it goes")
            ->check(CLI::Range(size_t(16), size_t(1) << 20));
        return command;
    }
    bool writesData() const override { return m_dryRun && m_dryRunCsv; }
    int run(const CommandStreams& streams) override
    {
        // These three fields come from the surroundings, not from options, and are set before the
        // branch because the dry run receives the same options.
        m_options.progressBar = progressBarWanted(m_options.quiet);
        m_options.terminal = &streams.terminal;
        m_options.appPath = templateFolder(programFolder());
        if (m_dryRun) return runDryRun(m_options, m_dryRunCsv, streams.out, streams.err);
        return runBuild(m_options, streams.out, streams.err);
    }

private:
    BuildOptions m_options;
    bool m_dryRun = false;
    bool m_dryRunCsv = false;
};

}  // namespace

std::unique_ptr<Command> makeBuildCommand()
{
    return std::make_unique<BuildCommand>();
}

}  // namespace vessa::cli
