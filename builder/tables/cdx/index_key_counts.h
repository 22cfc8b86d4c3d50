// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "cdx/compound_index.h"
#include "tables/status.h"

namespace tables {

// A quick look at a newly built index before it is put in place: each tag of
// `tags` is there and holds one key per record it covers (one per distinct key
// when unique). Order and key values are not looked at.
Status checkKeyCounts(CompoundIndex& index, const std::vector<TagDefinition>& tags,
                      RecordSource& records);

}  // namespace tables
