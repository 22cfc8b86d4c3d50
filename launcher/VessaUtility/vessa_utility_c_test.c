/* SPDX-License-Identifier: MIT */
/* Compiled as C: proves the header is plain C and the shared library answers
 * through it alone, with nothing of C++ or Qt around. */
#include <stdint.h>
#include <stdio.h>

#include "vessa_utility.h"

static int failures = 0;

static void expect(int condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

int main(void)
{
    unsigned char (*create)(const char*, const char*) = &CreateProfileFromTContractDbf;
    void (*show)(uintptr_t, int32_t) = &ShowProfileScreenEx;

    expect(create(NULL, NULL) == 0, "null folders are failure");
    expect(create("", "") == 0, "empty folders are failure");
    expect(create("/nonexistent-contracts", "/nonexistent-profiles") == 0,
           "missing folders are failure");
    /* No Qt application in this process: the call must return at once. */
    show((uintptr_t)0, 1024);
    return failures == 0 ? 0 : 1;
}
