// SPDX-License-Identifier: MIT
#include "util/crc32.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

#include "util/byte_coding.h"

namespace tables {

namespace {
// Slicing by eight: table k gives the CRC of a byte followed by k zero bytes,
// so eight input bytes are folded in with eight lookups and no dependency chain
// from byte to byte.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr uint32_t kCastagnoliPolynomial = 0x82F63B78u;

Tables makeTables(uint32_t polynomial)
{
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? polynomial ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) {
        for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
    return t;
}

uint32_t crcByTables(const Tables& t, const void* data, size_t n, uint32_t seed)
{
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t c = seed ^ 0xFFFFFFFFu;
    for (; n >= 8; n -= 8, p += 8) {
        const uint32_t lo = getU32(p) ^ c;
        const uint32_t hi = getU32(p + 4);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    for (; n > 0; --n, ++p) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

#if defined(__x86_64__)
// SSE4.2's crc32 instruction computes CRC-32C, eight bytes per step.
__attribute__((target("sse4.2"))) uint32_t crc32cByInstruction(const void* data, size_t n,
                                                               uint32_t seed)
{
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t c = seed ^ 0xFFFFFFFFu;
    for (; n >= 8; n -= 8, p += 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        c = _mm_crc32_u64(c, word);
    }
    auto c32 = static_cast<uint32_t>(c);
    for (; n > 0; --n, ++p) c32 = _mm_crc32_u8(c32, *p);
    return c32 ^ 0xFFFFFFFFu;
}

bool hasCrcInstruction()
{
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
}
#endif
}  // namespace

uint32_t crc32cByTable(const void* data, size_t n, uint32_t seed)
{
    static const Tables t = makeTables(kCastagnoliPolynomial);
    return crcByTables(t, data, n, seed);
}

uint32_t crc32c(const void* data, size_t n, uint32_t seed)
{
#if defined(__x86_64__)
    if (hasCrcInstruction()) return crc32cByInstruction(data, n, seed);
#endif
    return crc32cByTable(data, n, seed);
}

}  // namespace tables
