// SPDX-License-Identifier: MIT
#include "storage/page_buffers.h"

#include <utility>

#include "storage/sanitized_build.h"

namespace tables {

PageBuffers& PageBuffers::shared()
{
    // Never destroyed: files may still close while the program exits.
    static PageBuffers* const instance = new PageBuffers(kSanitized ? 0 : size_t(64) << 20);
    return *instance;
}

PageBlock PageBuffers::take(size_t pageBytes, bool huge)
{
    if (pageBytes <= PageBlock::kBytes) {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_kept.empty()) {
            PageBlock block = std::move(m_kept.back());
            m_kept.pop_back();
            return block;
        }
    }
    return PageBlock::make(pageBytes, huge);
}

void PageBuffers::give(PageBlock block)
{
    if (!block.whole()) return;  // freed on return
    std::lock_guard<std::mutex> hold(m_lock);
    if (PageBlock::kBytes > m_limit - keptBytesHeld()) return;
    m_kept.push_back(std::move(block));
}

size_t PageBuffers::keptBytes() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return keptBytesHeld();
}

}  // namespace tables
