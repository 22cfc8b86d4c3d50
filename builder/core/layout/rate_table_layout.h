// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "tables/record_layout.h"

namespace vessa {

// The fields of the template table corvels.dbf, from which every rate table
// starts. KEY C 13 holds every key of zones 0-99 and weights up to 99999
// ("USA96T9999999"). WEIGHT N 6 holds every stored weight: weights above
// 99999 are stored as 501 or 228. The 31 rate columns are N 12.2, so rates up
// to 999 999 999.99 fit.
std::vector<tables::FieldInfo> corvelsFields();

}  // namespace vessa
