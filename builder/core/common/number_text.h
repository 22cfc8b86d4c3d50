// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace vessa {

// The fewest digits that read back as the same number, never in exponent form
// for the rates and weights of a rate table ("10.5", "7", "1000000").
std::string shortestNumberText(double value);

// A rate as a numeric field of `decimals` places holds it ("10.50", "7.00").
std::string rateText(double rate, int decimals);

}  // namespace vessa
