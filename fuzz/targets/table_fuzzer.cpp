// SPDX-License-Identifier: MIT
// libFuzzer's entry point; the work is in fuzzTable, which the replay test drives too.
#include "fuzz/table_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vessa::fuzz::fuzzTable(data, size);
    return 0;
}
