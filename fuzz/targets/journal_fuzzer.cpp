// SPDX-License-Identifier: MIT
// libFuzzer's entry point; the work is in fuzzJournal, which the replay test drives too.
#include "fuzz/journal_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vessa::fuzz::fuzzJournal(data, size);
    return 0;
}
