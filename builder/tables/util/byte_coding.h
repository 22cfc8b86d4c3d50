// SPDX-License-Identifier: MIT
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Fixed-width integers in byte buffers: little-endian, as table headers,
// index pages and the journal store them, and big-endian, as index keys and
// the record numbers packed in leaf pages order. The one place for byte order.
namespace tables {

template <class T>
inline T getLittle(const void* at)
{
    const auto* p = static_cast<const uint8_t*>(at);
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= T(p[i]) << (8 * i);
    return value;
}

template <class T>
inline void putLittle(void* at, T value)
{
    auto* p = static_cast<uint8_t*>(at);
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = uint8_t(value >> (8 * i));
}

// Appends `value` little-endian to `out`.
template <class T>
inline void appendLittle(std::string& out, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<char>(uint8_t(value >> (8 * i))));
}

inline uint16_t getU16(const uint8_t* p)
{
    return getLittle<uint16_t>(p);
}
inline uint32_t getU32(const uint8_t* p)
{
    return getLittle<uint32_t>(p);
}
inline void putU16(uint8_t* p, uint16_t v)
{
    putLittle(p, v);
}
inline void putU32(uint8_t* p, uint32_t v)
{
    putLittle(p, v);
}

inline uint32_t getU32BE(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void putU32BE(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// Eight bytes as one big-endian number, in one load: keys compare as such numbers.
inline uint64_t loadU64BE(const char* p)
{
    uint64_t x;
    std::memcpy(&x, p, 8);
    if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
    return x;
}

}  // namespace tables
