// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

namespace tables {

// A number to write into a field of record `recno`, with the decimal text it
// was read from (which the field takes as it is when it is its form of the
// number already; empty when there is none).
struct NumberWrite {
    uint32_t recno = 0;
    double value = 0;
    std::string_view text;
};

}  // namespace tables
