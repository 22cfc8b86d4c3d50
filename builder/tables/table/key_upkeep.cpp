// SPDX-License-Identifier: MIT
#include "table/key_upkeep.h"

namespace tables {

void KeyUpkeep::noteTagFields(const RecordLayout& layout, CompoundIndex* index)
{
    const std::vector<FieldInfo>& fields = layout.fields();
    m_fieldInTags.assign(fields.size(), 0);
    m_flagInTags = false;
    for (size_t t = 0; index != nullptr && t < index->tagCount(); ++t) {
        for (const auto& [offset, length] : index->tag(t).bytesRead()) {
            if (offset == 0) m_flagInTags = true;
            for (size_t f = 0; f < fields.size(); ++f) {
                if (fields[f].offset < offset + length &&
                    offset < fields[f].offset + fields[f].width) {
                    m_fieldInTags[f] = 1;
                }
            }
        }
    }
}

Status KeyUpkeep::moveEveryKey(CompoundIndex& index, IndexTag* chosen, const std::string& record,
                               uint32_t recno, bool appended, RecordSource& records)
{
    for (size_t i = 0; i < index.tagCount(); ++i) {
        IndexTag& tag = index.tag(i);
        TABLES_RETURN_IF_ERROR(moveKeys(tag, &tag == chosen, record, recno, appended, records));
    }
    return Status::ok();
}

Status KeyUpkeep::moveKeys(IndexTag& tag, bool chosen, const std::string& record, uint32_t recno,
                           bool appended, RecordSource& records)
{
    const auto* now = reinterpret_cast<const uint8_t*>(record.data());
    const bool inNow = tag.includes(now);
    if (appended) {
        if (!inNow) return Status::ok();
        tag.makeKey(now, m_key);
        if (chosen) notePosition(recno);
        return tag.insert(m_key, recno);
    }
    const auto* before = reinterpret_cast<const uint8_t*>(m_original.data());
    if (!tag.keyMayDiffer(before, now)) return Status::ok();
    const bool inBefore = tag.includes(before);
    if (!inBefore && !inNow) return Status::ok();
    if (inBefore) tag.makeKey(before, m_oldKey);
    if (inNow) tag.makeKey(now, m_key);
    if (inBefore && inNow && m_oldKey == m_key) return Status::ok();
    if (inBefore) TABLES_RETURN_IF_ERROR(removeKey(tag, m_oldKey, recno, records));
    if (inNow) TABLES_RETURN_IF_ERROR(tag.insert(m_key, recno));
    // A walk goes on from where the key went; from where it was, when it left the tag.
    if (chosen && inNow) notePosition(recno);
    return Status::ok();
}

// The record's key (just made in m_key) is its place in the chosen tag.
void KeyUpkeep::notePosition(uint32_t recno)
{
    m_position.key = m_key;
    m_position.recno = recno;
    m_positionKnown = true;
}

// A unique tag holds each key once, for the lowest record that has it. When
// that record's key goes, the next lowest record with the key takes its place.
Status KeyUpkeep::removeKey(IndexTag& tag, const std::string& key, uint32_t recno,
                            RecordSource& records)
{
    if (!tag.unique()) return tag.remove(key, recno);
    Result<std::optional<uint32_t>> holder = tag.seek(key);
    if (!holder.ok()) return holder.status();
    if (holder.value() != recno) return Status::ok();  // another record holds the key
    TABLES_RETURN_IF_ERROR(tag.remove(key, recno));
    const uint32_t count = records.recordCount();
    std::string candidateKey;
    for (uint32_t r = 1; r <= count; ++r) {
        if (r == recno) continue;
        TABLES_RETURN_IF_ERROR(records.readRecord(r, m_scan));
        const auto* bytes = reinterpret_cast<const uint8_t*>(m_scan.data());
        if (!tag.includes(bytes)) continue;
        tag.makeKey(bytes, candidateKey);
        if (candidateKey == key) return tag.insert(key, r);
    }
    return Status::ok();
}

}  // namespace tables
