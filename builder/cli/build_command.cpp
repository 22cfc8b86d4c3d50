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
           std::to_string(summary.recordsUpdated) + " updated; " +
           std::to_string(summary.ratesNotStored) + " rates not stored";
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
    // A mistyped folder must not send the run to the folder above it.
    std::error_code missing;
    if (options.path.empty() || !std::filesystem::exists(options.path, missing)) {
        err << "vessa build: " << options.path << ": no such file or folder\n";
        return kExitUsage;
    }
    const std::string input = inputPathFor(options.path);
    std::optional<int> progressTotal;
    if (options.progressBar)
        progressTotal = static_cast<int>(findRateFiles(folderPart(input)).size());
    ConsoleFrontEnd frontEnd(input, !options.singlePiece, out, err, progressTotal);
    TableContext code;
    xbase::code4cachePages(code.get(), options.cachePages);

    RateBuilder builder(frontEnd, code.get(), options.appPath);
    bool raised = false;
    try {
        builder.runBatch();
    } catch (const std::exception& error) {
        frontEnd.finish();
        err << error.what() << '\n';
        raised = true;
    }
    frontEnd.finish();
    const RunSummary& summary = builder.summary();
    const bool noRateFile =
        summary.completed && summary.filesConverted + summary.filesRejected == 0;
    if (noRateFile) err << messages::noRateFiles(folderPart(input)) << '\n';
    // What was committed before an error stays in the table, so the summary counts it too.
    out << summaryLine(summary) << '\n';

    // Stopped before its end: an error, or a preparation that said why it could not go on.
    if (raised || !summary.completed) return kExitRunFailed;
    if (summary.filesRejected > 0 || summary.ratesNotStored > 0 || noRateFile) return kExitRejected;
    return kExitOk;
}

}  // namespace vessa::cli
