// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace xbase {
struct CODE4;
}

namespace vessa {

// A program's context of the table services, which its runs work under:
// made when it is constructed, released (with every table still open under
// it) when it goes. The front ends hold one and hand it to RateBuilder.
class TableContext {
public:
    TableContext();
    ~TableContext();
    TableContext(const TableContext&) = delete;
    TableContext& operator=(const TableContext&) = delete;

    // The page cache of each table file opened from now on, in 4 KiB pages;
    // 0 for the default.
    void setCachePages(size_t pages);
    // What one table's page caches may hold, in bytes; 0 for the default.
    void setMemoryBudget(size_t bytes);
    // What the batch run works through; opaque outside the core.
    xbase::CODE4* code() const { return m_code; }

private:
    xbase::CODE4* m_code;
};

}  // namespace vessa
