// SPDX-License-Identifier: MIT
#pragma once

// A table seen from inside the engine: its index, its chosen tag and its
// table file, whose types are the engine's own. For the engine's code, its
// tests, the benchmarks and the fuzz targets; callers see tables/table.h.

#include "tables/table.h"

namespace tables {

struct TableInternals {
    // The open index; null when the table has none or is closed.
    static CompoundIndex* index(Table& table);
    // The tag chosen for seek, top and skip; null for physical order.
    static IndexTag* selectedTag(const Table& table) { return table.m_tag; }
    // The table file's pages as they stand.
    static PagedFile& file(Table& table);
};

}  // namespace tables
