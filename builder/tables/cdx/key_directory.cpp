// SPDX-License-Identifier: MIT
#include "cdx/key_directory.h"

namespace tables::cdx {

// Fills the directory by stepping through the whole tree, each step asking for the first entry
// above the last one seen. A failed step returns its status and no directory.
Result<std::unique_ptr<KeyDirectory>> KeyDirectory::build(Tree& tree)
{
    std::unique_ptr<KeyDirectory> directory(new KeyDirectory());
    // Entries come in key order, and the records of one key in record order:
    // the first seen of a key is its lowest record.
    for (Result<std::optional<IndexEntry>> entry = tree.first();;
         entry = tree.firstAbove(entry.value()->key, entry.value()->recno)) {
        if (!entry.ok()) return entry.status();
        if (!entry.value()) break;
        directory->m_first.try_emplace(entry.value()->key, entry.value()->recno);
    }
    return directory;
}

std::optional<uint32_t> KeyDirectory::find(std::string_view key) const
{
    const auto found = m_first.find(key);
    if (found == m_first.end()) return std::nullopt;
    return found->second;
}

// Keeps the lowest record of the key: with 4 held, 9 changes nothing and 2 replaces it.
void KeyDirectory::inserted(std::string_view key, uint32_t recno)
{
    const auto found = m_first.find(key);
    if (found == m_first.end())
        m_first.emplace(std::string(key), recno);
    else if (recno < found->second)
        found->second = recno;
}

// Must be called after the tree has dropped the entry, as it asks the tree which record comes
// first now. With 4 and 9 under a key, removing 9 changes nothing; removing 4 looks the key up and
// stores 9.
Status KeyDirectory::removed(std::string_view key, uint32_t recno, Tree& tree)
{
    const auto found = m_first.find(key);
    if (found == m_first.end() || found->second != recno) return Status::ok();
    Result<std::optional<uint32_t>> first = tree.find(key);
    if (!first.ok()) return first.status();
    if (first.value())
        found->second = *first.value();
    else
        m_first.erase(found);
    return Status::ok();
}

}  // namespace tables::cdx
