// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace vessa::fuzz {

// Opens arbitrary bytes as a table and its index in a temporary folder: first
// read-only, then for writing. Each time it walks the records in physical
// order and under every tag, reading every field, and seeks keys it met; the
// writer then appends and changes a few records and closes. Input: one byte
// of choices, the .dbf length (4 bytes, little-endian, taken modulo what is
// left), the .dbf bytes, then the .cdx bytes.
//
// Checked: nothing crashes, every walk ends, and opening read-only leaves
// every file as it was.
void fuzzTable(const uint8_t* data, size_t size);

}  // namespace vessa::fuzz
