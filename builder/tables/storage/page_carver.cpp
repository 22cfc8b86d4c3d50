// SPDX-License-Identifier: MIT
#include "storage/page_carver.h"

#include "storage/page_buffers.h"

namespace tables {

uint8_t* PageCarver::take()
{
    if (!m_spare.empty()) {
        uint8_t* buffer = m_spare.back();
        m_spare.pop_back();
        return buffer;
    }
    if (m_blocks.empty() || m_carved + m_pageBytes > m_blocks.back().size()) {
        // The first block of a file is ordinary memory: a small table's pages
        // would not fill a huge one.
        PageBlock block = PageBuffers::shared().take(m_pageBytes, !m_blocks.empty());
        m_blocks.push_back(std::move(block));
        m_carved = 0;
    }
    uint8_t* buffer = m_blocks.back().data() + m_carved;
    m_carved += m_pageBytes;
    return buffer;
}

void PageCarver::release()
{
    for (PageBlock& block : m_blocks) PageBuffers::shared().give(std::move(block));
    m_blocks.clear();
    m_spare.clear();
    m_carved = 0;
}

}  // namespace tables
