// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace tables {

// CRC-32C (Castagnoli, as iSCSI and ext4 use it), with the processor's CRC
// instruction where it has one; `seed` continues an earlier value.
uint32_t crc32c(const void* data, size_t n, uint32_t seed = 0);
// The same by table lookups alone: the fallback, kept callable so tests can
// hold the instruction path to it.
uint32_t crc32cByTable(const void* data, size_t n, uint32_t seed = 0);

}  // namespace tables
