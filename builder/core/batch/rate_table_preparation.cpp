// SPDX-License-Identifier: MIT
// RateBuilder::PrepareRateTable: the rate table and its KEY tag before a run.
#include "batch/index_verification.h"
#include "batch/key_index.h"
#include "batch/rate_builder.h"
#include "common/file_checks.h"
#include "common/messages.h"
#include "layout/rate_table_layout.h"

namespace vessa {

bool RateBuilder::PrepareRateTable(const std::string& workingFolder, const std::string& appPath)
{
    const std::string basePath = rateTableBase(workingFolder);
    const std::string tablePath = rateTablePath(workingFolder);

    // An existing rate table is never replaced or compared with the template;
    // anything else under its name is the verification's to refuse.
    if (!nameExists(tablePath)) {
        const std::string templateFile = templatePath(appPath);
        if (!isExistingFile(templateFile)) {
            m_frontEnd.showMessage(messages::kMissingTemplate);
            return false;
        }
        // A damaged template would give a table that no later run can open.
        if (xbase::CheckTable(m_code, templateBase(appPath)) != xbase::r4success) {
            m_frontEnd.showMessage(
                messages::damagedTemplate(templateFile, xbase::lastError(m_code)));
            return false;
        }
        // Without the table every file of the run would fail; stop here instead.
        // A run that made the table at the same moment wins, and its table serves this one.
        const int copied = xbase::FileCopy(templateFile, tablePath, m_code);
        if (copied != xbase::r4success && copied != xbase::r4exists) {
            m_frontEnd.showMessage(
                messages::cannotCopyTemplate(tablePath, xbase::lastError(m_code)));
            return false;
        }
    }

    // A damaged index would take duplicates: the run ends before it writes.
    // After the copy, so that an index left without its table is held
    // against the new one too.
    if (const std::optional<std::string> refusal = rateTableRefusal(m_code, workingFolder)) {
        m_frontEnd.showMessage(*refusal);
        return false;
    }
    // Within a run, which holds the table from here on, its records say what
    // its index holds.
    if (const uint64_t run = xbase::code4runNumber(m_code)) m_records.tableVerified(run);

    // Without the KEY tag no record would be found again and every run would
    // append duplicates, so a failed index step ends the run.
    const tables::Status indexed = EnsureKeyIndex(m_code, basePath, "KEY", rate_fields::kKey);
    if (!indexed.isOk()) {
        m_frontEnd.showMessage(
            messages::cannotPrepareIndex(rateIndexPath(workingFolder), indexed.message()));
        return false;
    }
    return true;
}

}  // namespace vessa
