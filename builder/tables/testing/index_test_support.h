// SPDX-License-Identifier: MIT
#pragma once

// Helpers for the index tests: a tiny dBASE reader and writer, a record
// source over strings, temporary folders and the sample tables.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "cdx/cdx_header.h"
#include "cdx/cdx_node.h"
#include "cdx/compound_index.h"
#include "storage/journal.h"
#include "storage/paged_file.h"
#include "tables/record_layout.h"
#include "testing/files.h"
#include "testing/temp_folder.h"

namespace vessa::testing {

namespace cdx = ::tables::cdx;
using tables::FieldInfo;
using tables::Journal;
using tables::PagedFile;
using tables::RecordLayout;
using tables::RecordSource;
using tables::Status;
using tables::SyncMode;

struct TinyTable {
    RecordLayout layout;
    std::vector<std::string> records;  // deletion flag first
};

// Reads a dBASE III table: header, field descriptors up to 0x0D, records.
inline TinyTable readDbf(const std::string& path)
{
    const std::string d = readFile(path);
    auto u16 = [&](size_t o) { return uint32_t(uint8_t(d[o])) | uint32_t(uint8_t(d[o + 1])) << 8; };
    const uint32_t count = u16(4) | u16(6) << 16;
    const uint32_t headerLength = u16(8), recordLength = u16(10);
    std::vector<FieldInfo> fields;
    uint32_t offset = 1;
    for (size_t at = 32; at + 32 <= d.size() && d[at] != '\x0D'; at += 32) {
        FieldInfo f;
        f.name = std::string(d.c_str() + at);
        f.type = d[at + 11];
        f.offset = offset;
        f.width = uint8_t(d[at + 16]);
        f.decimals = uint8_t(d[at + 17]);
        offset += f.width;
        fields.push_back(f);
    }
    TinyTable t{RecordLayout(fields, recordLength), {}};
    for (uint32_t r = 0; r < count; ++r)
        t.records.push_back(d.substr(headerLength + size_t(r) * recordLength, recordLength));
    return t;
}

// Writes a dBASE III table flagged as having a structural index, through the file layer.
inline void writeDbf(const std::string& path, const RecordLayout& layout,
                     const std::vector<std::string>& records)
{
    std::string h(32, '\0');
    const size_t headerLength = 32 + 32 * layout.fields().size() + 1;
    auto put = [&](std::string& s, size_t o, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) s[o + size_t(i)] = char(v >> (8 * i));
    };
    h[0] = 0x03;
    h[1] = 124;
    h[2] = 1;
    h[3] = 1;
    put(h, 4, uint32_t(records.size()), 4);
    put(h, 8, uint32_t(headerLength), 2);
    put(h, 10, layout.recordLength(), 2);
    h[28] = 0x01;
    for (const FieldInfo& f : layout.fields()) {
        std::string desc(32, '\0');
        desc.replace(0, f.name.size(), f.name);
        desc[11] = f.type;
        desc[16] = char(f.width);
        desc[17] = char(f.decimals);
        h += desc;
    }
    h += '\x0D';
    for (const std::string& r : records) h += r;
    h += '\x1A';
    std::filesystem::remove(path);
    Journal journal(path + ".journal", SyncMode::None);
    PagedFile::Options options;
    options.pageSize = 512;
    auto file = PagedFile::open(path, &journal, options, true);
    ASSERT_TRUE(file.ok()) << file.status().message();
    ASSERT_TRUE(file.value()->write(0, h.data(), h.size()).isOk());
    ASSERT_TRUE(journal.commit().isOk());
}

class VectorRecords : public RecordSource {
public:
    explicit VectorRecords(const std::vector<std::string>& records) : m_records(records) {}
    uint32_t recordCount() const override { return uint32_t(m_records.size()); }
    Status readRecord(uint32_t recno, std::string& out) override
    {
        if (recno < 1 || recno > m_records.size())
            return Status::notFound("no record " + std::to_string(recno));
        out = m_records[recno - 1];
        return Status::ok();
    }

private:
    const std::vector<std::string>& m_records;
};

// A fresh folder per test, removed afterwards.
using TempDir = vessa::testing::TempFolder;

// A record's bytes as the index's key makers take them.
inline const uint8_t* bytesOf(const std::string& record)
{
    return reinterpret_cast<const uint8_t*>(record.data());
}

inline PagedFile::Options indexFileOptions(bool readOnly = false)
{
    PagedFile::Options options;
    options.pageSize = 512;
    options.readOnly = readOnly;
    return options;
}

// --- index file bytes, for tests that damage them -------------------------

inline uint8_t* bytesAt(std::string& file, size_t offset)
{
    return reinterpret_cast<uint8_t*>(file.data() + offset);
}

// Decodes the node on `page` of an index file's bytes.
inline cdx::Node nodeAt(const std::string& file, uint32_t page, uint16_t keyLength, char pad = ' ')
{
    cdx::Node node;
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data() + page);
    const Status decoded = cdx::decodeNode(bytes, page, keyLength, pad, file.size(), node);
    EXPECT_TRUE(decoded.isOk()) << decoded.message();
    return node;
}

// One tree of an index file: its root, key length, and its nodes level by
// level from the root, each level left to right as the parents list them.
struct TreePages {
    uint32_t root = 0;
    uint16_t keyLength = 0;
    char pad = ' ';
    std::vector<std::vector<uint32_t>> levels;
};

inline TreePages treePages(const std::string& file, uint32_t headerPage, char pad = ' ')
{
    TreePages tree;
    auto header =
        cdx::decodeHeader(reinterpret_cast<const uint8_t*>(file.data() + headerPage), file.size());
    EXPECT_TRUE(header.ok()) << header.status().message();
    if (!header.ok()) return tree;
    tree.root = header.value().root;
    tree.keyLength = header.value().keyLength;
    tree.pad = pad;
    std::vector<uint32_t> level{tree.root};
    while (!level.empty()) {
        tree.levels.push_back(level);
        std::vector<uint32_t> below;
        for (uint32_t page : level) {
            const cdx::Node node = nodeAt(file, page, tree.keyLength, pad);
            below.insert(below.end(), node.children.begin(), node.children.end());
        }
        level = below;
    }
    return tree;
}

// The tree of the tag `name` (upper case), found through the tag directory.
inline TreePages tagPages(const std::string& file, const std::string& name, char pad = ' ')
{
    const TreePages directory = treePages(file, 0);
    std::string key = name;
    key.resize(cdx::kDirectoryKeyLength, ' ');
    for (uint32_t page : directory.levels.back()) {
        const cdx::Node leaf = nodeAt(file, page, directory.keyLength);
        for (size_t i = 0; i < leaf.count(); ++i)
            if (leaf.key(i) == key) return treePages(file, leaf.recnos[i], pad);
    }
    ADD_FAILURE() << "no tag " << name;
    return {};
}

// Decodes the node on `page`, lets `edit` change it and encodes it back.
inline void editNode(std::string& file, const TreePages& tree, uint32_t page,
                     const std::function<void(cdx::Node&)>& edit)
{
    cdx::Node node = nodeAt(file, page, tree.keyLength, tree.pad);
    edit(node);
    node.recomputeKeyBytes();
    ASSERT_FALSE(node.overflows());
    cdx::encodeNode(node, bytesAt(file, page));
}

}  // namespace vessa::testing
