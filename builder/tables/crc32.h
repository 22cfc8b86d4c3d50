// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace tables {

// CRC-32 (IEEE 802.3, as zip uses it); `seed` continues an earlier value.
uint32_t crc32(const void* data, size_t n, uint32_t seed = 0);

}  // namespace tables
