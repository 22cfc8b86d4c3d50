// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace vessa::cli {

struct DumpOptions {
    std::string table;
    bool csv = false;           // CSV with a header line instead of the readable listing
    std::optional<long> limit;  // at most this many records
};

// `vessa dump`: the records of a table in physical order. The readable form
// gives one block a record with its non-blank fields; the CSV form one line a
// record after a header of DELETED and the field names. Returns kExitOk, or
// kExitRunFailed (with the reason on `err`) when the table cannot be read, or
// kExitUsage when it is not there.
int runDump(const DumpOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vessa::cli
