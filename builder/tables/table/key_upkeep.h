// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cdx/compound_index.h"
#include "tables/record_layout.h"
#include "tables/status.h"

namespace tables {

// Keeps every tag of a table's index in step with its records. It knows which
// bytes of a record the tags read, keeps the record as it was before the
// first write to such bytes, and when the record is stored moves its keys in
// each tag whose key or filter it changed. It also keeps where the current
// record stands in the chosen tag, since storing the record may move it there.
class KeyUpkeep {
public:
    // Notes which fields (and whether the deletion flag) the tags of `index`
    // read; no index, none.
    void noteTagFields(const RecordLayout& layout, CompoundIndex* index);
    bool tagsRead(size_t fieldPosition) const { return m_fieldInTags[fieldPosition] != 0; }
    bool tagsReadDeletionFlag() const { return m_flagInTags; }

    // Before a write to bytes that tags read: keeps `record` as it was, for
    // the keys it had. Kept once until the record is stored.
    void keepOriginal(const std::string& record)
    {
        if (m_originalKept) return;
        m_original.assign(record);
        m_originalKept = true;
    }

    // After record `recno` was stored as `record` (`appended`: a new one):
    // moves its keys in every tag of `index`. `records` serves a unique tag
    // that looks for the next holder of a key. Inline: most stores change no
    // byte a tag reads, and settle in two compares.
    Status storeKeys(CompoundIndex* index, IndexTag* chosen, const std::string& record,
                     uint32_t recno, bool appended, RecordSource& records)
    {
        const bool keysMayMove = appended || m_originalKept;
        m_originalKept = false;
        if (index == nullptr || !keysMayMove) return Status::ok();
        return moveEveryKey(*index, chosen, record, recno, appended, records);
    }

    // Where the current record stands in the chosen tag: the entry it was
    // reached by, or where storing it moved its key. Unknown after go(),
    // appendBlank() or choosing a tag; skip() then takes the record's own key.
    // Kept rather than re-derived, so that a walk over an index another
    // program left out of date still moves on and ends.
    IndexEntry& position() { return m_position; }
    bool positionKnown() const { return m_positionKnown; }
    void setPositionKnown(bool known) { m_positionKnown = known; }

private:
    Status moveEveryKey(CompoundIndex& index, IndexTag* chosen, const std::string& record,
                        uint32_t recno, bool appended, RecordSource& records);
    Status moveKeys(IndexTag& tag, bool chosen, const std::string& record, uint32_t recno,
                    bool appended, RecordSource& records);
    Status removeKey(IndexTag& tag, const std::string& key, uint32_t recno, RecordSource& records);
    void notePosition(uint32_t recno);

    std::vector<uint8_t> m_fieldInTags;  // by field position: 1 when some tag reads it
    bool m_flagInTags = false;           // a tag reads the deletion flag (DELETED())
    // The record as it was before the first write to bytes some tag reads;
    // valid while m_originalKept. No such write, no key to move.
    std::string m_original;
    bool m_originalKept = false;
    IndexEntry m_position;
    bool m_positionKnown = false;
    std::string m_key, m_oldKey, m_scan;  // reused buffers
};

}  // namespace tables
