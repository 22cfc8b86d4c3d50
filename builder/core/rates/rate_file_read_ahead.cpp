// SPDX-License-Identifier: MIT
#include "rates/rate_file_read_ahead.h"

#include <system_error>
#include <utility>

namespace vessa {

// Reads planned files on a worker thread, with two slots taking turns: one holds the file given
// out last, the other is filled ahead. plan() starts the first file; read() waits for the worker,
// takes the expected file's slot and starts the next file in the other. While m_busy is set, the
// slot m_ready belongs to the worker, which fills it without the lock. Errors wait in the slot
// until read() raises them for the caller.
RateFileReadAhead::RateFileReadAhead() = default;

RateFileReadAhead::~RateFileReadAhead()
{
    {
        // Set under the lock, so the worker cannot miss the wake-up between testing its condition
        // and sleeping, which would leave join() waiting forever.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

// The checks are made again where the file is read: the thread reads a file
// before its turn, and one that fails them then is read again at its turn.
void RateFileReadAhead::readInto(Slot& slot, const RateFilePath* checked)
{
    slot.refusal.reset();
    slot.error = nullptr;
    try {
        const RateFilePath passed = checked ? *checked : checkRateFilePath(slot.path);
        slot.checked = !passed.refusal;
        if (!slot.checked) return;
        slot.refusal = readRateFileFrame(slot.path, passed, slot.file.frame);
        if (!slot.refusal) slot.file.rows.read(slot.file.frame.lines);
    } catch (...) {
        slot.error = std::current_exception();
    }
}

void RateFileReadAhead::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_busy || m_stopping; });
        if (m_stopping) return;
        Slot& slot = m_slots[m_ready];
        lock.unlock();
        readInto(slot, nullptr);
        lock.lock();
        m_busy = false;
        m_done.notify_all();
    }
}

void RateFileReadAhead::waitIdleLocked(std::unique_lock<std::mutex>& lock)
{
    m_done.wait(lock, [this] { return !m_busy; });
}

void RateFileReadAhead::startLocked(size_t slot, size_t next)
{
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { work(); });
        } catch (const std::system_error&) {
            // Both callers clear m_pending first, so it is still false here and read() takes its
            // unplanned path.
            return;  // without a thread, each file is read at its turn
        }
    }
    m_ready = slot;
    m_next = next;
    m_slots[slot].path = m_plan[next];
    m_pending = true;
    m_busy = true;
    m_wake.notify_one();
}

void RateFileReadAhead::plan(std::vector<std::string> paths)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    waitIdleLocked(lock);
    m_plan = std::move(paths);
    m_pending = false;
    if (!m_plan.empty()) startLocked(1 - m_given, 0);
}

std::optional<std::string> RateFileReadAhead::read(const std::string& path,
                                                   const RateFilePath& checked,
                                                   const ReadRateFile*& file)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    waitIdleLocked(lock);
    const bool planned = m_pending && m_plan[m_next] == path;
    // Copied before startLocked() moves m_ready on: with m_ready at 0, this file comes from slot 0
    // while the thread fills slot 1.
    size_t slot = m_ready;
    if (planned) {
        m_pending = false;
        if (m_next + 1 < m_plan.size()) startLocked(1 - slot, m_next + 1);
    } else {
        m_plan.clear();
        m_pending = false;
        slot = 1 - m_given;
    }
    lock.unlock();
    m_given = slot;
    // The thread is idle or fills the other slot by now, so this one is used without the lock.
    Slot& read = m_slots[slot];
    if (!planned || !read.checked) {
        read.path = path;
        readInto(read, &checked);
    }
    if (read.error) std::rethrow_exception(read.error);
    file = &read.file;
    return read.refusal;
}

}  // namespace vessa
