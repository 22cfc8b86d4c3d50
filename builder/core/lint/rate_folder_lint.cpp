// SPDX-License-Identifier: MIT
#include "lint/rate_folder_lint.h"

#include <memory>

#include "batch/index_verification.h"
#include "common/file_checks.h"
#include "common/messages.h"
#include "layout/rate_table_layout.h"
#include "lint/rate_file_lint.h"
#include "rates/rate_file_search.h"
#include "tables/index_verifier.h"
#include "tables/table.h"
#include "tables/xbase.h"

namespace vessa {

namespace {

constexpr size_t kVerifyingCachePages = 1024;  // 4 MiB a file

LintFinding error(const std::string& file, std::string message)
{
    return {file, 0, LintFinding::Severity::Error, std::move(message)};
}

// The check the build makes of the folder's table and index before it
// writes, here read-only: damage ends the build's run before its first file.
// Answers false, having said why, when the table cannot be read at all.
bool verifyFolderTable(const std::string& folder, const tables::TableOptions& reading, RunLint& run)
{
    const std::string tablePath = rateTablePath(folder);
    if (!nameExists(tablePath)) return true;
    tables::VerifyOptions options;
    options.problemsKeptPerTag = xbase::kProblemsNamed;
    options.checkTableFile = true;
    // The verifier reads each page once: a small cache does, and leaves no
    // pages behind for the rest of the lint to be larger by.
    tables::TableOptions verifying = reading;
    verifying.cachePages = kVerifyingCachePages;
    const auto verified = tables::verifyTableIndex(tablePath, options, verifying);
    if (!verified.ok()) {
        run.findings.push_back(error(
            tablePath, messages::cannotOpenRateTable(tablePath, verified.status().message())));
        return false;
    }
    if (!verified.value().ok()) {
        const bool tableDamaged = verified.value().tableProblems > 0;
        run.findings.push_back(
            error(tableDamaged ? tablePath : rateIndexPath(folder),
                  damageMessage(folder, tableDamaged,
                                verified.value().firstProblems(xbase::kProblemsNamed))));
    }
    return true;
}

// The table the run writes into, opened to check keys, columns and widths
// against: the folder's own, else the template a new one is made from.
std::unique_ptr<tables::Table> openRunTable(const std::string& folder, const std::string& appPath,
                                            tables::TableOptions reading, RunLint& run)
{
    std::string tablePath = rateTablePath(folder);
    if (!nameExists(tablePath)) tablePath = templatePath(appPath);
    if (!isExistingFile(tablePath)) {
        run.findings.push_back(error(tablePath, messages::kMissingTemplate));
        return nullptr;
    }
    reading.withoutIndex = true;
    auto opened = tables::Table::open(tablePath, reading);
    if (!opened.ok()) {
        run.findings.push_back(
            error(tablePath, messages::cannotOpenRateTable(tablePath, opened.status().message())));
        return nullptr;
    }
    return std::move(opened).value();
}

}  // namespace

LintReport lintRateFolder(const std::string& folder, const std::string& appPath,
                          tables::TableOptions tableOptions)
{
    RunLint run;
    tableOptions.readOnly = true;
    // The build rolls an interrupted change back before anything else: the
    // lint reads the table as it will find it then.
    tableOptions.asRolledBack = true;
    const std::string tablePath = rateTablePath(folder);
    if (tables::hasInterruptedChange(tablePath)) {
        run.findings.push_back(
            {tablePath, 0, LintFinding::Severity::Warning, messages::interruptedChange(tablePath)});
    }
    std::unique_ptr<tables::Table> table;
    if (verifyFolderTable(folder, tableOptions, run))
        table = openRunTable(folder, appPath, tableOptions, run);
    run.table = table.get();

    const std::vector<std::string> names = findRateFiles(folder);
    if (names.empty()) {
        run.findings.push_back(
            {folder, 0, LintFinding::Severity::Warning, messages::noRateFiles(folder)});
    }
    for (const std::string& name : names) lintRateFile(folder + name, run);

    LintReport report;
    report.filesRead = static_cast<int>(names.size());
    report.findings = std::move(run.findings);
    return report;
}

}  // namespace vessa
