// SPDX-License-Identifier: MIT
#include "common/number_text.h"

#include <charconv>

namespace vessa {

namespace {
constexpr size_t kFixedDigits = 400;  // the largest double in fixed notation, with decimals
}  // namespace

std::string shortestNumberText(double value)
{
    char text[kFixedDigits];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, written.ptr);
}

std::string rateText(double rate, int decimals)
{
    char text[kFixedDigits];
    const auto written =
        std::to_chars(text, text + sizeof text, rate, std::chars_format::fixed, decimals);
    return std::string(text, written.ptr);
}

}  // namespace vessa
