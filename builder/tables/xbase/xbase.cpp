// SPDX-License-Identifier: MIT
#include "tables/xbase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "tables/file_io.h"
#include "tables/file_publish.h"
#include "tables/index_verifier.h"
#include "tables/table.h"

namespace xbase {

struct CODE4 {
    std::string lastError;
    std::vector<DATA4*> open;  // tables still open under this context
    tables::TableOptions options;
    bool inRun = false;
    // Tables a run closed: open, locked and uncommitted until the run ends.
    std::vector<std::unique_ptr<tables::Table>> kept;
    tables::Status runFailure;  // the first failure that rolled the run back
    // Tables the run made, by the path they get at its end: each lives under
    // a hidden temporary name beside it until then, unseen by anyone else.
    std::map<std::string, std::string> made;
    // Held from a made table's copy until it is in place: another run making
    // it waits, then finds it.
    std::vector<std::unique_ptr<tables::NewFileClaim>> claims;
};

struct DATA4 {
    CODE4* code = nullptr;
    std::unique_ptr<tables::Table> table;
};

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A message names a table the run is making by the name it will have.
void setError(CODE4* code, std::string text)
{
    for (const auto& [target, temporary] : code->made) {
        replaceAll(text, tables::indexPathFor(temporary), tables::indexPathFor(target));
        replaceAll(text, temporary, target);
    }
    code->lastError = std::move(text);
}

int report(CODE4* code, const tables::Status& status)
{
    if (status.isOk()) return r4success;
    if (code != nullptr) setError(code, status.message());
    return r4error;
}

// Where the table at `path` is now: the temporary of a table the run makes, else `path`.
std::string resolve(const CODE4* code, const std::string& path)
{
    const auto made = code->made.find(path);
    return made != code->made.end() ? made->second : path;
}

bool isMade(const CODE4* code, const std::string& resolvedPath)
{
    for (const auto& entry : code->made) {
        if (entry.second == resolvedPath) return true;
    }
    return false;
}

// The options to open a resolved path with: a table the run makes is unpublished.
tables::TableOptions optionsFor(const CODE4* code, const std::string& resolvedPath)
{
    tables::TableOptions options = code->options;
    options.unpublished = isMade(code, resolvedPath);
    return options;
}

int report(DATA4* data, const tables::Status& status)
{
    return report(data != nullptr ? data->code : nullptr, status);
}

// Statuses of the field writes: a missing field and a value too wide store
// nothing but leave the table usable; anything else means it failed.
int reportWrite(DATA4* data, const tables::Status& status)
{
    if (status.isNotFound()) return r4noField;
    if (status.isOutOfRange()) return r4tooWide;
    return report(data, status);
}

// Statuses of the moving operations: found, ran out, or failed.
int moved(DATA4* data, const tables::Result<bool>& result, int whenNone)
{
    if (!result.ok()) return report(data, result.status());
    return result.value() ? r4success : whenNone;
}

bool usable(const DATA4* data)
{
    return data != nullptr && data->table != nullptr;
}

std::vector<tables::TagSpec> tagList(const TAG4INFO* tags)
{
    std::vector<tables::TagSpec> specs;
    for (const TAG4INFO* t = tags; t != nullptr && t->name != nullptr; ++t) {
        tables::TagSpec tag;
        tag.name = t->name;
        tag.expression = t->expression != nullptr ? t->expression : "";
        tag.filter = t->filter != nullptr ? t->filter : "";
        tag.unique = t->unique != 0;
        tag.descending = t->descending != 0;
        specs.push_back(std::move(tag));
    }
    return specs;
}

// The table the run keeps for this path, handed out of the context; null when none.
std::unique_ptr<tables::Table> takeKept(CODE4* code, const std::string& path)
{
    for (auto it = code->kept.begin(); it != code->kept.end(); ++it) {
        if ((*it)->path() != path) continue;
        std::unique_ptr<tables::Table> table = std::move(*it);
        code->kept.erase(it);
        return table;
    }
    return nullptr;
}

void noteRunFailure(CODE4* code, const tables::Status& status)
{
    if (code->runFailure.isOk()) code->runFailure = status;
}

// Keeps a table for the run's end. One that cannot store its current record
// has failed: closing it rolls back every change of the run.
tables::Status keep(CODE4* code, std::unique_ptr<tables::Table> table)
{
    const tables::Status aside = table->setAside();
    if (aside.isOk()) {
        code->kept.push_back(std::move(table));
        return aside;
    }
    (void)table->close();
    noteRunFailure(code, aside);
    return aside;
}

// Commits and closes the table the run keeps for this path, if any, so that
// an operation can open the table on its own.
tables::Status settle(CODE4* code, const std::string& path)
{
    std::unique_ptr<tables::Table> table = takeKept(code, path);
    if (!table) return tables::Status::ok();
    const tables::Status closed = table->close();
    if (!closed.isOk()) noteRunFailure(code, closed);
    return closed;
}

// Opens the table alone, runs one index operation on it and closes it again.
int withTable(CODE4* code, const std::string& basePath,
              tables::Status (tables::Table::*operation)(const std::vector<tables::TagSpec>&),
              const TAG4INFO* tags)
{
    if (code == nullptr) return r4error;
    const std::string path = resolve(code, basePath + ".dbf");
    // Within a run the table the run holds serves, its pages in the cache, and
    // stays with the run: its change commits with the run's, and a table the
    // run makes is put in place whole or not at all.
    std::unique_ptr<tables::Table> held = code->inRun ? takeKept(code, path) : nullptr;
    if (!held) {
        tables::Result<std::unique_ptr<tables::Table>> opened =
            tables::Table::open(path, optionsFor(code, path));
        if (!opened.ok()) return report(code, opened.status());
        held = std::move(opened).value();
    }
    tables::Status done = (held.get()->*operation)(tagList(tags));
    if (code->inRun) {
        if (!done.isOk()) {
            (void)held->close();
            noteRunFailure(code, done);
            return report(code, done);
        }
        return report(code, keep(code, std::move(held)));
    }
    tables::Status closed = held->close();
    return report(code, done.isOk() ? closed : done);
}

bool isExistingPath(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Reads up to n bytes at offset; the count read, -1 on failure (errno set).
ssize_t readAt(int fd, char* into, size_t n, off_t offset)
{
    ssize_t got;
    do {
        got = ::pread(fd, into, n, offset);
    } while (got < 0 && errno == EINTR);
    return got;
}

constexpr size_t kCopyChunk = 64 * 1024;

tables::Status copyBytes(int in, const std::string& source, const tables::NewFile& out)
{
    std::vector<char> buffer(kCopyChunk);
    for (off_t at = 0;;) {
        const ssize_t got = readAt(in, buffer.data(), buffer.size(), at);
        if (got < 0)
            return tables::Status::ioError(source + ": cannot read: " + std::strerror(errno));
        if (got == 0) return tables::Status::ok();
        if (!tables::io::writeAt(out.fd, buffer.data(), size_t(got), uint64_t(at))) {
            return tables::Status::ioError(out.path + ": cannot write: " + std::strerror(errno));
        }
        at += got;
    }
}

// The copy holds the source's bytes, no more and no fewer.
tables::Status sameBytes(int in, const std::string& source, const std::string& copyPath)
{
    const int copy = ::open(copyPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (copy < 0)
        return tables::Status::ioError(copyPath + ": cannot open: " + std::strerror(errno));
    std::vector<char> wanted(kCopyChunk), found(kCopyChunk);
    tables::Status status;
    for (off_t at = 0; status.isOk();) {
        const ssize_t a = readAt(in, wanted.data(), wanted.size(), at);
        const ssize_t b = readAt(copy, found.data(), found.size(), at);
        if (a < 0 || b < 0) {
            status = tables::Status::ioError((a < 0 ? source : copyPath) +
                                             ": cannot read: " + std::strerror(errno));
        } else if (a != b || std::memcmp(wanted.data(), found.data(), size_t(a)) != 0) {
            status = tables::Status::corruption(copyPath + ": differs from " + source +
                                                " near byte " + std::to_string(at));
        } else if (a == 0) {
            break;
        }
        at += a;
    }
    ::close(copy);
    return status;
}

const char* skipBlanks(const char* p, const char* end)
{
    while (p < end &&
           (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v'))
        ++p;
    return p;
}

// Where the first significant digit of the decimal text [p, end) stands: 1
// for the units, 2 for the tens, 0 for the tenths, -1 for the hundredths, and
// so on, exponent included. Only its sign is used, so it saturates.
long decimalExponent(const char* p, const char* end)
{
    long position = 0;
    bool significant = false;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        significant = significant || *p != '0';
        if (significant && position < 100000) ++position;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p) {
            if (significant) continue;
            if (*p != '0')
                significant = true;
            else if (position > -100000)
                --position;
        }
    }
    if (!significant) return 0;
    long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const bool negative = p + 1 < end && p[1] == '-';
        for (p += (p + 1 < end && (p[1] == '-' || p[1] == '+')) ? 2 : 1;
             p < end && *p >= '0' && *p <= '9'; ++p) {
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
        }
        if (negative) exponent = -exponent;
    }
    return position + exponent;
}

// Within a run, a copy to a table path that does not exist makes a table of
// the run: a hidden temporary beside it, unsynced, put in place by the run's
// end. With an index there already, whose table went missing, the copy is put
// in place at once instead, so that the run checks that index against it.
// Answers nothing for such a copy, else the copy's status.
std::optional<int> copyIntoRun(int in, const std::string& source, const std::string& destination,
                               CODE4* code)
{
    if (isExistingPath(tables::indexPathFor(destination))) return std::nullopt;
    if (code->made.count(destination) != 0) {
        setError(code, destination + ": exists already, left as it is");
        return r4exists;
    }
    tables::Result<std::unique_ptr<tables::NewFileClaim>> claim =
        tables::claimNewFile(destination, code->options.lockWait);
    if (!claim.ok()) return report(code, claim.status());
    if (isExistingPath(destination)) {
        setError(code, destination + ": exists already, left as it is");
        return r4exists;
    }
    tables::Result<std::string> copy = tables::writeTemporaryBeside(
        destination, [&](const tables::NewFile& out) { return copyBytes(in, source, out); },
        tables::SyncMode::None);
    if (!copy.ok()) return report(code, copy.status());
    const tables::Status same = sameBytes(in, source, copy.value());
    if (!same.isOk()) {
        ::unlink(copy.value().c_str());
        return report(code, same);
    }
    code->made[destination] = copy.value();
    code->claims.push_back(std::move(claim).value());
    return r4success;
}

// Removes what is left of a table the run made: the table and its index.
void removeMade(const std::string& temporary)
{
    ::unlink(temporary.c_str());
    ::unlink(tables::indexPathFor(temporary).c_str());
}

// Puts a table the run made in place: its pages written, then both files
// synced and named, the table first (a table whose index is missing gets a
// new one from the next run; an index without its table would be worse).
// The table stays locked until its names are given.
tables::Status publishMade(CODE4* code, const std::string& target, const std::string& temporary)
{
    std::unique_ptr<tables::Table> table = takeKept(code, temporary);
    if (!table) {
        tables::Result<std::unique_ptr<tables::Table>> opened =
            tables::Table::open(temporary, optionsFor(code, temporary));
        if (!opened.ok()) return opened.status();
        table = std::move(opened).value();
    }
    tables::Status done = table->commit();
    if (done.isOk()) {
        std::vector<tables::Publication> files{{temporary, target}};
        if (table->hasIndex()) files.push_back({table->indexPath(), tables::indexPathFor(target)});
        done = tables::publishTemporaries(files, code->options.syncMode);
    }
    const tables::Status closed = table->close();
    return done.isOk() ? closed : done;
}

// Ends the run: the tables that existed commit, then (`publish`, and only
// when every change stands) the tables it made are put in place.
int endRun(CODE4* code, bool publish)
{
    tables::Status result = code->runFailure;
    for (std::unique_ptr<tables::Table>& table : code->kept) {
        if (isMade(code, table->path())) continue;
        const tables::Status closed = table->close();
        if (result.isOk()) result = closed;
        table.reset();
    }
    for (const auto& [target, temporary] : code->made) {
        if (publish && result.isOk()) result = publishMade(code, target, temporary);
        if (std::unique_ptr<tables::Table> table = takeKept(code, temporary)) {
            (void)table->close();
        }
        removeMade(temporary);
    }
    code->kept.clear();
    code->claims.clear();
    code->inRun = false;
    code->runFailure = tables::Status::ok();
    const int answer = report(code, result);
    code->made.clear();
    return answer;
}

}  // namespace

CODE4* code4init()
{
    return new CODE4();
}

int CloseData(CODE4* code)
{
    if (code == nullptr) return r4error;
    int result = code->inRun ? code4endRun(code) : r4success;
    while (!code->open.empty()) {
        if (d4close(code->open.back()) != r4success) result = r4error;
    }
    delete code;
    return result;
}

void code4syncMode(CODE4* code, tables::SyncMode mode)
{
    if (code != nullptr) code->options.syncMode = mode;
}

void code4lockWait(CODE4* code, std::chrono::milliseconds limit,
                   std::function<void(const std::string& path)> onWait)
{
    if (code == nullptr) return;
    code->options.lockWait.limit = limit;
    code->options.lockWait.onWait = std::move(onWait);
}

void code4cachePages(CODE4* code, size_t pages)
{
    if (code != nullptr)
        code->options.cachePages = pages != 0 ? pages : tables::TableOptions{}.cachePages;
}

void code4beginRun(CODE4* code)
{
    if (code != nullptr) code->inRun = true;
}

int code4endRun(CODE4* code)
{
    if (code == nullptr) return r4error;
    return endRun(code, true);
}

void code4abandonRun(CODE4* code)
{
    if (code != nullptr) (void)endRun(code, false);
}

DATA4* mOpen(CODE4* code, const std::string& basePath, const std::string& tagName)
{
    if (code == nullptr) return nullptr;
    // Within a run the table may be open already, its pages in memory.
    const std::string path = resolve(code, basePath + ".dbf");
    std::unique_ptr<tables::Table> table = takeKept(code, path);
    if (!table) {
        tables::Result<std::unique_ptr<tables::Table>> opened =
            tables::Table::open(path, optionsFor(code, path));
        if (!opened.ok()) {
            report(code, opened.status());
            return nullptr;
        }
        table = std::move(opened).value();
    }
    // A tag asked for but absent would make every seek miss and every key be
    // appended again, so the open fails instead.
    tables::Status chosen = table->selectTag(tagName);
    if (!chosen.isOk()) {
        report(code, chosen);
        if (code->inRun) (void)keep(code, std::move(table));
        return nullptr;
    }
    auto* data = new DATA4();
    data->code = code;
    data->table = std::move(table);
    code->open.push_back(data);
    return data;
}

int CreateIndex(CODE4* code, const std::string& basePath, const TAG4INFO* tags)
{
    return withTable(code, basePath, &tables::Table::createIndex, tags);
}

int CheckForTag(CODE4* code, const std::string& basePath, const TAG4INFO* tags)
{
    return withTable(code, basePath, &tables::Table::addMissingTags, tags);
}

int VerifyIndex(CODE4* code, const std::string& basePath)
{
    if (code == nullptr) return r4error;
    const std::string path = resolve(code, basePath + ".dbf");
    const tables::Status settled = settle(code, path);
    if (!settled.isOk()) return report(code, settled);
    // No seek per record: with every interior entry equal to its child's last
    // entry and the keys in order across all nodes, a descent for any key
    // reaches the leaf that holds it, and every record's key is checked to
    // be there; a seek could find nothing more.
    // A run writes into the table file too: a damaged one is left alone. The
    // structural-index flag is not asked for, the run sets it.
    constexpr size_t kProblemsNamed = 3;
    tables::VerifyOptions options;
    options.problemsKeptPerTag = kProblemsNamed;
    options.checkTableFile = true;
    tables::Result<tables::IndexReport> verified = tables::IndexReport{};
    tables::Result<std::unique_ptr<tables::Table>> table =
        code->inRun ? tables::Table::open(path, optionsFor(code, path))
                    : tables::Status::invalidArgument("not in a run");
    if (table.ok()) {
        // Within a run the table stays open after its check, so that the
        // pages the check read are in the cache when the run writes.
        verified = tables::verifyIndex(*table.value(), options);
        const tables::Status kept = keep(code, std::move(table).value());
        if (verified.ok() && !kept.isOk()) return report(code, kept);
    } else {
        // Opened on its own, a table that does not open says why: its index,
        // or the table file itself.
        verified = tables::verifyTableIndex(path, options, optionsFor(code, path));
    }
    if (!verified.ok()) return report(code, verified.status());
    const tables::IndexReport& found = verified.value();
    if (found.ok()) return r4success;
    setError(code, found.firstProblems(kProblemsNamed));
    return found.tableProblems > 0 ? r4tableDamaged : r4indexDamaged;
}

int d4seek(DATA4* data, const char* key)
{
    if (!usable(data) || key == nullptr) return r4error;
    return moved(data, data->table->seek(key), r4notFound);
}

int d4appendBlank(DATA4* data)
{
    if (!usable(data)) return r4error;
    return report(data, data->table->appendBlank());
}

int d4top(DATA4* data)
{
    if (!usable(data)) return r4error;
    return moved(data, data->table->top(), r4eof);
}

int d4skip(DATA4* data, long count)
{
    if (!usable(data)) return r4error;
    return moved(data, data->table->skip(count), r4eof);
}

int d4close(DATA4* data)
{
    if (data == nullptr) return r4error;
    CODE4* code = data->code;
    tables::Status closed = tables::Status::ok();
    if (data->table && code != nullptr && code->inRun)
        closed = keep(code, std::move(data->table));
    else if (data->table)
        closed = data->table->close();
    if (code != nullptr)
        code->open.erase(std::remove(code->open.begin(), code->open.end(), data), code->open.end());
    const int result = report(code, closed);
    delete data;
    return result;
}

int replace(DATA4* data, const std::string& field, const std::string& text)
{
    if (!usable(data)) return r4error;
    return reportWrite(data, data->table->setText(field, text));
}

int ireplace(DATA4* data, const std::string& field, int32_t value)
{
    if (!usable(data)) return r4error;
    return reportWrite(data, data->table->setInteger(field, value));
}

int treplace(DATA4* data, const std::string& field, bool value)
{
    if (!usable(data)) return r4error;
    return reportWrite(data, data->table->setLogical(field, value));
}

int dreplace(DATA4* data, const std::string& field, double value)
{
    if (!usable(data)) return r4error;
    return reportWrite(data, data->table->setNumber(field, value));
}

const FIELD4* d4field(DATA4* data, const std::string& field)
{
    return usable(data) ? data->table->findField(field) : nullptr;
}

int replace(DATA4* data, const FIELD4& field, std::string_view text)
{
    if (!usable(data)) return r4error;
    return reportWrite(data, data->table->setText(field, text));
}

int ireplace(DATA4* data, const FIELD4& field, int32_t value)
{
    if (!usable(data)) return r4error;
    return reportWrite(data, data->table->setInteger(field, value));
}

int treplace(DATA4* data, const FIELD4& field, bool value)
{
    if (!usable(data)) return r4error;
    return reportWrite(data, data->table->setLogical(field, value));
}

int dreplace(DATA4* data, const FIELD4& field, double value)
{
    if (!usable(data)) return r4error;
    return reportWrite(data, data->table->setNumber(field, value));
}

double dfetch(DATA4* data, const std::string& field)
{
    if (!usable(data)) return 0.0;
    return data->table->number(field);
}

int CheckTable(CODE4* code, const std::string& basePath)
{
    if (code == nullptr) return r4error;
    const std::string path = resolve(code, basePath + ".dbf");
    const tables::Status settled = settle(code, path);
    if (!settled.isOk()) return report(code, settled);
    tables::TableOptions options;
    options.readOnly = true;
    tables::Result<std::unique_ptr<tables::Table>> table = tables::Table::open(path, options);
    if (!table.ok()) return report(code, table.status());
    return report(code, table.value()->close());
}

int FileCopy(const std::string& source, const std::string& destination, CODE4* code)
{
    // A whole-file copy, not table work: plain file calls, through the fault hooks.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return report(code,
                      tables::Status::ioError(source + ": cannot open: " + std::strerror(errno)));
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return report(code, tables::Status::ioError(source + ": not a regular file"));
    }
    if (code != nullptr && code->inRun) {
        const std::optional<int> copied = copyIntoRun(in, source, destination, code);
        if (copied) {
            ::close(in);
            return *copied;
        }
    }
    const tables::Status copied = tables::publishNewFile(
        destination, [&](const tables::NewFile& out) { return copyBytes(in, source, out); },
        [&](const std::string& copy) { return sameBytes(in, source, copy); },
        code != nullptr ? code->options.syncMode : tables::SyncMode::Full);
    ::close(in);
    if (copied.isAlreadyExists()) {
        if (code != nullptr) setError(code, copied.message());
        return r4exists;
    }
    return report(code, copied);
}

int32_t atoi(std::string_view text)
{
    // Optional blanks, optional sign, then as many digits as there are; the rest
    // is ignored. A value beyond the 32-bit range is clamped to it.
    const char* p = skipBlanks(text.data(), text.data() + text.size());
    const char* end = text.data() + text.size();
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    int64_t value = 0;
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                   : int64_t(std::numeric_limits<int32_t>::max());
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        value = std::min<int64_t>(value * 10 + (*p - '0'), limit);
    }
    return static_cast<int32_t>(negative ? -value : value);
}

double atod(std::string_view text)
{
    // The longest leading decimal number, as the C library's strtod reads it but
    // independent of the locale and without "inf" / "nan" / hexadecimal forms.
    const char* end = text.data() + text.size();
    const char* p = skipBlanks(text.data(), end);
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    if (p == end ||
        !((*p >= '0' && *p <= '9') || (*p == '.' && p + 1 < end && p[1] >= '0' && p[1] <= '9'))) {
        return 0.0;
    }
    {
        // Plain decimals of up to 15 digits, which is what rate files hold: the
        // digits make an integer below 2^53 and the point a division by an
        // exact power of ten, so the one rounding is the correct one and the
        // result is the general parser's.
        static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        uint64_t mantissa = 0;
        int digits = 0;
        int fraction = 0;
        const char* q = p;
        for (; q < end && *q >= '0' && *q <= '9'; ++q, ++digits)
            mantissa = mantissa * 10 + uint64_t(*q - '0');
        if (q < end && *q == '.') {
            for (++q; q < end && *q >= '0' && *q <= '9'; ++q, ++digits, ++fraction) {
                mantissa = mantissa * 10 + uint64_t(*q - '0');
            }
        }
        if (digits <= 15 && !(q < end && (*q == 'e' || *q == 'E'))) {
            const double value = double(mantissa) / kPowersOfTen[fraction];
            return negative ? -value : value;
        }
    }
    double value = 0.0;
    const auto parsed = std::from_chars(p, end, value, std::chars_format::general);
    if (parsed.ec == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero, as strtod does.
        value = decimalExponent(p, parsed.ptr) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

std::string CopyLeft(const std::string& text, uint8_t count)
{
    return text.substr(0, std::min<size_t>(count, text.size()));
}

const std::string& lastError(const CODE4* code)
{
    static const std::string none;
    return code != nullptr ? code->lastError : none;
}

const std::string& lastErrorOf(const DATA4* data)
{
    return lastError(data != nullptr ? data->code : nullptr);
}

bool numberFits(const DATA4* data, const std::string& field, double value)
{
    return !usable(data) || data->table->numberFits(field, value);
}

int fieldWidth(const DATA4* data, const std::string& field)
{
    return usable(data) ? data->table->fieldWidth(field) : 0;
}

const std::map<std::string, long>& missingFieldWrites(const DATA4* data)
{
    static const std::map<std::string, long> none;
    return usable(data) ? data->table->missingFieldWrites() : none;
}

const std::map<std::string, long>& overflowWrites(const DATA4* data)
{
    static const std::map<std::string, long> none;
    return usable(data) ? data->table->overflowWrites() : none;
}

}  // namespace xbase
