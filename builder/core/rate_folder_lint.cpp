// SPDX-License-Identifier: MIT
#include "core/rate_folder_lint.h"

#include <memory>

#include "core/file_checks.h"
#include "core/messages.h"
#include "core/rate_file_lint.h"
#include "core/rate_file_search.h"
#include "tables/table.h"

namespace vessa {

// Gathers findings about a folder's rate table and its rate files into one report. A table that is
// missing or won't open becomes an error finding, and the files are still checked, just without a
// table. One RunLint carries the table and the findings from file to file. The folder and
// application paths are joined to names as they are, so they must end in a separator.
LintReport lintRateFolder(const std::string& folder, const std::string& appPath,
                          tables::TableOptions tableOptions)
{
    RunLint run;
    // The run writes into the folder's table, or into one made from the template.
    std::string tablePath = folder + "vessa.dbf";
    if (!isExistingFile(tablePath)) tablePath = appPath + "corvels.dbf";
    std::unique_ptr<tables::Table> table;
    if (!isExistingFile(tablePath)) {
        run.findings.push_back(
            {tablePath, 0, LintFinding::Severity::Error, messages::kMissingTemplate});
    } else {
        tableOptions.readOnly = true;
        tableOptions.withoutIndex = true;
        auto opened = tables::Table::open(tablePath, tableOptions);
        if (opened.ok()) {
            table = std::move(opened.value());
            // The run only borrows the pointer; the unique_ptr outside this block keeps the table
            // open until every file is checked.
            run.table = table.get();
        } else {
            run.findings.push_back(
                {tablePath, 0, LintFinding::Severity::Error,
                 messages::cannotOpenRateTable(tablePath, opened.status().message())});
        }
    }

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
