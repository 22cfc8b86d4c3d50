// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace vessa::fuzz {

// Compiles arbitrary bytes as a key expression over a record layout with a
// field of every type, then makes the keys of a blank record and of one filled
// from the input. Input: the expression up to the first NUL, then the
// record's bytes. Checked: nothing crashes, every key has the expression's
// key length, and the expression reads no byte outside the record.
void fuzzKeyExpression(const uint8_t* data, size_t size);

}  // namespace vessa::fuzz
