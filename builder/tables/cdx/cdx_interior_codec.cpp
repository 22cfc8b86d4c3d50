// SPDX-License-Identifier: MIT
// Layout: see docs/index_format.md, "Interior node".
#include "cdx/cdx_interior_codec.h"

#include <cstring>
#include <string>

namespace tables::cdx {

// Unpacks the page into three parallel arrays, with key i starting at i * keyLength. Both checks
// precede the resizing, so a failure leaves `node` unchanged. Child page numbers are passed on as
// read.
Status decodeInterior(const uint8_t* bytes, uint16_t keyLength, Node& node)
{
    const size_t n = getU16(bytes + kNodeCount);
    const size_t step = keyLength + 8u;
    if (n == 0) return Status::corruption("interior node without keys");
    // With 10-byte keys a step is 18 bytes: 27 entries end at 498, while 28 would end at 516 and
    // are refused.
    if (kInteriorEntries + n * step > kPageSize) {
        return Status::corruption("interior key count " + std::to_string(n) + " exceeds the page");
    }
    node.keys.resize(n * keyLength);
    node.recnos.resize(n);
    node.children.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* entry = bytes + kInteriorEntries + i * step;
        std::memcpy(node.keys.data() + i * keyLength, entry, keyLength);
        node.recnos[i] = getU32BE(entry + keyLength);
        node.children[i] = getU32BE(entry + keyLength + 4);
    }
    return Status::ok();
}

// Writes entries only, not the 12-byte node header. The count must not exceed interiorCapacity(),
// as nothing here checks it.
void encodeInterior(const Node& node, uint8_t* bytes)
{
    const size_t step = node.keyLength + 8u;
    for (size_t i = 0; i < node.count(); ++i) {
        uint8_t* entry = bytes + kInteriorEntries + i * step;
        std::memcpy(entry, node.keys.data() + i * node.keyLength, node.keyLength);
        putU32BE(entry + node.keyLength, node.recnos[i]);
        putU32BE(entry + node.keyLength + 4, node.children[i]);
    }
}

}  // namespace tables::cdx
