// SPDX-License-Identifier: MIT
#pragma once

#include "tables/xbase.h"

namespace vessa {

// Owns one open table and closes it on every way out of the scope, an error
// included, so that what was written stays stored and the index stays right.
class TableHandle {
public:
    explicit TableHandle(xbase::DATA4* data) : m_data(data) {}
    ~TableHandle() { close(); }
    TableHandle(const TableHandle&) = delete;
    TableHandle& operator=(const TableHandle&) = delete;

    xbase::DATA4* get() const { return m_data; }
    explicit operator bool() const { return m_data != nullptr; }

    void close()
    {
        if (m_data) xbase::d4close(m_data);
        m_data = nullptr;
    }

private:
    xbase::DATA4* m_data;
};

}  // namespace vessa
