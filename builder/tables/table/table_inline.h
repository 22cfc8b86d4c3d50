// SPDX-License-Identifier: MIT
#pragma once

// Table's small private members that its files (table.cpp, table_fields.cpp)
// inline: every operation and every field access asks them.

#include "tables/table.h"

namespace tables {

inline Status Table::usable() const
{
    return !m_closed && m_failure.isOk() ? Status::ok() : unusable();
}

// Mostly the bytes are there already.
inline bool Table::recordReady() const
{
    return m_recno != 0 && !m_closed && (m_loaded || readCurrent());
}

}  // namespace tables
