// SPDX-License-Identifier: MIT
#include "fuzz/journal_input.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "storage/journal_format.h"
#include "storage/journal_recovery.h"
#include "tables/table.h"
#include "testing/files.h"
#include "testing/folder_snapshot.h"
#include "testing/temp_folder.h"
#include "util/byte_coding.h"
#include "util/crc32.h"

namespace vessa::fuzz {

using testing::FolderSnapshot;
using testing::snapshotFolder;

namespace {

namespace fs = std::filesystem;

// Runs journal recovery in a fresh folder tree for each input and compares the tree before and
// after. The first input byte chooses how the table's files are laid out; the rest becomes the
// journal, whose checksums may be corrected first. The table's bytes are made once and copied into
// each tree, so one input's damage does not reach the next. The choices are single bits and
// combine: 9 corrects checksums and makes the .dbf a link.
constexpr uint8_t kFixChecksums = 1;
constexpr uint8_t kCdxIsLink = 2;
constexpr uint8_t kNoCdx = 4;
constexpr uint8_t kDbfIsLink = 8;

constexpr int kRecords = 24;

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
    // Keys are distinct and rising: i = 0 gives USA96T100000 and i = 2 gives USA96T100074, 12
    // characters in a field 13 wide.
    for (int i = 0; i < kRecords; ++i) {
        fuzzCheck(table.appendBlank().isOk(), "the journal's table takes records");
        (void)table.setText("KEY", "USA96T" + std::to_string(100000 + i * 37));
        (void)table.setInteger("ZONE", i % 10);
        (void)table.setNumber("RATE", i * 3.5);
    }
    // The table is closed before its files are read back below, so the bytes kept are those of a
    // finished table.
    fuzzCheck(table.createIndex({{"KEY", "KEY", "", false, false}}).isOk() && table.close().isOk(),
              "the journal's table gets its index");
    return {vessa::testing::readFile(path), vessa::testing::readFile(folder.path() + "t.cdx")};
}

const TableFiles& tableFiles()
{
    // Built on the first call and then shared, so the reference stays valid for later inputs.
    static const TableFiles files = makeTableFiles();
    return files;
}

// Gives every record whose length fits the checksum recovery expects of it.
void fixChecksums(std::string& journal)
{
    using namespace tables::journal;
    // Also keeps the unsigned subtraction in the loop from wrapping: `at` never passes the
    // journal's size.
    if (journal.size() < sizeof kMagic) return;
    size_t at = sizeof kMagic;
    while (journal.size() - at >= kFrameSize) {
        const uint32_t length = tables::getLittle<uint32_t>(journal.data() + at + kLengthAt);
        // A length below kBytesAt, or one that runs past the end, stops the pass, since the next
        // record's start can't be found from it. With 20 bytes left after the frame, a length of
        // 21 stops here and the rest stays as the input gave it.
        if (length < kBytesAt || length > journal.size() - at - kFrameSize) return;
        const char* body = journal.data() + at + kFrameSize;
        tables::putLittle<uint32_t>(journal.data() + at + kCrcAt, tables::crc32c(body, length));
        at += kFrameSize + length;
    }
}

}  // namespace

void fuzzJournal(const uint8_t* data, size_t size)
{
    // An empty input has no choices byte; a single byte is enough and gives an empty journal.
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
        // The target is resolved from the link's own folder, table/, so it reaches the outside.dat
        // written above.
        fs::create_symlink("../outside.dat", dbfPath);
    } else {
        root.write("table/t.dbf", files.dbf);
    }
    // The link wins when both .cdx bits are set: 6 makes a link, 4 leaves the .cdx out and 0
    // writes a copy.
    if ((choices & kCdxIsLink) != 0) {
        fs::create_symlink("../outside.cdx", cdxPath);
    } else if ((choices & kNoCdx) == 0) {
        root.write("table/t.cdx", files.cdx);
    }
    // This copy and the link below are bystanders: recovery is not given their paths, so both must
    // come through unchanged.
    root.write("table/t.bak", files.dbf);
    fs::create_symlink("../outside.dat", folder + "t.lnk");
    root.write("table/t.dbf-journal", journal);

    // Only these three may differ. The outside files are not listed, so a write that goes through
    // a link counts as a change.
    const std::set<std::string> tableOwn = {"table/t.dbf", "table/t.cdx", "table/t.dbf-journal"};
    const FolderSnapshot before = snapshotFolder(root.path(), tableOwn);
    const tables::Status recovered = tables::JournalRecovery::recover(
        journalPath, {{dbfPath, false}, {cdxPath, /*mayRemove=*/true}});
    const FolderSnapshot after = snapshotFolder(root.path(), tableOwn);

    // Names from both snapshots are needed: a file that vanished is only in the first, one that
    // appeared only in the second, and either counts as not the same.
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
    // Recovery may refuse a journal; then only the comparison above applies.
    if (recovered.isOk()) {
        // symlink_status does not follow links, so even a dangling link left at the journal's path
        // would count as still there.
        fuzzCheck(!fs::exists(fs::symlink_status(journalPath)),
                  "a recovery that succeeds removes the journal");
    }
}

}  // namespace vessa::fuzz
