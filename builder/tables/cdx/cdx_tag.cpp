// SPDX-License-Identifier: MIT
#include "cdx/cdx_tag.h"

#include <algorithm>

namespace tables::cdx {

// Turns a tag's stored header into a working index: compiles the key expression and optional FOR
// filter, derives keys from records, and runs edits and lookups on the tag's tree. A record passes
// through includes() and makeKey(), and the key they yield goes to insert() or remove(). Tree and
// tag share one node store, so an operation that reached the tree trims the cache once it is
// finished, and errors from there gain the tag's name.
Result<std::unique_ptr<CdxTag>> CdxTag::make(NodeStore& store, std::string name,
                                             uint32_t headerPage, const TreeHeader& header,
                                             const RecordLayout& layout)
{
    const std::string prefix = "tag " + name + ": ";
    auto refuse = [&](const std::string& text, const std::string& reason) {
        return Status::unsupported(prefix + "cannot evaluate expression '" + text + "': " + reason);
    };
    Result<KeyExpression> key = KeyExpression::compile(header.expression, layout);
    if (!key.ok()) return refuse(header.expression, key.status().message());
    // Character keys take the tag's length (blank padded or cut); binary keys must match exactly.
    const KeyExpression::Type type = key.value().type();
    if (type != KeyExpression::Type::Character && key.value().keyLength() != header.keyLength) {
        return refuse(header.expression, "it gives " + std::to_string(key.value().keyLength()) +
                                             "-byte keys, the tag holds " +
                                             std::to_string(header.keyLength));
    }
    std::optional<KeyExpression> filter;
    if (!header.filter.empty()) {
        Result<KeyExpression> compiled = KeyExpression::compile(header.filter, layout);
        if (!compiled.ok()) return refuse(header.filter, compiled.status().message());
        if (compiled.value().type() != KeyExpression::Type::Logical) {
            return refuse(header.filter, "a FOR condition must be true or false");
        }
        filter = std::move(compiled).value();
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<CdxTag>(new CdxTag(store, std::move(name), headerPage, header,
                                              std::move(key).value(), std::move(filter)));
}

CdxTag::CdxTag(NodeStore& store, std::string name, uint32_t headerPage, const TreeHeader& header,
               KeyExpression key, std::optional<KeyExpression> filter)
    : m_store(store),
      m_name(std::move(name)),
      m_headerPage(headerPage),
      m_unique((header.options & kOptUnique) != 0),
      m_descending(header.descending),
      m_key(std::move(key)),
      m_filter(std::move(filter)),
      m_filterText(header.filter),
      m_tree(store, header.root, header.keyLength, m_key.padByte())
{
}

// With a 10-byte tag, a 12-byte character result loses its last two bytes and an 8-byte one gains
// two blanks. For other types make() has already required equal lengths.
void CdxTag::makeKey(const uint8_t* record, std::string& key) const
{
    m_key.makeKey(record, key);
    key.resize(keyLength(), ' ');
}

// The filter counts too: a change there can bring the record into the tag or take it out while its
// key stays the same.
bool CdxTag::keyMayDiffer(const uint8_t* before, const uint8_t* after) const
{
    return !m_key.readsSame(before, after) || (m_filter && !m_filter->readsSame(before, after));
}

// Key spans come first, then the filter's, neither sorted nor merged, so bytes that both
// expressions read can appear twice.
std::vector<std::pair<uint32_t, uint32_t>> CdxTag::bytesRead() const
{
    std::vector<std::pair<uint32_t, uint32_t>> spans = m_key.bytesRead();
    if (m_filter)
        spans.insert(spans.end(), m_filter->bytesRead().begin(), m_filter->bytesRead().end());
    return spans;
}

// A 10-byte field under an 8-byte tag fails the last test, because its keys are cut and no longer
// equal the field.
bool CdxTag::keysAreField(const FieldInfo& field) const
{
    const FieldInfo* alone = m_key.fieldAlone();
    return !m_filter && alone != nullptr && alone->offset == field.offset &&
           alone->width == field.width && keyLength() == field.width;
}

bool CdxTag::includes(const uint8_t* record) const
{
    return !m_filter || m_filter->isTrue(record);
}

Status CdxTag::checked(std::string_view key) const
{
    if (key.size() != keyLength()) {
        return Status::invalidArgument("tag " + m_name + ": key of " + std::to_string(key.size()) +
                                       " bytes, the tag holds " + std::to_string(keyLength()));
    }
    return Status::ok();
}

// The argument is evaluated before the body runs, so the tree has finished with its node pointers
// when trim() may free them. Trimming happens after a failure too, and the operation's own error
// wins over one from the trim.
Status CdxTag::done(Status status)
{
    Status trimmed = m_store.trim();
    if (status.isOk()) status = trimmed;
    if (status.isOk()) return status;
    return status.withContext("tag " + m_name);
}

Result<std::optional<IndexEntry>> CdxTag::done(Result<std::optional<IndexEntry>> result)
{
    Status trimmed = m_store.trim();
    if (!result.ok()) return result.status().withContext("tag " + m_name);
    if (!trimmed.isOk()) return trimmed.withContext("tag " + m_name);
    return result;
}

Status CdxTag::insert(std::string_view key, uint32_t recno)
{
    TABLES_RETURN_IF_ERROR(checked(key));
    // Entries sort by key, then record number, so searching from record 0 finds the key's lowest
    // holder.
    if (m_unique) {
        // One entry per key, for the lowest record number that has it.
        Result<std::optional<IndexEntry>> holder = m_tree.firstNotBelow(key, 0);
        if (!holder.ok()) return done(holder.status());
        if (holder.value() && holder.value()->key == key) {
            // If record 7 holds the key, inserting 12 changes nothing and still succeeds, while
            // inserting 3 removes 7 first.
            if (holder.value()->recno <= recno) return done(Status::ok());
            Status removed = m_tree.remove(key, holder.value()->recno);
            if (!removed.isOk()) return done(removed);
        }
    }
    return done(m_tree.insert(key, recno));
}

// An entry that is absent gives notFound. In a unique tag that includes a record whose key is held
// by a lower record number.
Status CdxTag::remove(std::string_view key, uint32_t recno)
{
    TABLES_RETURN_IF_ERROR(checked(key));
    return done(m_tree.remove(key, recno));
}

// Gives the lowest record number stored under the key, or an empty optional. For a 5-byte tag
// padded with blanks, "AB" is sought with three blanks added, "ABCDE " as "ABCDE", and "ABCDEF"
// matches nothing.
Result<std::optional<uint32_t>> CdxTag::seek(std::string_view key)
{
    // A key of the tag's length (a table pads it so) is searched as it is.
    std::string_view padded = key;
    if (key.size() != keyLength()) {
        m_padded.assign(key.substr(0, std::min<size_t>(key.size(), keyLength())));
        // Bytes past the key length can only match when they are padding.
        for (size_t i = m_padded.size(); i < key.size(); ++i) {
            if (key[i] != m_tree.pad()) return std::optional<uint32_t>();
        }
        m_padded.resize(keyLength(), m_tree.pad());
        padded = m_padded;
    }
    Result<std::optional<uint32_t>> found = m_tree.find(padded);
    Status trimmed = m_store.trim();
    if (!found.ok()) return found.status().withContext("tag " + m_name);
    if (!trimmed.isOk()) return trimmed.withContext("tag " + m_name);
    return found;
}

Result<std::optional<IndexEntry>> CdxTag::first()
{
    return done(m_tree.first());
}
Result<std::optional<IndexEntry>> CdxTag::last()
{
    return done(m_tree.last());
}

// Searches by value, not by a remembered position, so `after` need not still be in the tree. Equal
// keys continue by record number: (K, 5) is followed by (K, 9) if nothing lies between.
Result<std::optional<IndexEntry>> CdxTag::next(const IndexEntry& after)
{
    TABLES_RETURN_IF_ERROR(checked(after.key));
    return done(m_tree.firstAbove(after.key, after.recno));
}

// Gives the greatest entry below the pair, or an empty optional at the start of the tree.
Result<std::optional<IndexEntry>> CdxTag::previous(const IndexEntry& before)
{
    TABLES_RETURN_IF_ERROR(checked(before.key));
    return done(m_tree.lastBelow(before.key, before.recno));
}

}  // namespace tables::cdx
