// SPDX-License-Identifier: MIT
#pragma once

#include "tables/xbase.h"

namespace vessa {

// Owns one open table and closes it on every way out of the scope, an error
// included, so that what was written stays stored and the index stays right.
// A caller that must know whether the close committed calls close() itself.
class TableHandle {
public:
    explicit TableHandle(xbase::DATA4* data) : m_data(data) {}
    ~TableHandle() { close(); }
    TableHandle(const TableHandle&) = delete;
    TableHandle& operator=(const TableHandle&) = delete;

    xbase::DATA4* get() const { return m_data; }
    explicit operator bool() const { return m_data != nullptr; }

    // Commits and closes (within a run: stores, for the run's commit);
    // answers the table services' status (0 when every change is stored;
    // otherwise they were rolled back).
    int close()
    {
        const int status = m_data ? xbase::d4close(m_data) : xbase::r4success;
        m_data = nullptr;
        return status;
    }

private:
    xbase::DATA4* m_data;
};

}  // namespace vessa
