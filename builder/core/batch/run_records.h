// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "batch/described_records.h"
#include "batch/key_directory.h"

namespace xbase {
struct DATA4;
}

namespace vessa {

// What a run learns of the rate table's records while it holds the table:
// the record of each key it met and the descriptive values it wrote. A rate
// file converted outside a run, or in another run than the last, starts
// from nothing, since the table may have changed in between.
class RunRecords {
public:
    // Before a rate file of run `run` (0: outside any run) is written into
    // `table`, opened under its KEY tag. The keys are kept only while the
    // table's seeks go by its KEY field as it stands.
    void startFile(uint64_t run, xbase::DATA4* table);
    // The table was verified sound in run `run` (not 0), which holds it
    // since: its index agrees with its records, so that the records of its
    // keys can be read off the records themselves.
    void tableVerified(uint64_t run) { m_verifiedRun = run; }

    // Whether keys() may be asked and told: false, every key is sought.
    bool keysKept() const { return m_keysKept; }
    KeyDirectory& keys() { return m_keys; }
    DescribedRecords& described() { return m_described; }

private:
    void startKeys(bool kept, uint64_t run, xbase::DATA4* table);

    uint64_t m_run = 0;
    uint64_t m_verifiedRun = 0;
    bool m_keysKept = false;
    KeyDirectory m_keys;
    DescribedRecords m_described;
};

}  // namespace vessa
