// SPDX-License-Identifier: MIT
#include "fuzz/journal_input.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "core/testing/temp_folder.h"
#include "fuzz/folder_snapshot.h"
#include "fuzz/fuzz_check.h"
#include "tables/crc32.h"
#include "tables/journal.h"
#include "tables/table.h"

namespace vessa::fuzz {

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kFixChecksums = 1;
constexpr uint8_t kCdxIsLink = 2;
constexpr uint8_t kNoCdx = 4;
constexpr uint8_t kDbfIsLink = 8;

constexpr size_t kMagicLength = 8;
constexpr size_t kFrameLength = 8;  // body length and checksum
constexpr uint32_t kShortestBody = 11;
constexpr int kRecords = 24;

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A small table with records and a KEY tag, made once: every input starts
// from the same files, which a journal may restore.
struct TableFiles {
    std::string dbf;
    std::string cdx;
};

TableFiles makeTableFiles()
{
    testing::TempFolder folder;
    const std::string path = folder.path() + "t.dbf";
    tables::TableOptions options;
    options.syncMode = tables::SyncMode::None;
    const std::vector<tables::FieldInfo> fields = {
        {"KEY", 'C', 0, 13, 0}, {"ZONE", 'N', 0, 3, 0}, {"RATE", 'N', 0, 12, 2}};
    auto made = tables::Table::create(path, fields, options);
    fuzzCheck(made.ok(), "the journal's table can be made");
    tables::Table& table = *made.value();
    for (int i = 0; i < kRecords; ++i) {
        fuzzCheck(table.appendBlank().isOk(), "the journal's table takes records");
        (void)table.setText("KEY", "USA96T" + std::to_string(100000 + i * 37));
        (void)table.setInteger("ZONE", i % 10);
        (void)table.setNumber("RATE", i * 3.5);
    }
    fuzzCheck(table.createIndex({{"KEY", "KEY", "", false, false}}).isOk() && table.close().isOk(),
              "the journal's table gets its index");
    return {readWhole(path), readWhole(folder.path() + "t.cdx")};
}

const TableFiles& tableFiles()
{
    static const TableFiles files = makeTableFiles();
    return files;
}

uint32_t readLittle32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// Gives every record whose length fits the checksum recovery expects of it.
void fixChecksums(std::string& journal)
{
    if (journal.size() < kMagicLength) return;
    const bool version01 = journal.compare(0, kMagicLength, "VSJRNL01") == 0;
    size_t at = kMagicLength;
    while (journal.size() - at >= kFrameLength) {
        const uint32_t length = readLittle32(journal, at);
        if (length < kShortestBody || length > journal.size() - at - kFrameLength) return;
        const char* body = journal.data() + at + kFrameLength;
        const uint32_t sum = version01 ? tables::crc32(body, length) : tables::crc32c(body, length);
        for (int i = 0; i < 4; ++i) journal[at + 4 + i] = static_cast<char>(sum >> (8 * i));
        at += kFrameLength + length;
    }
}

}  // namespace

void fuzzJournal(const uint8_t* data, size_t size)
{
    if (size < 1) return;
    const uint8_t choices = data[0];
    std::string journal(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((choices & kFixChecksums) != 0) fixChecksums(journal);

    const TableFiles& files = tableFiles();
    testing::TempFolder root;
    root.write("outside.dat", files.dbf);
    root.write("outside.cdx", files.cdx);
    const std::string folder = root.path() + "table/";
    fs::create_directory(folder);
    const std::string dbfPath = folder + "t.dbf";
    const std::string cdxPath = folder + "t.cdx";
    const std::string journalPath = dbfPath + "-journal";
    if ((choices & kDbfIsLink) != 0) {
        fs::create_symlink("../outside.dat", dbfPath);
    } else {
        root.write("table/t.dbf", files.dbf);
    }
    if ((choices & kCdxIsLink) != 0) {
        fs::create_symlink("../outside.cdx", cdxPath);
    } else if ((choices & kNoCdx) == 0) {
        root.write("table/t.cdx", files.cdx);
    }
    root.write("table/t.bak", files.dbf);
    fs::create_symlink("../outside.dat", folder + "t.lnk");
    root.write("table/t.dbf-journal", journal);

    const std::set<std::string> tableOwn = {"table/t.dbf", "table/t.cdx", "table/t.dbf-journal"};
    const FolderSnapshot before = snapshotFolder(root.path(), tableOwn);
    const tables::Status recovered =
        tables::Journal::recover(journalPath, {{dbfPath, false}, {cdxPath, /*mayRemove=*/true}});
    const FolderSnapshot after = snapshotFolder(root.path(), tableOwn);

    std::set<std::string> names;
    for (const auto& [name, content] : before) names.insert(name);
    for (const auto& [name, content] : after) names.insert(name);
    for (const std::string& name : names) {
        const auto was = before.find(name);
        const auto is = after.find(name);
        const bool same = was != before.end() && is != after.end() && was->second == is->second;
        if (!same) std::fprintf(stderr, "changed: %s\n", name.c_str());
        fuzzCheck(same, "recovery changes no file but the table's own");
    }
    if (recovered.isOk()) {
        fuzzCheck(!fs::exists(fs::symlink_status(journalPath)), "a recovery that succeeds removes the journal");
    }
}

}  // namespace vessa::fuzz
