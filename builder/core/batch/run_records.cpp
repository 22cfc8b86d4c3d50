// SPDX-License-Identifier: MIT
#include "batch/run_records.h"

#include "batch/descriptive_fields.h"
#include "layout/rate_columns.h"
#include "layout/rate_table_layout.h"
#include "tables/xbase.h"

namespace vessa {

void RunRecords::startFile(uint64_t run, xbase::DATA4* table)
{
    const bool sameRun = run != 0 && run == m_run;
    m_run = run;
    const bool kept = xbase::d4seeksByField(table, rate_fields::kKey);
    if (!sameRun) m_described.clear();
    // Keys not kept for one file would be missing for the next.
    if (!sameRun || !kept) startKeys(kept, run, table);
    m_keysKept = kept;
}

// A table without records, or one verified in this run, is known whole from
// the start: a key not known is in no record, and none is sought. A record
// that holds the description its key gives needs none written.
void RunRecords::startKeys(bool kept, uint64_t run, xbase::DATA4* table)
{
    const long records = xbase::d4recCount(table);
    if (!kept || records == 0 || run == 0 || run != m_verifiedRun) {
        m_keys.startOver(kept && records == 0);
        return;
    }
    const xbase::FIELD4* keyField = xbase::d4field(table, rate_fields::kKey);
    DescriptiveFields fields(table);
    m_keys.startOver(true);
    const auto learn = [&](long recno, std::string_view record) {
        if (record.size() < size_t(keyField->offset) + keyField->width) return false;
        // A seek pads its key with blanks.
        std::string_view key = record.substr(keyField->offset, keyField->width);
        while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
        const std::optional<uint32_t> number = shortRateKeyNumber(key);
        m_keys.learn(key, number, uint32_t(recno));
        if (number) {
            const auto held = DescribedRecords::of(
                key.substr(0, 3), key[5], shortRateKeyZone(*number), shortRateKeyWeight(*number));
            if (fields.heldIn(record, held)) m_described.note(uint32_t(recno), held);
        }
        return true;
    };
    // A table that cannot be read leaves the keys to be sought, which meet
    // its failure as any seek would.
    if (xbase::d4visit(table, learn) != xbase::r4success) {
        m_keys.startOver(false);
        m_described.clear();
    }
}

}  // namespace vessa
