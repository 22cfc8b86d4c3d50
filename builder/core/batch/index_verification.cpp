// SPDX-License-Identifier: MIT
#include "batch/index_verification.h"

#include "common/file_checks.h"
#include "common/messages.h"
#include "layout/rate_table_layout.h"

namespace vessa {

std::optional<std::string> rateTableRefusal(xbase::CODE4* code, const std::string& workingFolder)
{
    const std::string tablePath = rateTablePath(workingFolder);
    // The table file is verified whether or not its index is there: a run
    // writes into it either way. Whatever else has its name fails the check.
    if (!nameExists(tablePath)) return std::nullopt;
    const int verified = xbase::VerifyIndex(code, rateTableBase(workingFolder));
    if (verified == xbase::r4success) return std::nullopt;
    if (verified == xbase::r4indexDamaged || verified == xbase::r4tableDamaged) {
        return damageMessage(workingFolder, verified == xbase::r4tableDamaged,
                             xbase::lastError(code));
    }
    return messages::cannotOpenRateTable(tablePath, xbase::lastError(code));
}

std::string damageMessage(const std::string& workingFolder, bool tableDamaged,
                          const std::string& problems)
{
    const std::string tablePath = rateTablePath(workingFolder);
    return tableDamaged ? messages::damagedTable(tablePath, problems)
                        : messages::damagedIndex(rateIndexPath(workingFolder), tablePath, problems);
}

}  // namespace vessa
