// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace vessa::fuzz {

// Converts arbitrary bytes as a rate file into a fresh rate table in a
// temporary folder, through RateBuilder::ConvertRateFile. The bytes up to the
// last NUL are the file; what follows it is the file's name (without a NUL,
// the whole input is the file and it is named USA_LUN_LB.csv). A RunError is
// an outcome like any other; afterwards the index must agree with the records.
void fuzzRateFile(const uint8_t* data, size_t size);

}  // namespace vessa::fuzz
