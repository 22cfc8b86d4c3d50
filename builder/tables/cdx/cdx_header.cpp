// SPDX-License-Identifier: MIT
// Layout: see docs/index_format.md, "Headers".
#include "cdx/cdx_header.h"

#include <algorithm>
#include <cstring>

namespace tables::cdx {

// Readers accept zeros here; the words are written as the other engine does.
static void writePageSizes(uint8_t* bytes)
{
    putU16(bytes + kHdrPageSizes, uint16_t(kHeaderSize));
    putU16(bytes + kHdrPageSizes + 2, uint16_t(kPageSize));
}

// Reads offsets up to 1023 without a size check, so `bytes` must hold a full header. Each length
// is checked before it is used as an index, and any failure returns a status instead of a partly
// filled header.
Result<TreeHeader> decodeHeader(const uint8_t* bytes, uint64_t fileSize)
{
    TreeHeader h;
    h.root = getU32(bytes + kHdrRoot);
    h.freeList = getU32(bytes + kHdrFreeList);
    h.keyLength = getU16(bytes + kHdrKeyLength);
    h.options = bytes[kHdrOptions];
    const uint16_t order = getU16(bytes + kHdrOrder);
    const uint16_t forLength = getU16(bytes + kHdrForLength);
    const uint16_t exprLength = getU16(bytes + kHdrExprLength);
    // The root must be page aligned, lie beyond the 1024-byte header and have its whole page in
    // the file. The sum is 64-bit because a root of 0xFFFFFE00 plus 512 would wrap to 0 in 32 bits
    // and pass.
    if (h.root % kPageSize != 0 || h.root < kHeaderSize ||
        uint64_t(h.root) + kPageSize > fileSize) {
        return Status::corruption("root pointer " + std::to_string(h.root) + " outside the file");
    }
    if (h.keyLength == 0 || h.keyLength > kMaxKeyLength) {
        return Status::corruption("key length " + std::to_string(h.keyLength) + " outside 1..240");
    }
    // Both bits are required, so 0xE0 and 0x60 pass. Other bits, such as unique, stay in
    // `h.options` for the caller.
    if ((h.options & (kOptCompact | kOptCompound)) != (kOptCompact | kOptCompound)) {
        return Status::unsupported("not a compact compound index (options " +
                                   std::to_string(h.options) + ")");
    }
    if (order > 1) return Status::corruption("sort order word " + std::to_string(order));
    h.descending = order == 1;
    const uint8_t* pool = bytes + kHdrPool;
    // Lengths count the NUL, so an empty text has length 1. The range tests come first to keep
    // both pool reads in bounds. Key text "NAME" without a filter gives lengths 5 and 1, with NULs
    // at pool[4] and pool[5].
    if (exprLength < 1 || forLength < 1 || size_t(exprLength) + forLength > kPoolSize ||
        pool[exprLength - 1] != 0 || pool[exprLength + forLength - 1] != 0) {
        return Status::corruption("expression lengths do not match the expression pool");
    }
    h.expression.assign(reinterpret_cast<const char*>(pool), exprLength - 1u);
    h.filter.assign(reinterpret_cast<const char*>(pool) + exprLength, forLength - 1u);
    // The pool test looks only at the two final bytes, and assign() copies by length, so a NUL
    // inside either text is caught here.
    if (h.expression.find('\0') != std::string::npos || h.filter.find('\0') != std::string::npos) {
        return Status::corruption("expression text holds a NUL");
    }
    return h;
}

void encodeFileHeader(uint32_t root, uint32_t freeList, uint8_t* bytes)
{
    std::fill(bytes, bytes + kHeaderSize, uint8_t(0));
    putU32(bytes + kHdrRoot, root);
    putU32(bytes + kHdrFreeList, freeList);
    putU16(bytes + kHdrKeyLength, kDirectoryKeyLength);
    bytes[kHdrOptions] = kFileHeaderOptions;
    bytes[kHdrSignature] = 1;
    writePageSizes(bytes);
    // Length 1 is just the NUL, which the zero fill already supplied for both empty texts.
    putU16(bytes + kHdrExprTotal, 1);
    putU16(bytes + kHdrForLength, 1);
    putU16(bytes + kHdrExprLength, 1);
}

Status encodeTagHeader(const TreeHeader& h, uint8_t* bytes)
{
    const size_t exprLength = h.expression.size() + 1;
    const size_t forLength = h.filter.size() + 1;
    // Tested before the buffer is touched, so a failed call leaves `bytes` as it was. Two NULs
    // leave 510 of the 512 bytes for text.
    if (exprLength + forLength > kPoolSize) {
        return Status::invalidArgument(
            "key and FOR expressions are longer than 510 characters together");
    }
    std::fill(bytes, bytes + kHeaderSize, uint8_t(0));
    putU32(bytes + kHdrRoot, h.root);
    putU16(bytes + kHdrKeyLength, h.keyLength);
    bytes[kHdrOptions] = h.options;
    bytes[kHdrSignature] = 1;
    writePageSizes(bytes);
    putU16(bytes + kHdrOrder, h.descending ? 1 : 0);
    putU16(bytes + kHdrExprTotal, uint16_t(exprLength));
    putU16(bytes + kHdrForLength, uint16_t(forLength));
    putU16(bytes + kHdrExprLength, uint16_t(exprLength));
    // Only the characters are copied; the zero fill supplies both NULs.
    std::memcpy(bytes + kHdrPool, h.expression.data(), h.expression.size());
    std::memcpy(bytes + kHdrPool + exprLength, h.filter.data(), h.filter.size());
    return Status::ok();
}

}  // namespace tables::cdx
