// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>

#include "tables/table.h"

namespace vessa::cli {

// How the commands open a table: a reader shares it with other readers, a
// writer has it alone; both wait a few seconds for a table in use, which
// they say on `err`. `err` must outlive the table's opening.
tables::TableOptions readerOptions(std::ostream& err);
tables::TableOptions writerOptions(std::ostream& err);

}  // namespace vessa::cli
