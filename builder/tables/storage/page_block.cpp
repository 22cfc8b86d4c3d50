// SPDX-License-Identifier: MIT
#include "storage/page_block.h"

#include <sys/mman.h>

#include <new>
#include <utility>

#include "storage/sanitized_build.h"

namespace tables {

namespace {
// kBytes of fresh memory on a kBytes boundary: twice that mapped, and the
// ends beyond the boundary given back.
uint8_t* mapAlignedBlock()
{
    constexpr size_t kBytes = PageBlock::kBytes;
    void* mapped =
        ::mmap(nullptr, 2 * kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto* start = static_cast<uint8_t*>(mapped);
    const uintptr_t at = reinterpret_cast<uintptr_t>(start);
    auto* aligned = reinterpret_cast<uint8_t*>((at + kBytes - 1) & ~uintptr_t(kBytes - 1));
    if (aligned > start) ::munmap(start, size_t(aligned - start));
    const uint8_t* end = start + 2 * kBytes;
    if (aligned + kBytes < end) ::munmap(aligned + kBytes, size_t(end - (aligned + kBytes)));
    return aligned;
}
}  // namespace

PageBlock PageBlock::make(size_t pageBytes, bool huge)
{
    PageBlock block;
    if (kSanitized || pageBytes > kBytes) {
        block.m_data = new uint8_t[pageBytes];
        block.m_size = pageBytes;
        return block;
    }
    block.m_data = mapAlignedBlock();
    if (block.m_data == nullptr) throw std::bad_alloc();
    block.m_size = kBytes;
    block.m_mapped = true;
    // Only a hint: without huge pages the block is ordinary memory.
    if (huge) ::madvise(block.m_data, kBytes, MADV_HUGEPAGE);
    return block;
}

void PageBlock::populate()
{
    if (!m_mapped) return;
    // A write to each page, not MADV_POPULATE_WRITE: the advice holds the
    // process's lock on its memory map while the system clears the block, and
    // a thread that grows its heap meanwhile (the build, for its index) waits
    // for it; a write's fault locks only the block's own mapping.
    constexpr size_t kSmallPage = 4096;
    for (size_t at = 0; at < m_size; at += kSmallPage)
        static_cast<volatile uint8_t*>(m_data)[at] = 0;
}

PageBlock::PageBlock(PageBlock&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, false))
{
}

PageBlock& PageBlock::operator=(PageBlock&& other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, false);
    }
    return *this;
}

PageBlock::~PageBlock()
{
    release();
}

void PageBlock::release()
{
    if (m_data == nullptr) return;
    if (m_mapped) {
        ::munmap(m_data, m_size);
    } else {
        delete[] m_data;
    }
    m_data = nullptr;
    m_size = 0;
    m_mapped = false;
}

}  // namespace tables
