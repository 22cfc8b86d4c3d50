// SPDX-License-Identifier: MIT
#pragma once

#include "storage/paged_file.h"
#include "tables/status.h"
#include "verify/index_problem_log.h"

namespace tables::verify {

// What the table file is checked against besides its own bytes.
struct TableFileChecks {
    // The structural-index flag (header byte 28) must say whether the index
    // file is there: other software opens the index by that flag alone.
    bool indexFlag = false;
    bool indexThere = false;
};

// Checks a table file (.dbf) byte by byte against the dBASE layout
// (dbf_format.h), beyond what opening it needs:
// - the table header: a known version, a real last-update date, reserved
//   bytes zero, and the file size: header length + record count x record
//   length, then at most the 0x1A end marker and nothing after it;
// - each field descriptor: a name of letters, digits and '_' NUL filled to
//   11 bytes, no name twice, a known type, width and decimals that suit it,
//   an offset word of 0 or the field's place, reserved bytes zero; the 0x0D
//   end with zero filler up to the header length, the record length the
//   widths add up to;
// - every record: its deletion flag (' ' or '*'), and each field's text
//   against its type: numbers right-aligned with the field's decimals, dates
//   YYYYMMDD or blank, logicals T F Y N ? or blank, memo block numbers.
// The problems are the log's table problems. Fails only when the file cannot
// be read.
Status verifyTableFile(PagedFile& file, const TableFileChecks& checks, ProblemLog& log);

}  // namespace tables::verify
