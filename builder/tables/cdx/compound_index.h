// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/paged_file.h"
#include "tables/record_layout.h"
#include "tables/status.h"
#include "tables/tag_definition.h"

namespace tables {

// Hands the index the records of its table, for building tags and for
// upkeep of unique tags. Records are whole, deletion flag first.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    virtual uint32_t recordCount() const = 0;
    virtual Status readRecord(uint32_t recno, std::string& out) = 0;  // recno from 1
};

// One entry of a tag: its key bytes and the record number it points at.
struct IndexEntry {
    std::string key;
    uint32_t recno = 0;
};

// One tag of a compound index: a B+-tree of (key, record number).
class IndexTag {
public:
    virtual ~IndexTag() = default;

    virtual const std::string& name() const = 0;  // upper case
    virtual const std::string& expression() const = 0;
    virtual const std::string& filter() const = 0;  // empty when none
    virtual bool unique() const = 0;
    virtual bool descending() const = 0;
    virtual uint16_t keyLength() const = 0;
    // The length of the keys the expression gives; a character tag whose
    // header says otherwise has its keys cut or padded to keyLength().
    virtual uint16_t expressionKeyLength() const = 0;
    virtual char keyType() const = 0;  // 'C' character, 'N' numeric/date, 'L' logical

    // The key this tag holds for a record, and whether the record belongs to the tag (FOR).
    virtual void makeKey(const uint8_t* record, std::string& key) const = 0;
    virtual bool includes(const uint8_t* record) const = 0;
    // Whether two versions of a record may differ in key or membership: false
    // when they agree on every byte the key and the FOR condition read.
    virtual bool keyMayDiffer(const uint8_t* before, const uint8_t* after) const = 0;
    // Record bytes the key and the FOR condition read, as (offset, length).
    virtual std::vector<std::pair<uint32_t, uint32_t>> bytesRead() const = 0;
    // Whether every record's key is the bytes of `field` as they stand: the
    // expression is that character field alone, the keys are as wide, and
    // there is no FOR condition.
    virtual bool keysAreField(const FieldInfo& field) const = 0;

    // Upkeep. The table calls these when a record is appended or its key changes.
    virtual Status insert(std::string_view key, uint32_t recno) = 0;
    virtual Status remove(std::string_view key, uint32_t recno) = 0;

    // The record of the first entry whose key equals `key` (shorter keys are
    // padded the way the tag pads: blanks for character keys); nullopt when none.
    virtual Result<std::optional<uint32_t>> seek(std::string_view key) = 0;

    // Walks in stored order (ascending; a descending tag is read backwards by its users).
    virtual Result<std::optional<IndexEntry>> first() = 0;
    virtual Result<std::optional<IndexEntry>> last() = 0;
    virtual Result<std::optional<IndexEntry>> next(const IndexEntry& after) = 0;
    virtual Result<std::optional<IndexEntry>> previous(const IndexEntry& before) = 0;
};

// A FoxPro-style compound index file (.cdx): a tag directory and its tags.
class CompoundIndex {
public:
    virtual ~CompoundIndex() = default;

    // Opens an index; every tag's expressions are compiled against `layout`.
    // A tag whose expression cannot be evaluated is an error naming the tag and expression.
    static Result<std::unique_ptr<CompoundIndex>> open(std::unique_ptr<PagedFile> file,
                                                       const RecordLayout& layout);
    // Makes a new index in an empty file with these tags, built over every record of `records`.
    static Result<std::unique_ptr<CompoundIndex>> create(std::unique_ptr<PagedFile> file,
                                                         const RecordLayout& layout,
                                                         const std::vector<TagDefinition>& tags,
                                                         RecordSource& records);

    // Adds the tags whose names are not present yet; existing tags are left alone.
    virtual Status addMissingTags(const std::vector<TagDefinition>& tags,
                                  RecordSource& records) = 0;
    // Writes the whole index anew over its file: every tag built from the
    // records with the definition it has now, whatever its tree held. The
    // file's pages are reused from its start; those left over go on the free
    // list. Tag objects taken before are gone afterwards.
    virtual Status rebuild(RecordSource& records) = 0;

    virtual size_t tagCount() const = 0;
    virtual IndexTag& tag(size_t i) = 0;
    virtual IndexTag* findTag(std::string_view name) = 0;  // without regard to case

    virtual PagedFile& file() = 0;

    // The index keeps changed pages decoded in memory: this writes them to the
    // file. Call it before committing the journal, or the commit misses them.
    // After a rollback or a failed change the index must be opened again.
    virtual Status flush() = 0;
};

}  // namespace tables
