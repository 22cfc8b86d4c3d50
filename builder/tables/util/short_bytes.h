// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tables {

// Compares and copies of the few bytes that names and narrow fields hold,
// with overlapping word loads in place of a library call: field writes by
// name run them several times for every stored value.

// memcmp(a, b, n) == 0 for any n; n of 1 to 16 takes no call.
inline bool sameShortBytes(const char* a, const char* b, size_t n)
{
    auto same = [a, b](size_t at, auto word) {
        decltype(word) x, y;
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        return x == y;
    };
    if (n > 16 || n == 0) return std::memcmp(a, b, n) == 0;
    if (n >= 8) return same(0, uint64_t()) && same(n - 8, uint64_t());
    if (n >= 4) return same(0, uint32_t()) && same(n - 4, uint32_t());
    if (n >= 2) return same(0, uint16_t()) && same(n - 2, uint16_t());
    return a[0] == b[0];
}

// memcpy(to, from, n) for any n; n of 1 to 16 takes no call.
inline void copyShortBytes(char* to, const char* from, size_t n)
{
    // Both words are loaded before either is stored, so overlapping halves stay right.
    auto copyTwo = [to, from, n](auto word) {
        decltype(word) head, tail;
        std::memcpy(&head, from, sizeof head);
        std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
        std::memcpy(to, &head, sizeof head);
        std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
    };
    if (n > 16 || n == 0) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        copyTwo(uint64_t());
    } else if (n >= 4) {
        copyTwo(uint32_t());
    } else if (n >= 2) {
        copyTwo(uint16_t());
    } else {
        to[0] = from[0];
    }
}

}  // namespace tables
