// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace vessa {

// A text without its leading and trailing characters of code below 33 (space
// and control characters); numbers and markers of a rate file are read so.
inline std::string_view trimmed(std::string_view text)
{
    auto blank = [](char c) { return static_cast<unsigned char>(c) < 33; };
    // Mostly there is nothing to trim.
    if (!text.empty() && !blank(text.front()) && !blank(text.back())) return text;
    size_t first = 0;
    size_t last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

}  // namespace vessa
