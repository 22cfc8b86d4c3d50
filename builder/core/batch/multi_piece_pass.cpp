// SPDX-License-Identifier: MIT
// RateBuilder::RunMultiPiecePass: single-piece columns rewritten from multi-piece ones.
#include "batch/rate_builder.h"
#include "batch/table_handle.h"
#include "common/messages.h"
#include "layout/rate_table_layout.h"

namespace vessa {

void RateBuilder::RunMultiPiecePass(const std::string& workingFolder)
{
    static const std::string kKovSingle = "KOV_SGL";
    static const std::string kKovMulti = "KOV_MTL";
    static const std::string kLunSingle = "LUN_SGL";
    static const std::string kLunMulti = "LUN_MTL";

    const std::string basePath = rateTableBase(workingFolder);
    const std::string tablePath = rateTablePath(workingFolder);
    TableHandle table(xbase::mOpen(m_code, basePath, ""));
    if (!table) {
        throw RunError(messages::cannotOpenRateTable(tablePath, xbase::lastError(m_code)));
    }
    // A failed table ends the pass and the run: the pass's changes are rolled back.
    auto check = [&](int status) {
        if (status != xbase::r4error) return;  // a column the table lacks is no failure
        const std::string reason = xbase::lastError(m_code);
        table.close();
        throw RunError(messages::multiPieceFailed(tablePath, reason));
    };

    // Every record once, in physical order, until the walk runs out.
    int status = xbase::d4top(table.get());
    for (; status == xbase::r4success; status = xbase::d4skip(table.get(), 1)) {
        check(xbase::dreplace(table.get(), kKovSingle, 0.0));
        check(xbase::dreplace(table.get(), kKovMulti, 0.0));
        check(xbase::dreplace(table.get(), kLunSingle, xbase::dfetch(table.get(), kLunMulti)));
    }
    check(status);
    if (table.close() != xbase::r4success) {
        throw RunError(messages::multiPieceFailed(tablePath, xbase::lastError(m_code)));
    }
}

}  // namespace vessa
