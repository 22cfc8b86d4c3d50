// SPDX-License-Identifier: MIT
#include "storage/page_buffers.h"

#include <pthread.h>

#include <system_error>
#include <utility>

#include "storage/sanitized_build.h"

namespace tables {

namespace {
PageBuffers* g_shared = nullptr;
}

PageBuffers& PageBuffers::shared()
{
    // Never destroyed: files may still close while the program exits.
    static PageBuffers* const instance = [] {
        g_shared = new PageBuffers(kSanitized ? 0 : size_t(64) << 20);
        // A child of fork() has only the thread that forked: the lock is
        // taken across the fork so that the child's copy is free, and the
        // child makes every block itself.
        ::pthread_atfork([] { g_shared->m_lock.lock(); }, [] { g_shared->m_lock.unlock(); },
                         [] {
                             g_shared->m_withoutMaker = true;
                             g_shared->m_makingAhead = false;
                             g_shared->m_aheadWanted = false;
                             g_shared->m_lock.unlock();
                         });
        return g_shared;
    }();
    return *instance;
}

PageBuffers::~PageBuffers()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
    }
    m_aheadChanged.notify_all();
    if (m_maker.joinable() && !m_withoutMaker) m_maker.join();
}

PageBlock PageBuffers::take(size_t pageBytes, bool huge)
{
    if (pageBytes <= PageBlock::kBytes) {
        std::unique_lock<std::mutex> hold(m_lock);
        if (!m_kept.empty()) {
            PageBlock block = std::move(m_kept.back());
            m_kept.pop_back();
            return block;
        }
        if (huge && !kSanitized && !m_withoutMaker) {
            // A block being made is nearly there: waiting for it costs less
            // than clearing another.
            m_aheadChanged.wait(hold, [this] { return !m_makingAhead; });
            PageBlock block = std::move(m_ahead);
            hold.unlock();
            askForBlockAhead();
            if (block) return block;
        }
    }
    return PageBlock::make(pageBytes, huge);
}

void PageBuffers::askForBlockAhead()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_aheadWanted = true;
        if (!m_maker.joinable()) {
            try {
                m_maker = std::thread(&PageBuffers::makeBlocksAhead, this);
            } catch (const std::system_error&) {
                m_aheadWanted = false;  // no thread to spare: every block is made when taken
                return;
            }
        }
    }
    m_aheadChanged.notify_all();
}

void PageBuffers::makeBlocksAhead()
{
    std::unique_lock<std::mutex> hold(m_lock);
    while (true) {
        m_aheadChanged.wait(hold, [this] { return m_stopping || (m_aheadWanted && !m_ahead); });
        if (m_stopping) return;
        m_aheadWanted = false;
        m_makingAhead = true;
        hold.unlock();
        PageBlock block;
        try {
            block = PageBlock::make(PageBlock::kBytes, true);
            block.populate();
        } catch (const std::bad_alloc&) {
            // No memory to spare: the next take() makes its own and meets the shortage there.
        }
        hold.lock();
        m_ahead = std::move(block);
        m_makingAhead = false;
        m_aheadChanged.notify_all();
    }
}

bool PageBuffers::blockAhead() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return bool(m_ahead);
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
