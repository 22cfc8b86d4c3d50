// SPDX-License-Identifier: MIT
// libFuzzer's entry point; the work is in fuzzKeyExpression, which the replay test drives too.
#include "fuzz/key_expression_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vessa::fuzz::fuzzKeyExpression(data, size);
    return 0;
}
