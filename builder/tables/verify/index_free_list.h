// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "storage/paged_file.h"
#include "verify/index_page_claims.h"

namespace tables::verify {

// Walks the free list from the file header's `head` (0 or -1: empty),
// claiming each page for `part`: every link must be a whole page past the
// file header that no tree uses and the list meets once (else it loops). The
// first bad link ends the walk. Run after the trees, so that their pages are
// claimed already.
void walkFreeList(PagedFile& file, uint32_t head, PageClaims& claims, uint32_t part,
                  const std::function<void(std::string)>& problem);

}  // namespace tables::verify
