// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "tables/xbase.h"

namespace vessa {

// Before a run writes anything: the rate table in `workingFolder` and its
// index (when there is one) verified against the table, once. A damaged
// table or index, or a table that cannot be read, answers what the user is
// told: the run must end with the files as they are. None when the table is
// sound, or not there to verify.
std::optional<std::string> rateTableRefusal(xbase::CODE4* code, const std::string& workingFolder);

// What the user is told of a rate table in `workingFolder` whose verification
// found `problems`: in the table file itself, or in its index.
std::string damageMessage(const std::string& workingFolder, bool tableDamaged,
                          const std::string& problems);

}  // namespace vessa
