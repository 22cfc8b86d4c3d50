// SPDX-License-Identifier: MIT
#include "cdx/index_key_counts.h"

#include <set>
#include <string>

namespace tables {

namespace {

// What the records call for in one tag. A plain tag covers every record;
// only a filter or unique keys need the records read.
struct Wanted {
    IndexTag* tag = nullptr;
    uint64_t records = 0;
    std::set<std::string> keys;  // unique tags only
    bool readsRecords() const { return tag->unique() || !tag->filter().empty(); }
    uint64_t count() const { return tag->unique() ? keys.size() : records; }
};

// Entries met walking the tag; stops one past `limit`, as a tree that loops would not end.
Result<uint64_t> walkedEntries(IndexTag& tag, uint64_t limit)
{
    uint64_t entries = 0;
    Result<std::optional<IndexEntry>> entry = tag.first();
    while (entry.ok() && entry.value() && entries <= limit) {
        ++entries;
        const IndexEntry at = *entry.value();
        entry = tag.next(at);
    }
    if (!entry.ok()) return entry.status();
    return entries;
}

}  // namespace

Status checkKeyCounts(CompoundIndex& index, const std::vector<TagDefinition>& tags,
                      RecordSource& records)
{
    std::vector<Wanted> wanted;
    for (const TagDefinition& definition : tags) {
        IndexTag* tag = index.findTag(definition.name);
        if (tag == nullptr) return Status::corruption("tag " + definition.name + " is missing");
        wanted.push_back({tag, 0, {}});
    }
    bool readRecords = false;
    for (Wanted& w : wanted) {
        if (w.readsRecords())
            readRecords = true;
        else
            w.records = records.recordCount();
    }
    std::string record, key;
    for (uint32_t recno = 1; readRecords && recno <= records.recordCount(); ++recno) {
        TABLES_RETURN_IF_ERROR(records.readRecord(recno, record));
        const auto* bytes = reinterpret_cast<const uint8_t*>(record.data());
        for (Wanted& w : wanted) {
            if (!w.readsRecords() || !w.tag->includes(bytes)) continue;
            ++w.records;
            if (w.tag->unique()) {
                w.tag->makeKey(bytes, key);
                w.keys.insert(key);
            }
        }
    }
    for (const Wanted& w : wanted) {
        Result<uint64_t> held = walkedEntries(*w.tag, records.recordCount());
        if (!held.ok()) return held.status().withContext("tag " + w.tag->name());
        if (held.value() != w.count()) {
            return Status::corruption("tag " + w.tag->name() + " holds " +
                                      std::to_string(held.value()) +
                                      " keys, its records call for " + std::to_string(w.count()));
        }
    }
    return Status::ok();
}

}  // namespace tables
