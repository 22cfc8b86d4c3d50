// SPDX-License-Identifier: MIT
#include "storage/page_buffers.h"

namespace tables {

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
}  // namespace

PageBuffers& PageBuffers::shared()
{
    // Never destroyed: files may still close while the program exits.
    static PageBuffers* const instance = new PageBuffers(kSanitized ? 0 : size_t(64) << 20);
    return *instance;
}

std::unique_ptr<uint8_t[]> PageBuffers::take(size_t bytes)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto& [size, buffers] : m_bySize) {
            // A size whose buffers are all taken keeps its empty entry, so an empty list is
            // skipped and the call falls through to a fresh allocation.
            if (size != bytes || buffers.empty()) continue;
            std::unique_ptr<uint8_t[]> buffer = std::move(buffers.back());
            buffers.pop_back();
            // Only buffers held here count; one that is handed out leaves the total until it is
            // given back.
            m_kept -= bytes;
            return buffer;
        }
    }
    // Allocated after the lock is released and left uninitialised, so the caller must fill the
    // buffer before reading it.
    return std::make_unique_for_overwrite<uint8_t[]>(bytes);
}

void PageBuffers::give(std::unique_ptr<uint8_t[]> buffer, size_t bytes)
{
    if (!buffer) return;
    std::lock_guard<std::mutex> hold(m_lock);
    // m_kept never exceeds m_limit, so the subtraction cannot wrap, whereas m_kept + bytes could.
    // With a limit of 0, every non-empty buffer is refused.
    if (bytes > m_limit - m_kept) return;  // freed on return
    auto kind = m_bySize.begin();
    while (kind != m_bySize.end() && kind->first != bytes) ++kind;
    if (kind == m_bySize.end())
        kind = m_bySize.emplace(kind, bytes, std::vector<std::unique_ptr<uint8_t[]>>());
    kind->second.push_back(std::move(buffer));
    m_kept += bytes;
}

size_t PageBuffers::keptBytes() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_kept;
}

}  // namespace tables
