// SPDX-License-Identifier: MIT
// RateBuilder::RunMultiPiecePass: single-piece columns rewritten from multi-piece ones.
#include "core/messages.h"
#include "core/rate_builder.h"
#include "core/table_handle.h"

namespace vessa {

void RateBuilder::RunMultiPiecePass(const std::string& workingFolder)
{
    static const std::string kKovSingle = "KOV_SGL";
    static const std::string kKovMulti = "KOV_MTL";
    static const std::string kLunSingle = "LUN_SGL";
    static const std::string kLunMulti = "LUN_MTL";

    const std::string basePath = workingFolder + "vessa";
    TableHandle table(xbase::mOpen(m_code, basePath, ""));
    if (!table) {
        m_frontEnd.showMessage(
            messages::cannotOpenRateTable(basePath + ".dbf", xbase::lastError(m_code)));
        return;
    }

    // Every record once, in physical order; any non-zero status ends the walk.
    for (int status = xbase::d4top(table.get()); status == xbase::r4success;
         status = xbase::d4skip(table.get(), 1)) {
        xbase::dreplace(table.get(), kKovSingle, 0.0);
        xbase::dreplace(table.get(), kKovMulti, 0.0);
        xbase::dreplace(table.get(), kLunSingle, xbase::dfetch(table.get(), kLunMulti));
    }
    table.close();
}

}  // namespace vessa
