// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "readback/rate_card.h"
#include "readback/rate_table_index.h"
#include "tables/status.h"
#include "tables/table_options.h"

namespace vessa {

// The rate card of `choice`, read from the table the index was made of: only
// the records of the choice's country and unit are read, by record number. `options` should open it
// read-only. Empty when the table holds no rate for the choice; fails with the table's reason when
// it cannot be read, and when it is no longer the table the index was made of.
tables::Result<RateCard> readRateCard(const std::string& dbfPath, tables::TableOptions options,
                                      const RateTableIndex& index, const RateChoice& choice);

}  // namespace vessa
