// SPDX-License-Identifier: MIT
#pragma once

// Compound indexes made and checked for the index's own tests: an index open
// for writing with its journal, a tag walked and held against its records,
// and small random tables to index.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cdx/compound_index.h"
#include "storage/journal.h"
#include "testing/index_test_support.h"

namespace vessa::testing {

using tables::CompoundIndex;
using tables::IndexEntry;
using tables::IndexTag;
using tables::TagDefinition;

// An index open for writing, with the journal its file belongs to.
struct OpenIndex {
    // Declared before the index so that it is destroyed after it: the index's file was opened with
    // a raw pointer to this journal.
    std::unique_ptr<Journal> journal;
    // Null when opening or creating failed, so a test checks it before using the index or calling
    // commit().
    std::unique_ptr<CompoundIndex> index;

    Status commit()
    {
        // The index hands its pending changes to the file first; a journal committed before that
        // would close the transaction without them.
        TABLES_RETURN_IF_ERROR(index->flush());
        return journal->commit();
    }
};

// Opens an index that already exists. A failure is recorded with EXPECT, which does not stop the
// test, and the result comes back with a null `index` but a live journal.
inline OpenIndex openIndex(const std::string& path, const RecordLayout& layout)
{
    OpenIndex open;
    open.journal = std::make_unique<Journal>(path + ".journal", SyncMode::None);
    auto file = PagedFile::open(path, open.journal.get(), indexFileOptions());
    EXPECT_TRUE(file.ok()) << file.status().message();
    if (!file.ok()) return open;
    auto index = CompoundIndex::open(std::move(file).value(), layout);
    EXPECT_TRUE(index.ok()) << index.status().message();
    if (index.ok()) open.index = std::move(index).value();
    return open;
}

// Builds a new index with all of `tags` from `records`, where the element at position 0 is record
// 1. Failures are reported as in openIndex.
inline OpenIndex createIndex(const std::string& path, const RecordLayout& layout,
                             const std::vector<TagDefinition>& tags,
                             const std::vector<std::string>& records)
{
    OpenIndex open;
    open.journal = std::make_unique<Journal>(path + ".journal", SyncMode::None);
    auto file = PagedFile::open(path, open.journal.get(), indexFileOptions(), true);
    EXPECT_TRUE(file.ok()) << file.status().message();
    if (!file.ok()) return open;
    // Refers to the caller's vector without copying it, and goes out of scope when this function
    // returns.
    VectorRecords source(records);
    auto index = CompoundIndex::create(std::move(file).value(), layout, tags, source);
    EXPECT_TRUE(index.ok()) << index.status().message();
    if (index.ok()) open.index = std::move(index).value();
    return open;
}

// Collects a tag's entries from one end to the other, each step asking for the neighbour of the
// entry collected last. An error ends the walk and fails the test, but the entries read so far are
// still returned.
inline std::vector<IndexEntry> walk(IndexTag& tag, bool backwards = false)
{
    std::vector<IndexEntry> out;
    auto entry = backwards ? tag.last() : tag.first();
    // The size limit ends a walk that a damaged tree would otherwise send round in circles.
    while (entry.ok() && entry.value() && out.size() < 10'000'000) {
        out.push_back(*entry.value());
        entry = backwards ? tag.previous(out.back()) : tag.next(out.back());
    }
    EXPECT_TRUE(entry.ok()) << entry.status().message();
    return out;
}

// Everything a tag must satisfy against its table's records: order, one entry
// per record that passes the filter (or per distinct key, lowest record, when
// unique), keys equal to the expression, backward walk, and seek of every key.
inline void verifyTag(IndexTag& tag, const std::vector<std::string>& records)
{
    SCOPED_TRACE("tag " + tag.name());
    // std::string compares its characters as unsigned bytes, so a key with 0xE9 sorts after the
    // ASCII ones; the map's order is the one the tag must show.
    std::map<std::string, std::vector<uint32_t>> expected;  // key -> records, ascending
    std::string key;
    for (uint32_t r = 1; r <= records.size(); ++r) {
        if (!tag.includes(bytesOf(records[r - 1]))) continue;
        tag.makeKey(bytesOf(records[r - 1]), key);
        expected[key].push_back(r);
    }
    std::vector<IndexEntry> want;
    for (const auto& [k, recnos] : expected) {
        for (uint32_t r : recnos) {
            want.push_back({k, r});
            // The lowest record comes first in the list. With one key in records 2 and 5, a unique
            // tag should hold just record 2, a plain tag both.
            if (tag.unique()) break;
        }
    }
    const std::vector<IndexEntry> got = walk(tag);
    // Stops here when the sizes differ, so that the loop below cannot index past the end of
    // `want`.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].key, want[i].key) << "entry " << i;
        ASSERT_EQ(got[i].recno, want[i].recno) << "entry " << i;
    }
    std::vector<IndexEntry> back = walk(tag, true);
    std::reverse(back.begin(), back.end());
    ASSERT_EQ(back.size(), got.size());
    for (size_t i = 0; i < back.size(); ++i)
        ASSERT_EQ(back[i].recno, got[i].recno) << "backward entry " << i;
    for (const auto& [k, recnos] : expected) {
        auto found = tag.seek(k);
        ASSERT_TRUE(found.ok()) << found.status().message();
        ASSERT_TRUE(found.value().has_value()) << "seek " << k;
        // A key held by several records must be found at the lowest of them.
        EXPECT_EQ(*found.value(), recnos.front());
    }
}

// Writes `text` into its field in place, cut to the field's width; the record must already have
// its full length. Numbers are set to the right and other types to the left: "-12.50" in the
// ten-wide AMT gets four spaces in front.
inline void setField(std::string& record, const RecordLayout& layout, const std::string& name,
                     const std::string& text)
{
    const FieldInfo* f = layout.find(name);
    ASSERT_NE(f, nullptr) << name;
    std::string value = text.substr(0, f->width);
    if (f->type == 'N') value = std::string(f->width - value.size(), ' ') + value;
    value.resize(f->width, ' ');
    record.replace(f->offset, f->width, value);
}

// What the table does when a record changes: every tag loses the old key and gets the new one.
inline RecordLayout smallLayout(uint8_t nameWidth = 12)
{
    // Byte 0 is the deletion flag, so fields start at 1. With a name width of 12, NAME takes bytes
    // 1 to 12, AMT 13 to 22, DT 23 to 30 and OK byte 31, which makes a record of 32 bytes.
    return RecordLayout({{"NAME", 'C', 1, nameWidth, 0},
                         {"AMT", 'N', 1u + nameWidth, 10, 2},
                         {"DT", 'D', 11u + nameWidth, 8, 0},
                         {"OK", 'L', 19u + nameWidth, 1, 0}},
                        20u + nameWidth);
}

inline std::string randomName(std::mt19937& gen, size_t width)
{
    std::string name(width, ' ');
    const size_t used = gen() % (width + 1);
    // So few characters make repeated names and shared prefixes likely. They mix both cases, a
    // space inside the name and a byte above 0x7F.
    for (size_t i = 0; i < used; ++i) name[i] = "aAbB c\xE9"[gen() % 7];
    return name;
}

// Makes records that suit smallLayout: the first field must be NAME, and AMT, DT and OK must
// exist. The same generator state gives the same records.
inline std::vector<std::string> randomRecords(std::mt19937& gen, size_t count,
                                              const RecordLayout& layout)
{
    std::vector<std::string> records;
    const uint8_t width = layout.fields()[0].width;
    for (size_t r = 0; r < count; ++r) {
        std::string rec(layout.recordLength(), ' ');
        if (gen() % 10 == 0) rec[0] = '*';
        setField(rec, layout, "NAME", randomName(gen, width));
        // About one amount in eight stays blank, and so does one date in eight below.
        if (gen() % 8) {
            char amount[16];
            // The cast comes before the subtraction because gen() is unsigned. Draws of 0 and
            // 20000 give -100.00 and 100.00, which fit the field.
            std::snprintf(amount, sizeof amount, "%.2f", (int(gen() % 20001) - 10000) / 100.0);
            setField(rec, layout, "AMT", amount);
        }
        if (gen() % 8) {
            char date[16];
            // Days stop at 28, so that the date exists in whatever month is drawn.
            std::snprintf(date, sizeof date, "%04d%02d%02d", 1990 + int(gen() % 40),
                          1 + int(gen() % 12), 1 + int(gen() % 28));
            setField(rec, layout, "DT", date);
        }
        setField(rec, layout, "OK", gen() % 3 ? "T" : (gen() % 2 ? "F" : " "));
        records.push_back(rec);
    }
    return records;
}

// Tags for smallLayout's fields: plain ones of each type, a filtered expression that leaves out
// deleted records, a unique tag beside a plain one on the same field, and a number turned into
// text.
inline const std::vector<TagDefinition> kSmallTags = {
    {"NAME", "NAME", "", false, false},
    {"amt", "AMT", "", false, true},
    {"Dt", "DT", "", false, false},
    {"OK", "OK", "", false, false},
    {"MIX", "UPPER(NAME)+DTOS(DT)", "AMT > 0 .AND. .NOT. DELETED()", false, false},
    {"UNAME", "NAME", "", true, false},
    {"SAMT", "STR(AMT,10,2)", "", false, false},
};

}  // namespace vessa::testing
