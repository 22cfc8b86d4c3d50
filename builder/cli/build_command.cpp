// SPDX-License-Identifier: MIT
#include "cli/build_command.h"

#include <exception>
#include <filesystem>
#include <optional>

#include "cli/console_front_end.h"
#include "cli/exit_codes.h"
#include "core/messages.h"
#include "core/rate_builder.h"
#include "core/rate_file_name.h"
#include "core/rate_file_search.h"
#include "tables/xbase.h"

namespace vessa::cli {

namespace {

// Releases the table context on every way out of the run.
class TableContext {
public:
    TableContext() : m_code(xbase::code4init()) {}
    ~TableContext() { xbase::CloseData(m_code); }
    TableContext(const TableContext&) = delete;
    TableContext& operator=(const TableContext&) = delete;
    xbase::CODE4* get() const { return m_code; }

private:
    xbase::CODE4* m_code;
};

std::string summaryLine(const RunSummary& summary)
{
    return "Summary: " + std::to_string(summary.filesConverted) + " files converted, " +
           std::to_string(summary.filesRejected) + " rejected; " +
           std::to_string(summary.recordsAdded) + " records added, " +
           std::to_string(summary.recordsUpdated) + " updated";
}

}  // namespace

std::string inputPathFor(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::string full = fs::absolute(fs::path(path), error).string();
    if (error) full = path;
    if (fs::is_directory(full, error) && !full.empty() && full.back() != '/') full += '/';
    return full;
}

int runBuild(const BuildOptions& options, std::ostream& out, std::ostream& err)
{
    const std::string input = inputPathFor(options.path);
    std::optional<int> progressTotal;
    if (options.progressBar)
        progressTotal = static_cast<int>(findRateFiles(folderPart(input)).size());
    ConsoleFrontEnd frontEnd(input, !options.singlePiece, out, err, progressTotal);
    TableContext code;

    RateBuilder builder(frontEnd, code.get(), options.appPath);
    int exitCode = kExitOk;
    try {
        const RunSummary summary = builder.runBatch();
        if (frontEnd.lastStatus() != messages::kProcessComplete)
            exitCode =
                kExitRunFailed;  // stopped before its end (no template, no index); it said why
        else if (summary.filesRejected > 0)
            exitCode = kExitRejected;
    } catch (const std::exception& error) {
        frontEnd.finish();
        err << error.what() << '\n';
        exitCode = kExitRunFailed;
    }
    frontEnd.finish();
    // What was written before an error stays in the table, so the summary counts it too.
    out << summaryLine(builder.summary()) << '\n';
    return exitCode;
}

}  // namespace vessa::cli
