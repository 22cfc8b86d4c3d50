// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "cdx/cdx_header.h"
#include "cdx/cdx_node_store.h"
#include "cdx/cdx_tree.h"
#include "cdx/compound_index.h"
#include "expr/key_expression.h"

namespace tables::cdx {

// One tag of an open compound index: its header facts, compiled expressions
// and tree. Every public call ends by trimming the node cache.
class CdxTag final : public IndexTag {
public:
    // Compiles the header's expressions; a tag the engine cannot evaluate is an
    // error naming the tag and its expression.
    static Result<std::unique_ptr<CdxTag>> make(NodeStore& store, std::string name,
                                                uint32_t headerPage, const TreeHeader& header,
                                                const RecordLayout& layout);

    uint32_t headerPage() const { return m_headerPage; }

    const std::string& name() const override { return m_name; }
    const std::string& expression() const override { return m_key.text(); }
    // Empty when the tag has no FOR condition.
    const std::string& filter() const override { return m_filterText; }
    bool unique() const override { return m_unique; }
    // Only reports the header's flag: first(), last(), next() and previous() follow the tree's
    // ascending order either way.
    bool descending() const override { return m_descending; }
    uint16_t keyLength() const override { return m_tree.keyLength(); }
    // The length the expression itself gives. It can differ from keyLength() for character keys
    // only.
    uint16_t expressionKeyLength() const override { return m_key.keyLength(); }
    char keyType() const override { return m_key.keyType(); }

    void makeKey(const uint8_t* record, std::string& key) const override;
    bool includes(const uint8_t* record) const override;
    bool keyMayDiffer(const uint8_t* before, const uint8_t* after) const override;
    std::vector<std::pair<uint32_t, uint32_t>> bytesRead() const override;
    bool keysAreField(const FieldInfo& field) const override;

    Status insert(std::string_view key, uint32_t recno) override;
    Status remove(std::string_view key, uint32_t recno) override;
    Result<std::optional<uint32_t>> seek(std::string_view key) override;
    Result<std::optional<IndexEntry>> first() override;
    Result<std::optional<IndexEntry>> last() override;
    Result<std::optional<IndexEntry>> next(const IndexEntry& after) override;
    Result<std::optional<IndexEntry>> previous(const IndexEntry& before) override;

private:
    // Private so that tags come from make(), which has compiled the expressions and compared the
    // key lengths.
    CdxTag(NodeStore& store, std::string name, uint32_t headerPage, const TreeHeader& header,
           KeyExpression key, std::optional<KeyExpression> filter);
    // Guards the calls that need a key of exactly the tag's length; seek() adjusts its key
    // instead.
    Status checked(std::string_view key) const;
    // Call it last, with no node pointer still in use, since the trim inside can evict nodes.
    Status done(Status status);
    Result<std::optional<IndexEntry>> done(Result<std::optional<IndexEntry>> result);

    // Held by reference and also used by m_tree, so the store must outlive the tag.
    NodeStore& m_store;
    std::string m_name;
    uint32_t m_headerPage;
    bool m_unique;
    bool m_descending;
    // Must stay declared before m_tree: members are initialised in declaration order, and the
    // tree's pad byte is taken from this one.
    KeyExpression m_key;
    // Without a value, every record belongs to the tag.
    std::optional<KeyExpression> m_filter;
    std::string m_filterText;
    Tree m_tree;
    std::string m_padded;  // seek key buffer, reused
};

}  // namespace tables::cdx
