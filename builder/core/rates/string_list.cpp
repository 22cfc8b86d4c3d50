// SPDX-License-Identifier: MIT
#include "rates/string_list.h"

#include "common/messages.h"
#include "common/run_error.h"

namespace vessa {

// Keeps texts in slots that outlive a clear: m_count tells how many are in use, while m_items may
// hold more. add() overwrites a leftover slot before it grows the vector, and at() checks against
// m_count, so leftovers are never handed out.
void StringList::add(std::string_view text)
{
    if (m_count < m_items.size()) {
        m_items[m_count].assign(text);
    } else {
        m_items.emplace_back(text);
    }
    ++m_count;
}

const std::string& StringList::at(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_count) {
        throw RunError(messages::listIndexOutOfBounds(index));
    }
    return m_items[static_cast<size_t>(index)];
}

}  // namespace vessa
