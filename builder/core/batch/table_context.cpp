// SPDX-License-Identifier: MIT
#include "batch/table_context.h"

#include "tables/xbase.h"

namespace vessa {

// Makes one table-service context, forwards the cache settings to it, and closes it together with
// its open tables on destruction.
TableContext::TableContext() : m_code(xbase::code4init()) {}

TableContext::~TableContext()
{
    xbase::CloseData(m_code);
}

void TableContext::setCachePages(size_t pages)
{
    xbase::code4cachePages(m_code, pages);
}

void TableContext::setMemoryBudget(size_t bytes)
{
    xbase::code4memoryBudget(m_code, bytes);
}

}  // namespace vessa
