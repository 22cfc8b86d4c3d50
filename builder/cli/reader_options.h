// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>

#include "tables/table.h"

namespace vessa::cli {

// How the read-only commands open a table: shared with other readers, and
// waiting a few seconds for a writer to finish, which they say on `err`.
// `err` must outlive the table's opening.
tables::TableOptions readerOptions(std::ostream& err);

}  // namespace vessa::cli
