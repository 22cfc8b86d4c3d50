// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

namespace tables {

// What reading a number's decimal text found of its form (xbase::atod): the
// digits after its point when the text is plain, kNotPlainText otherwise.
// Plain text is digits alone, at most 12 of them, with no sign, no blank and
// no needless leading zero, and a point only before a digit: "12.50", "0.5",
// "125". A numeric field with that many decimals takes it as it is, which
// spares checking the text again for every field it goes to.
constexpr int kNotPlainText = -1;

// A number to write into a field of record `recno`, with the decimal text it
// was read from (which the field takes as it is when it is its form of the
// number already; empty when there is none) and that text's form.
struct NumberWrite {
    uint32_t recno = 0;
    double value = 0;
    std::string_view text;
    int plainDecimals = kNotPlainText;
};

}  // namespace tables
