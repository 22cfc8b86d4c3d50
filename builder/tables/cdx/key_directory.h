// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cdx/cdx_tree.h"
#include "tables/status.h"

namespace tables::cdx {

// Every key of a tag with the first record the tag holds it for (the lowest
// record number), in a hash table: what a seek answers, without a descent of
// the tree. Made by one walk of the tag at its first seek, then kept in step
// with each insert and removal, so that a run seeking a key per cell of a
// large table pays a lookup for each, not a descent.
class KeyDirectory {
public:
    static Result<std::unique_ptr<KeyDirectory>> build(Tree& tree);

    std::optional<uint32_t> find(std::string_view key) const;
    // `recno` now holds `key` in the tag.
    void inserted(std::string_view key, uint32_t recno);
    // `recno` no longer holds `key`: the key's first record is asked of the tree.
    Status removed(std::string_view key, uint32_t recno, Tree& tree);

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> m_first;
};

}  // namespace tables::cdx
