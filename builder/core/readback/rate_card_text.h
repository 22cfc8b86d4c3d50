// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "readback/rate_card.h"

namespace vessa {

// Rows and columns of a rate card as lines of text: first "WEIGHT" and the
// zones, then per row its weight and its rates as the card's column stores
// them ("10.50"), empty where none is stored.
// Fields are separated by `separator`; every line ends in "\n". Weights, zones
// and rates hold neither separators nor quotes, so nothing is quoted.
std::string rateCardText(const RateCard& card, const std::vector<size_t>& rows,
                         const std::vector<size_t>& columns, char separator);
// The same for the whole card.
std::string rateCardText(const RateCard& card, char separator);

}  // namespace vessa
