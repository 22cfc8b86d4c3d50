// SPDX-License-Identifier: MIT
#include "batch/run_records.h"

#include "tables/xbase.h"

namespace vessa {

void RunRecords::startFile(uint64_t run, xbase::DATA4* table)
{
    const bool sameRun = run != 0 && run == m_run;
    m_run = run;
    const bool kept = xbase::d4seeksByField(table, "KEY");
    if (!sameRun) m_described.clear();
    // Keys not kept for one file would be missing for the next.
    if (!sameRun || !kept) m_keys.startOver(kept && xbase::d4recCount(table) == 0);
    m_keysKept = kept;
}

}  // namespace vessa
