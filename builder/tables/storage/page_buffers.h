// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tables {

// Page buffers of closed files, kept for the files opened next. A program
// that opens one table after another would otherwise hand its page memory
// back to the system at each close and fault it in again, page by page and
// zeroed, at the next open: for a table read whole, that costs more than
// reading it. Safe to use from several threads.
class PageBuffers {
public:
    // Keeps at most `keptBytes` in all; what would go past that is freed.
    explicit PageBuffers(size_t keptBytes) : m_limit(keptBytes) {}

    // The buffers the files of this program share: 64 MiB, the default page
    // cache of one table. Builds with the address sanitizer keep none, so that
    // a page used after its file closed is caught rather than served anew.
    static PageBuffers& shared();

    // A buffer of `bytes`, the one given back last of that size if any; its
    // contents are undefined.
    std::unique_ptr<uint8_t[]> take(size_t bytes);
    // Keeps `buffer`, `bytes` long, for a later take(), or frees it.
    void give(std::unique_ptr<uint8_t[]> buffer, size_t bytes);

    size_t keptBytes() const;

private:
    const size_t m_limit;
    mutable std::mutex m_lock;
    // Buffers by size: files use one or two page sizes.
    std::vector<std::pair<size_t, std::vector<std::unique_ptr<uint8_t[]>>>> m_bySize;
    size_t m_kept = 0;
};

}  // namespace tables
