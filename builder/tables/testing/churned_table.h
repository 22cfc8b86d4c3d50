// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "tables/status.h"

namespace vessa::testing {

// Gives a copy of the keyed sample table (keyed.dbf, no index beside it) five
// tags and changes it all over, through the engine: keys moved and appended
// records split nodes everywhere, a record is deleted, then most keys move to
// one end, so that leaves empty and are freed. What an index this engine
// built and kept looks like after heavy use.
tables::Status churnKeyedTable(const std::string& dbfPath);

}  // namespace vessa::testing
