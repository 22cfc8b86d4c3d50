// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace tables::verify {

// A key as problems show it: character keys quoted as they are, others
// (numbers, dates) in hexadecimal.
inline std::string showKey(std::string_view key, bool character)
{
    if (character) return "\"" + std::string(key) + "\"";
    static const char* const digits = "0123456789ABCDEF";
    std::string hex = "0x";
    for (const unsigned char c : key) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

}  // namespace tables::verify
