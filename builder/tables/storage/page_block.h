// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace tables {

// Memory for a file's cached pages, a block at a time. A block is 2 MiB,
// aligned so that the system can back it with one huge page: a cache of
// thousands of pages then takes a few entries of the processor's address
// translation cache, not one per page, and a walk over a large table stops
// waiting on page-table lookups. In builds with the address sanitizer a
// block is one page, allocated alone, so that a write past a page is caught.
class PageBlock {
public:
    static constexpr size_t kBytes = size_t(2) << 20;

    PageBlock() = default;
    // A block for pages of `pageBytes`; `huge` asks for the huge page, which
    // is worth its memory only to a cache that outgrows one block. Throws
    // std::bad_alloc when the system has no memory to give, as new does.
    static PageBlock make(size_t pageBytes, bool huge);
    PageBlock(PageBlock&& other) noexcept;
    PageBlock& operator=(PageBlock&& other) noexcept;
    PageBlock(const PageBlock&) = delete;
    PageBlock& operator=(const PageBlock&) = delete;
    ~PageBlock();

    uint8_t* data() const { return m_data; }
    // Has the system back every byte of the block now, rather than at the
    // first write to each page. Its contents stay undefined.
    void populate();
    size_t size() const { return m_size; }
    explicit operator bool() const { return m_data != nullptr; }
    // Whether it is a whole block, which another file's pages can use.
    bool whole() const { return m_size == kBytes && m_mapped; }

private:
    void release();

    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    bool m_mapped = false;  // by mmap, else by new[]
};

}  // namespace tables
