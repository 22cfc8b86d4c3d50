// SPDX-License-Identifier: MIT
// libFuzzer's entry point; the work is in fuzzRateFile, which the replay test drives too.
#include "fuzz/rate_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vessa::fuzz::fuzzRateFile(data, size);
    return 0;
}
