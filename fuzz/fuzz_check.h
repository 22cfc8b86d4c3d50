// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <cstdlib>

namespace vessa::fuzz {

// A property every input must keep. A broken one is a finding: it stops the
// process, so that the fuzzer keeps the input and a replay test fails on it.
inline void fuzzCheck(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace vessa::fuzz
