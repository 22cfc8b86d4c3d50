// SPDX-License-Identifier: MIT
#include "verify/index_free_list.h"

namespace tables::verify {

using namespace cdx;

// Follows the chain of free pages, where the first four bytes of a page hold the offset of the
// next, until an end mark or the first bad link. Problems go to the callback and the claimed pages
// stay in the shared PageClaims, where the search for unreached pages finds them later.
void walkFreeList(PagedFile& file, uint32_t head, PageClaims& claims, uint32_t part,
                  const std::function<void(std::string)>& problem)
{
    // Both ends are in use: 0 by this engine and the other one, -1 by some writers.
    uint32_t page = head;
    std::string from = "the free list's head";
    while (page != 0 && page != kNoPage) {
        const std::string link = from + " points to " + std::to_string(page);
        // The sum is made in 64 bits, so an offset near 2^32 cannot wrap round and pass. This test
        // must come before claim(), which expects a page boundary inside the file.
        if (page % kPageSize != 0 || page < kHeaderSize ||
            uint64_t(page) + kPageSize > file.size()) {
            problem("free list: " + link + ", not a page of the file past its header");
            return;
        }
        // The loop goes on only with a page newly claimed, so even a circular list ends after at
        // most as many steps as the file has pages.
        if (!claims.claim(page, part)) {
            problem("free list: " + link +
                    (claims.partOf(page) == part ? ", met before: the list loops"
                                                 : ", which belongs to " + claims.ownerOf(page)));
            return;
        }
        uint8_t next[4];
        const Status read = file.read(page, next, sizeof next);
        if (!read.isOk()) {
            problem("free list: page " + std::to_string(page) + ": " + read.message());
            return;
        }
        // Kept for the next message, which names the page holding the bad link and not just its
        // target.
        from = "free page " + std::to_string(page);
        page = getU32(next);
    }
}

}  // namespace tables::verify
