// SPDX-License-Identifier: MIT
// The index verifier: the file, then the tag directory, then the records read
// once for every tag, then each tag's tree walked once against them, then the
// free list and the pages nothing reached, from the same page claims; the
// table file beside it. Each part is a check of its own (index_tree_walk,
// index_entry_check, index_seek_check, index_free_list, table_file_verifier)
// writing to one problem log.
#include <filesystem>
#include <map>
#include <memory>

#include "cdx/cdx_format.h"
#include "cdx/cdx_header.h"
#include "cdx/tag_name.h"
#include "storage/journal_recovery.h"
#include "storage/rolled_back_view.h"
#include "storage/table_lock.h"
#include "table/table_files.h"
#include "table/table_internals.h"
#include "tables/table.h"
#include "verify/compound_index_verifier.h"
#include "verify/index_entry_check.h"
#include "verify/index_expected_keys.h"
#include "verify/index_free_list.h"
#include "verify/index_key_text.h"
#include "verify/index_page_claims.h"
#include "verify/index_problem_log.h"
#include "verify/index_seek_check.h"
#include "verify/index_tree_walk.h"
#include "verify/table_file_verifier.h"

namespace tables {

namespace {

using namespace cdx;
using namespace verify;

// Checks an index and its table file and gathers the findings in one IndexReport. The public
// functions at the end choose the route: an open table is checked in full, and one that fails to
// open is tried again without its index to see which file is at fault. Verification does the index
// part, its steps sharing one problem log and one set of page claims, so their order matters. Bad
// contents mostly become problems in the report, while a failure that prevents checking, such as a
// record that cannot be read, comes back as an error status.
const std::string kFile;  // problems of the file itself carry no tag name

// The tag directory's entries: tag names and where their headers are.
class DirectoryEntries final : public TreeVisitor {
public:
    explicit DirectoryEntries(ProblemLog& log) : m_log(log) {}
    void problem(std::string text) override { m_log.add(kFile, "tag directory: " + text); }
    // The directory is a tree like a tag's, with tag names as keys and the offset of the tag's
    // header where a record number would be.
    void entry(std::string_view key, uint32_t headerPage) override
    {
        std::string name(key);
        // The length 2 is needed, since a plain literal would end at the NUL. For a key made of
        // padding alone, find_last_not_of gives npos, npos + 1 is 0, and the name becomes empty.
        name.erase(name.find_last_not_of(std::string(" \0", 2)) + 1);
        if (!isTagName(name)) problem("tag name " + showKey(key, true) + " is not a name");
        // emplace keeps the first header listed under a name; a repeat is reported and its header
        // is not followed. A name that failed the test above is still entered.
        if (!m_headers.emplace(name, headerPage).second)
            problem("tag " + name + " is listed twice");
    }
    const std::map<std::string, uint32_t>& headers() const { return m_headers; }

private:
    ProblemLog& m_log;
    std::map<std::string, uint32_t> m_headers;
};

// One run over one index. It keeps references to the index, the records and the options, so they
// must outlive it, and the index file must keep its size, from which the claims were laid out.
class Verification {
public:
    Verification(CompoundIndex& index, RecordSource& records, const VerifyOptions& options)
        : m_index(index),
          m_records(records),
          m_options(options),
          m_log(m_report, options.problemsKeptPerTag),
          m_claims(index.file().size())
    {
        m_report.hasIndex = true;
        m_report.records = records.recordCount();
    }

    Result<IndexReport> run()
    {
        PagedFile& file = m_index.file();
        // The claims cover whole pages: a file of 2600 bytes has five, and its last 40 bytes
        // belong to none. The problem is noted and the checks go on.
        if (file.size() % kPageSize != 0)
            m_log.add(kFile, "file size " + std::to_string(file.size()) +
                                 " is not a whole number of " + std::to_string(kPageSize) +
                                 "-byte pages");
        // Claimed before the trees, so that a pointer into the file header shows up as a page
        // already taken.
        const uint32_t header = m_claims.part("the file header");
        m_claims.claim(0, header);
        m_claims.claim(kPageSize, header);
        DirectoryEntries directory(m_log);
        // Must come before the tags: checkTag() looks up their header offsets in the directory,
        // and the free list's head is read here too.
        TABLES_RETURN_IF_ERROR(walkDirectory(directory));

        // A record that cannot be read ends the run with an error, because without its key no tag
        // could be judged.
        Result<std::vector<ExpectedKeys>> expected = readExpectedKeys(m_index, m_records);
        if (!expected.ok()) return expected.status();
        // Position i means the same tag on both sides, as readExpectedKeys() keeps the index's tag
        // order.
        for (size_t i = 0; i < m_index.tagCount(); ++i)
            TABLES_RETURN_IF_ERROR(checkTag(m_index.tag(i), expected.value()[i], directory));
        walkFreeList(file, m_freeList, m_claims, m_claims.part("the free list"),
                     [this](std::string text) { m_log.add(kFile, std::move(text)); });
        // Comes last, when the headers, trees and free list have made their claims. If a walk
        // stopped early at a bad node or link, the pages beyond it can be listed here as well.
        for (const uint32_t page : m_claims.unclaimed())
            m_log.add(kFile,
                      "page " + std::to_string(page) + " belongs to no tree and is not free");
        // Moves the report out of the member, so an object serves for a single run.
        return std::move(m_report);
    }

private:
    Status walkDirectory(DirectoryEntries& directory)
    {
        Result<TreeHeader> header = readHeader(0);
        if (!header.ok()) return header.status().withContext("index header");
        m_freeList = header.value().freeList;
        // Extra bits pass; the problem is a required bit that is missing.
        if ((header.value().options & kFileHeaderOptions) != kFileHeaderOptions)
            m_log.add(kFile, "file header options " + std::to_string(header.value().options) +
                                 " lack " + std::to_string(kFileHeaderOptions));
        // The defaults for padding and key display, a space and character keys, suit tag names and
        // stay as they are.
        TreeShape shape;
        shape.root = header.value().root;
        shape.keyLength = kDirectoryKeyLength;
        shape.part = m_claims.part("the tag directory");
        walkTree(m_index.file(), shape, m_claims, directory);
        return Status::ok();
    }

    Result<TreeHeader> readHeader(uint32_t page)
    {
        uint8_t bytes[kHeaderSize];
        TABLES_RETURN_IF_ERROR(m_index.file().read(page, bytes, kHeaderSize));
        return decodeHeader(bytes, m_index.file().size());
    }

    // Checks one tag: finds its header through the directory, walks its tree against the expected
    // keys, then seeks the keys if asked. Problems are logged under the tag's name; an error
    // status, which ends the whole run, is left for a header that cannot be read or decoded.
    Status checkTag(IndexTag& tag, const ExpectedKeys& expected, const DirectoryEntries& directory)
    {
        TagReport summary;
        summary.name = tag.name();
        summary.expression = tag.expression();
        summary.filter = tag.filter();
        summary.unique = tag.unique();
        summary.descending = tag.descending();
        TagProblems problems(m_log, tag.name());
        const bool character = tag.keyType() == 'C';
        EntryCheck entries(expected, tag.unique(), character, problems);

        TreeShape shape;
        shape.keyLength = tag.keyLength();
        shape.pad = tag.keyType() == 'N' ? '\0' : ' ';
        shape.characterKeys = character;
        shape.part = m_claims.part("tag " + tag.name());
        const auto found = directory.headers().find(tag.name());
        if (found == directory.headers().end()) {
            // Without a header offset there is no tree to walk, and `entries` then hears of no
            // keys.
            problems.add("not among the tag directory's entries");
        } else if (claimHeader(found->second, shape.part, problems)) {
            Result<TreeHeader> header = readHeader(found->second);
            // The index decoded this header when it opened.
            if (!header.ok()) return header.status().withContext("tag " + tag.name() + " header");
            checkTagOptions(header.value(), problems);
            // A mismatch is reported, but the walk still uses the tag's own key length, by which
            // its nodes are decoded.
            if (tag.expressionKeyLength() != tag.keyLength())
                problems.add("key length " + std::to_string(tag.keyLength()) +
                             ", its expression gives " + std::to_string(tag.expressionKeyLength()) +
                             "-byte keys");
            shape.root = header.value().root;
            walkTree(m_index.file(), shape, m_claims, entries);
        }
        // Runs even when no tree was walked, so the keys the tag should hold are still accounted
        // for. It must follow the walk, which supplies the entries.
        entries.finish();
        summary.keys = entries.held();
        summary.expected = entries.wanted();
        // The walk reads the nodes directly, whereas this goes through the tag's seek() and
        // next(), so it tests that lookups find the keys as well.
        if (m_options.seekEveryKey) summary.seeks = checkSeeks(tag, expected, problems);
        // Taken after the seeks so that their problems count too. The number includes problems
        // beyond the limit on those kept.
        summary.problems = m_log.countFor(tag.name());
        m_report.tags.push_back(std::move(summary));
        return Status::ok();
    }

    // The file header's own bit is not a tag's; the FOR bit says whether there is a FOR text.
    static void checkTagOptions(const TreeHeader& header, TagProblems& problems)
    {
        if ((header.options & kOptFileHeader) != 0)
            problems.add("header options " + std::to_string(header.options) +
                         " hold the file header's bit " + std::to_string(kOptFileHeader));
        const bool forBit = (header.options & kOptFor) != 0;
        // The two must agree: a set bit with an empty text and a text without the bit are both
        // problems, and the bit tells which message applies.
        if (forBit != !header.filter.empty())
            problems.add(forBit ? "header says FOR, but has no FOR expression"
                                : "header has a FOR expression, but not the FOR bit");
    }

    // The header's two pages belong to the tag and nothing else.
    bool claimHeader(uint32_t page, uint32_t part, TagProblems& problems)
    {
        bool free = true;
        // Both pages are tried even if the first is taken, so each conflict is reported. A header
        // at 1024 claims 1024 and 1536. On false the caller skips the header and its tree.
        for (uint32_t at : {page, page + kPageSize}) {
            if (!m_claims.claim(at, part)) {
                problems.add("header at " + std::to_string(page) + " shares page " +
                             std::to_string(at) + " with " + m_claims.ownerOf(at));
                free = false;
            }
        }
        return free;
    }

    CompoundIndex& m_index;
    RecordSource& m_records;
    const VerifyOptions& m_options;
    IndexReport m_report;
    ProblemLog m_log;
    PageClaims m_claims;
    // Set by walkDirectory() and used by run() once the trees have claimed their pages.
    uint32_t m_freeList = 0;
};

// The table file's problems joined to a report of its index.
Status addTableFileProblems(PagedFile& file, const VerifyOptions& options, bool indexThere,
                            IndexReport& report)
{
    verify::TableFileChecks checks;
    checks.indexFlag = options.checkIndexFlag;
    checks.indexThere = indexThere;
    // A new log can join a report already begun: the total and the table's own count are kept in
    // the report, so the limit on kept table problems holds across logs.
    ProblemLog log(report, options.problemsKeptPerTag);
    return verifyTableFile(file, checks, log);
}

// A table whose header cannot be decoded: its file's problems, checked under
// a reader's lock.
Result<IndexReport> verifyUndecodedTable(const std::string& dbfPath, const Status& why,
                                         const VerifyOptions& options, const TableOptions& opening)
{
    // Held until the function returns. It is declared before the file, so the file is closed first
    // and the lock released afterwards.
    Result<std::unique_ptr<TableLock>> lock = TableLock::acquire(dbfPath, false, opening.lockWait);
    if (!lock.ok()) return lock.status();
    PagedFile::Options readOnly;
    readOnly.readOnly = true;
    // A writer's open has put back an interrupted change already; a reader
    // that asks sees it put back.
    std::unique_ptr<RolledBackView> view;
    const std::string journalPath = journalPathFor(dbfPath);
    // The view is built only for a reader that asked for it and only while the journal is hot;
    // otherwise the file is read as it stands.
    if (opening.readOnly && opening.asRolledBack && JournalRecovery::isHot(journalPath)) {
        Result<std::unique_ptr<RolledBackView>> read =
            RolledBackView::read(journalPath, journalTargetsFor(dbfPath));
        if (!read.ok()) return read.status();
        view = std::move(read).value();
        readOnly.rolledBack = view->file(dbfPath);
    }
    Result<std::unique_ptr<PagedFile>> file = PagedFile::open(dbfPath, nullptr, readOnly);
    if (!file.ok()) return file.status();
    IndexReport report;
    std::error_code error;
    // With the error_code argument exists() does not throw; a failure to look counts as no index.
    report.hasIndex = std::filesystem::exists(indexPathFor(dbfPath), error);
    // Logged first, so the reason the table did not open leads the table's problems and takes one
    // of the places kept for them.
    ProblemLog(report, options.problemsKeptPerTag).addTable("cannot be opened: " + why.message());
    TABLES_RETURN_IF_ERROR(addTableFileProblems(*file.value(), options, report.hasIndex, report));
    return report;
}

// An open table's records, for the verifier.
class TableRecords final : public RecordSource {
public:
    explicit TableRecords(Table& table) : m_table(table) {}
    uint32_t recordCount() const override { return m_table.recordCount(); }
    // Moves the table's current record, so a verified table does not keep its position. A record
    // that go() does not reach, or that comes back empty, becomes an error here, so that
    // readExpectedKeys() does not compute keys from missing bytes.
    Status readRecord(uint32_t recno, std::string& out) override
    {
        const Result<bool> moved = m_table.go(recno);
        if (!moved.ok()) return moved.status();
        const std::string_view record = m_table.record();
        if (!moved.value() || record.empty())
            return Status::ioError(m_table.path() + ": record " + std::to_string(recno) +
                                   " cannot be read");
        out.assign(record);
        return Status::ok();
    }

private:
    Table& m_table;
};

}  // namespace

Result<IndexReport> verifyIndex(CompoundIndex& index, RecordSource& records,
                                const VerifyOptions& options)
{
    return Verification(index, records, options).run();
}

// The index and table file checks can be switched off separately, and both write to the same
// report.
Result<IndexReport> verifyIndex(Table& table, const VerifyOptions& options)
{
    Result<IndexReport> report = IndexReport{};
    if (TableInternals::index(table) == nullptr || !options.checkIndex) {
        // With no index, or none to be checked, the report still says whether there is one and how
        // many records the table has.
        report.value().hasIndex = TableInternals::index(table) != nullptr;
        report.value().records = table.recordCount();
    } else {
        TableRecords records(table);
        // Replaces the empty report; the table file's problems are added to this one below.
        report = verifyIndex(*TableInternals::index(table), records, options);
        if (!report.ok()) return report;
    }
    if (options.checkTableFile) {
        // A table opens its index whenever the file is there.
        const bool indexThere = TableInternals::index(table) != nullptr;
        TABLES_RETURN_IF_ERROR(
            addTableFileProblems(TableInternals::file(table), options, indexThere, report.value()));
    }
    return report;
}

// Has three outcomes: the report of an opened table, a report that the index or the table cannot
// be opened, or the status of the failed opening when that says nothing about the contents.
Result<IndexReport> verifyTableIndex(const std::string& dbfPath, const VerifyOptions& options,
                                     const TableOptions& opening)
{
    Result<std::unique_ptr<Table>> table = Table::open(dbfPath, opening);
    if (table.ok()) {
        // A writer's open may put back an interrupted change; nothing else is written.
        Result<IndexReport> report = verifyIndex(*table.value(), options);
        // Done after the report is complete, since the checks read through the open table.
        table.value()->discard();
        return report;
    }
    // Only corrupt or unsupported contents are findings; other failures go back to the caller as
    // they are.
    if (!failedOnContents(table.status())) return table.status();
    // Whether the table opens without its index tells whose fault it is.
    TableOptions recordsOnly = opening;
    // The second opening serves for checking alone, so it is read-only even when the caller asked
    // for a writer's opening.
    recordsOnly.readOnly = true;
    recordsOnly.withoutIndex = true;
    Result<std::unique_ptr<Table>> bare = Table::open(dbfPath, recordsOnly);
    if (!bare.ok()) {
        // The second failure, met without the index, decides whether the table file is to blame.
        // If it is of another kind, or the table file is not to be checked, the caller gets the
        // status of the first opening.
        const Status& why = bare.status();
        if (options.checkTableFile && (why.isCorruption() || why.isUnsupported()))
            return verifyUndecodedTable(dbfPath, why, options, opening);
        return table.status();
    }
    // The table opens without its index, so the index is at fault. The report then holds that one
    // index problem and no tags, since no tree was walked.
    IndexReport report;
    report.hasIndex = true;
    report.records = bare.value()->recordCount();
    ProblemLog(report, options.problemsKeptPerTag)
        .add(kFile, "cannot be opened: " + table.status().message());
    if (options.checkTableFile)
        TABLES_RETURN_IF_ERROR(
            addTableFileProblems(TableInternals::file(*bare.value()), options, true, report));
    return report;
}

// Tells findings from failures to get at the file: true means that the bytes were judged corrupt
// or unsupported.
bool failedOnContents(const Status& openFailure)
{
    return openFailure.isCorruption() || openFailure.isUnsupported();
}

Result<IndexReport> verifyTableIndex(const std::string& dbfPath, const VerifyOptions& options)
{
    // Without options of the caller's own the table is opened read-only, so verifying does not
    // take a writer's opening.
    TableOptions readOnly;
    readOnly.readOnly = true;
    return verifyTableIndex(dbfPath, options, readOnly);
}

}  // namespace tables
