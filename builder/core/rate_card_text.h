// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/rate_card.h"

namespace vessa {

// A rate as it was stored: the fewest digits that read back as the same
// number, never in exponent form ("10.5", "12.25", "7").
std::string rateText(double rate);

// Rows and columns of a rate card as lines of text: first "WEIGHT" and the
// zones, then per row its weight and its rates, empty where none is stored.
// Fields are separated by `separator`; every line ends in "\n". Weights, zones
// and rates hold neither separators nor quotes, so nothing is quoted.
std::string rateCardText(const RateCard& card, const std::vector<size_t>& rows,
                         const std::vector<size_t>& columns, char separator);
// The same for the whole card.
std::string rateCardText(const RateCard& card, char separator);

}  // namespace vessa
