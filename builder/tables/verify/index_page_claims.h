// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cdx/cdx_format.h"

namespace tables::verify {

// Which part of an index file (its header, the tag directory, a tag's header
// or tree) each 512-byte page belongs to, so that no page serves two parts or
// one part twice. Checks of the free list and of pages no part reaches would
// read the same claims.
class PageClaims {
public:
    explicit PageClaims(uint64_t fileSize) : m_owner(size_t(fileSize / cdx::kPageSize), 0) {}

    // Names a part for claim(); the name shows in problems ("tag KEY").
    uint32_t part(std::string name)
    {
        m_parts.push_back(std::move(name));
        return uint32_t(m_parts.size());
    }

    // Claims the page at byte `offset` (a page boundary inside the file) for
    // `part`: true when no part had it, else the first claim stays.
    bool claim(uint32_t offset, uint32_t part)
    {
        uint32_t& owner = m_owner.at(offset / cdx::kPageSize);
        if (owner != 0) return false;
        owner = part;
        return true;
    }
    // The part that claimed the page at `offset`.
    const std::string& ownerOf(uint32_t offset) const
    {
        static const std::string none = "nothing";
        const uint32_t owner = m_owner.at(offset / cdx::kPageSize);
        return owner == 0 ? none : m_parts[owner - 1];
    }

    uint32_t partOf(uint32_t offset) const { return m_owner.at(offset / cdx::kPageSize); }
    // The whole pages (byte offsets) that no part claimed, in file order.
    std::vector<uint32_t> unclaimed() const
    {
        std::vector<uint32_t> pages;
        for (size_t i = 0; i < m_owner.size(); ++i)
            if (m_owner[i] == 0) pages.push_back(uint32_t(i * cdx::kPageSize));
        return pages;
    }

private:
    std::vector<uint32_t> m_owner;  // by page number; 0 when unclaimed
    std::vector<std::string> m_parts;
};

}  // namespace tables::verify
