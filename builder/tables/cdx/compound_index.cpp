// SPDX-License-Identifier: MIT
#include "cdx/compound_index.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "cdx/cdx_header.h"
#include "cdx/cdx_node_store.h"
#include "cdx/cdx_tag.h"
#include "cdx/cdx_tree.h"
#include "cdx/cdx_tree_builder.h"
#include "cdx/tag_name.h"
#include "expr/key_expression.h"

namespace tables {

namespace {

using namespace cdx;

// A wanted tag checked and compiled before anything is written.
struct PreparedTag {
    TagDefinition wanted;  // name upper-cased
    TreeHeader header;
};

// Tree takes keys of exactly keyLength() bytes, so the name is filled up with blanks; loadTags()
// strips them again.
std::string directoryKey(const std::string& name)
{
    std::string key = name;
    key.resize(kDirectoryKeyLength, ' ');
    return key;
}

// Compiles the key and the filter against the layout and fills a header from them, all without
// touching the file. The header's root is not set here; addTag() sets it once the tree is built.
Result<PreparedTag> prepare(const TagDefinition& wanted, const RecordLayout& layout)
{
    PreparedTag p;
    p.wanted = wanted;
    p.wanted.name = upperAscii(wanted.name);
    if (!isTagName(p.wanted.name)) {
        return Status::invalidArgument("tag name '" + wanted.name +
                                       "' is not 1-10 letters, digits or _");
    }
    Result<KeyExpression> key = KeyExpression::compile(wanted.expression, layout);
    if (!key.ok()) {
        return Status::invalidArgument("tag " + p.wanted.name + ": cannot evaluate expression '" +
                                       wanted.expression + "': " + key.status().message());
    }
    if (!wanted.filter.empty()) {
        Result<KeyExpression> filter = KeyExpression::compile(wanted.filter, layout);
        // Compiling is not enough for a filter: one that yields text or a number cannot decide
        // whether a record belongs to the tag.
        if (!filter.ok() || filter.value().type() != KeyExpression::Type::Logical) {
            return Status::invalidArgument(
                "tag " + p.wanted.name + ": cannot evaluate expression '" + wanted.filter + "': " +
                (filter.ok() ? "a FOR condition must be true or false"
                             : filter.status().message()));
        }
    }
    p.header.keyLength = key.value().keyLength();
    p.header.options = uint8_t(kTagHeaderOptions | (wanted.unique ? kOptUnique : 0) |
                               (wanted.filter.empty() ? 0 : kOptFor));
    p.header.descending = wanted.descending;
    p.header.expression = wanted.expression;
    p.header.filter = wanted.filter;
    // A trial encoding whose bytes are thrown away: a definition that does not fit a header fails
    // here, not in addTag() after pages have been taken.
    uint8_t scratch[kHeaderSize];
    TABLES_RETURN_IF_ERROR(encodeTagHeader(p.header, scratch).withContext("tag " + p.wanted.name));
    return p;
}

// Ties the tag directory to the tag objects. In the directory tree a tag's padded name is the key
// and the offset of its header page stands where a record number would; that header in turn gives
// the root of the tag's own tree. The directory and the tags share one NodeStore, and so one free
// list and one set of changed nodes.
class CdxIndex final : public CompoundIndex {
public:
    CdxIndex(std::unique_ptr<PagedFile> file, const RecordLayout& layout, uint32_t directoryRoot,
             uint32_t freeHead)
        : m_file(std::move(file)),
          m_layout(layout),
          m_store(*m_file, freeHead),
          m_directory(std::make_unique<Tree>(m_store, directoryRoot, kDirectoryKeyLength, ' '))
    {
    }

    Status loadTags();
    Status addTag(const PreparedTag& tag, RecordSource& records);

    Status addMissingTags(const std::vector<TagDefinition>& tags, RecordSource& records) override;
    Status rebuild(RecordSource& records) override;
    size_t tagCount() const override { return m_tags.size(); }
    IndexTag& tag(size_t i) override { return *m_tags[i]; }
    IndexTag* findTag(std::string_view name) override
    {
        for (auto& t : m_tags) {
            if (equalsIgnoringCase(t->name(), name)) return t.get();
        }
        return nullptr;
    }
    PagedFile& file() override { return *m_file; }
    Status flush() override { return m_store.flush(); }

private:
    // The order of these members matters: m_store refers to *m_file, and the directory and the
    // tags refer to m_store. Members are destroyed in reverse, so each goes before what it refers
    // to.
    std::unique_ptr<PagedFile> m_file;
    RecordLayout m_layout;
    NodeStore m_store;
    std::unique_ptr<Tree> m_directory;
    // Held by pointer so that a tag keeps its address when addMissingTags() makes the vector grow.
    std::vector<std::unique_ptr<CdxTag>> m_tags;
};

Status CdxIndex::loadTags()
{
    Result<std::optional<IndexEntry>> entry = m_directory->first();
    while (true) {
        if (!entry.ok()) return entry.status().withContext("tag directory");
        if (!entry.value()) break;
        const IndexEntry current = *entry.value();
        std::string name = current.key;
        // The length 2 is needed because the set holds a NUL, which would otherwise end the
        // string. For a name of blanks only, find_last_not_of gives npos, npos + 1 is 0, and the
        // whole name is erased.
        name.erase(name.find_last_not_of(std::string(" \0", 2)) + 1);
        const uint32_t page = current.recno;
        // The sum is made in 64 bits: in 32 bits an offset such as 4294966784 would wrap round to
        // a small number and pass as inside the file.
        if (page % kPageSize != 0 || page < kHeaderSize ||
            uint64_t(page) + kHeaderSize > m_file->size()) {
            return Status::corruption("tag " + name + ": header offset " + std::to_string(page) +
                                      " outside the file");
        }
        uint8_t bytes[kHeaderSize];
        TABLES_RETURN_IF_ERROR(m_file->read(page, bytes, kHeaderSize));
        Result<TreeHeader> header = decodeHeader(bytes, m_file->size());
        if (!header.ok()) return header.status().withContext("tag " + name + " header");
        Result<std::unique_ptr<CdxTag>> tag =
            CdxTag::make(m_store, name, page, header.value(), m_layout);
        if (!tag.ok()) return tag.status();
        m_tags.push_back(std::move(tag).value());
        // Steps to the entry strictly after the current (name, offset) pair; its status is checked
        // at the top of the loop, as for first().
        entry = m_directory->firstAbove(current.key, current.recno);
    }
    return m_store.trim();
}

// Sorts the keys of every record the tag takes and writes its tree and header.
Status CdxIndex::addTag(const PreparedTag& prepared, RecordSource& records)
{
    // Taken first because both tag objects and the directory entry need the header's offset.
    Result<uint32_t> headerPage = m_store.allocateHeaderPages();
    if (!headerPage.ok()) return headerPage.status();
    // A first tag object, before the tree exists, makes the keys.
    TreeHeader header = prepared.header;
    Result<std::unique_ptr<CdxTag>> made =
        CdxTag::make(m_store, prepared.wanted.name, headerPage.value(), header, m_layout);
    if (!made.ok()) return made.status();
    const CdxTag& shape = *made.value();
    const uint16_t keyLength = shape.keyLength();

    // Keys lie end to end, key i at i * keyLength, with its record number in recnos[i]. Records
    // left out by the filter leave no gap: if only records 1 and 3 are taken, recnos is {1, 3} and
    // index 1 means record 3.
    std::string keys;
    std::vector<uint32_t> recnos;
    std::string record, key;
    const uint32_t count = records.recordCount();
    for (uint32_t r = 1; r <= count; ++r) {
        TABLES_RETURN_IF_ERROR(records.readRecord(r, record));
        // includes() and makeKey() get a bare pointer and cannot see the length, so a short record
        // has to be stopped here.
        if (record.size() < m_layout.recordLength()) {
            return Status::invalidArgument("record " + std::to_string(r) +
                                           " is shorter than the table's records");
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(record.data());
        if (!shape.includes(bytes)) continue;
        shape.makeKey(bytes, key);
        keys += key;
        recnos.push_back(r);
    }
    std::vector<uint32_t> order(recnos.size());
    std::iota(order.begin(), order.end(), 0u);
    // Sorts positions, not the keys themselves. Keys compare as unsigned bytes and equal keys by
    // record number, which gives the ascending (key, recno) order TreeBuilder requires.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const int c = std::memcmp(keys.data() + size_t(a) * keyLength,
                                  keys.data() + size_t(b) * keyLength, keyLength);
        return c != 0 ? c < 0 : recnos[a] < recnos[b];
    });

    TreeBuilder builder(m_store, keyLength, made.value()->keyType() == 'N' ? '\0' : ' ');
    std::string_view previous;
    for (uint32_t i : order) {
        const std::string_view k(keys.data() + size_t(i) * keyLength, keyLength);
        // Sorting has put equal keys side by side, so comparing with the last key added is enough:
        // of records 4 and 7 with one key, only 4 is added. The views stay valid because keys no
        // longer grows.
        if (prepared.wanted.unique && !previous.empty() && k == previous)
            continue;  // lowest record keeps the key
        TABLES_RETURN_IF_ERROR(builder.add(k, recnos[i]));
        previous = k;
    }
    Result<uint32_t> root = builder.finish();
    if (!root.ok()) return root.status();
    header.root = root.value();

    uint8_t bytes[kHeaderSize];
    TABLES_RETURN_IF_ERROR(encodeTagHeader(header, bytes));
    TABLES_RETURN_IF_ERROR(m_file->write(headerPage.value(), bytes, kHeaderSize));
    // The first object was made from a header without a root; this one, which callers will use, is
    // made from the finished header.
    Result<std::unique_ptr<CdxTag>> tag =
        CdxTag::make(m_store, prepared.wanted.name, headerPage.value(), header, m_layout);
    if (!tag.ok()) return tag.status();
    // Comes after the tree and the header are written, so the directory does not name a tag before
    // there is something to point at.
    TABLES_RETURN_IF_ERROR(
        m_directory->insert(directoryKey(prepared.wanted.name), headerPage.value()));
    m_tags.push_back(std::move(tag).value());
    return Status::ok();
}

Status CdxIndex::addMissingTags(const std::vector<TagDefinition>& tags, RecordSource& records)
{
    // Everything is checked before the first byte is written.
    std::vector<PreparedTag> missing;
    for (const TagDefinition& wanted : tags) {
        // Definitions of tags already present are prepared too, so a faulty one is an error even
        // when nothing would be added for it.
        Result<PreparedTag> prepared = prepare(wanted, m_layout);
        if (!prepared.ok()) return prepared.status();
        // Also looks among the tags collected so far: given "Name" and "NAME", both upper-cased to
        // NAME, the first is built and the second ignored.
        const bool known = findTag(prepared.value().wanted.name) != nullptr ||
                           std::any_of(missing.begin(), missing.end(), [&](const PreparedTag& p) {
                               return p.wanted.name == prepared.value().wanted.name;
                           });
        if (!known) missing.push_back(std::move(prepared).value());
    }
    for (const PreparedTag& p : missing) {
        Status added = addTag(p, records);
        if (!added.isOk()) return added.withContext("tag " + p.wanted.name);
    }
    TABLES_RETURN_IF_ERROR(m_store.flush());
    return m_store.trim();
}

Status CdxIndex::rebuild(RecordSource& records)
{
    // Every definition is checked before the first byte is written.
    std::vector<PreparedTag> tags;
    // The definitions are gathered while the tag objects still exist; m_tags.clear() below
    // destroys them.
    for (const auto& tag : m_tags) {
        const TagDefinition definition{tag->name(), tag->expression(), tag->filter(), tag->unique(),
                                       tag->descending()};
        Result<PreparedTag> prepared = prepare(definition, m_layout);
        if (!prepared.ok()) return prepared.status();
        tags.push_back(std::move(prepared).value());
    }
    // As a new file is made: header, the directory's root leaf after it, then the tags.
    m_tags.clear();
    // Reuse starts behind the file header and the directory's root leaf, which are written
    // directly to their fixed places below.
    m_store.reuseFrom(kHeaderSize + kPageSize);
    uint8_t header[kHeaderSize];
    encodeFileHeader(kHeaderSize, 0, header);
    TABLES_RETURN_IF_ERROR(m_file->write(0, header, kHeaderSize));
    TABLES_RETURN_IF_ERROR(Tree::writeEmptyRoot(*m_file, kHeaderSize, kDirectoryKeyLength));
    // The old Tree may have had its root on another page and may remember nodes and finds of the
    // former directory.
    m_directory = std::make_unique<Tree>(m_store, kHeaderSize, kDirectoryKeyLength, ' ');
    for (const PreparedTag& tag : tags) {
        Status added = addTag(tag, records);
        if (!added.isOk()) return added.withContext("tag " + tag.wanted.name);
    }
    // Has to wait until the last tag is built, as only then is it known which old pages are left
    // over.
    TABLES_RETURN_IF_ERROR(m_store.freeRest());
    TABLES_RETURN_IF_ERROR(m_store.flush());
    return m_store.trim();
}

}  // namespace

Result<std::unique_ptr<CompoundIndex>> CompoundIndex::open(std::unique_ptr<PagedFile> file,
                                                           const RecordLayout& layout)
{
    // The least an index can hold is the file header and one page for the directory's root.
    if (file->size() < kHeaderSize + kPageSize) {
        return Status::corruption("index file of " + std::to_string(file->size()) +
                                  " bytes is too short");
    }
    uint8_t bytes[kHeaderSize];
    TABLES_RETURN_IF_ERROR(file->read(0, bytes, kHeaderSize));
    Result<TreeHeader> header = decodeHeader(bytes, file->size());
    if (!header.ok()) return header.status().withContext("index header");
    // The header at offset 0 describes the directory tree. Its key length must match because the
    // directory is opened, and directoryKey() pads, with this fixed length.
    if (header.value().keyLength != kDirectoryKeyLength) {
        return Status::corruption("index header: tag directory key length " +
                                  std::to_string(header.value().keyLength));
    }
    // Some writers end the free list with -1; this one keeps 0 there.
    const uint32_t freeHead = header.value().freeList == kNoPage ? 0 : header.value().freeList;
    // Zero means an empty list and skips the checks. Other values must be page-aligned, lie behind
    // the file header and leave room for a whole page.
    if (freeHead != 0 && (freeHead % kPageSize != 0 || freeHead < kHeaderSize ||
                          uint64_t(freeHead) + kPageSize > file->size())) {
        return Status::corruption("index header: free list starts outside the file");
    }
    auto index = std::make_unique<CdxIndex>(std::move(file), layout, header.value().root, freeHead);
    // Every tag is loaded now, so one bad header or expression makes the whole open fail.
    TABLES_RETURN_IF_ERROR(index->loadTags());
    return std::unique_ptr<CompoundIndex>(std::move(index));
}

Result<std::unique_ptr<CompoundIndex>> CompoundIndex::create(std::unique_ptr<PagedFile> file,
                                                             const RecordLayout& layout,
                                                             const std::vector<TagDefinition>& tags,
                                                             RecordSource& records)
{
    if (file->size() != 0) return Status::invalidArgument("a new index needs an empty file");
    // addMissingTags() checks the definitions again, but by then the header and the directory root
    // are on file. Checking here as well leaves the file empty when a definition is wrong.
    for (const TagDefinition& wanted : tags) {
        Result<PreparedTag> prepared = prepare(wanted, layout);
        if (!prepared.ok()) return prepared.status();
    }
    // File header, then the tag directory's root leaf right after it.
    uint8_t header[kHeaderSize];
    encodeFileHeader(kHeaderSize, 0, header);
    TABLES_RETURN_IF_ERROR(file->write(0, header, kHeaderSize));
    // Written before the index object exists, since its directory Tree expects to find a root at
    // this offset.
    TABLES_RETURN_IF_ERROR(Tree::writeEmptyRoot(*file, kHeaderSize, kDirectoryKeyLength));
    auto index = std::make_unique<CdxIndex>(std::move(file), layout, kHeaderSize, 0);
    TABLES_RETURN_IF_ERROR(index->addMissingTags(tags, records));
    return std::unique_ptr<CompoundIndex>(std::move(index));
}

}  // namespace tables
