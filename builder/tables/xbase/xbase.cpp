// SPDX-License-Identifier: MIT
#include "tables/xbase.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "tables/index_verifier.h"
#include "tables/table.h"
#include "xbase_context.h"

namespace xbase {

namespace detail {

// A message names a table the run is making by the name it will have.
void setError(CODE4* code, std::string text)
{
    code->lastError = code->run ? code->run->namedAsPublished(std::move(text)) : std::move(text);
}

int report(CODE4* code, const tables::Status& status)
{
    if (status.isOk()) return r4success;
    if (code != nullptr) setError(code, status.message());
    return r4error;
}

}  // namespace detail

using namespace detail;

namespace {

using detail::report;  // beside the handle's overload below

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

// Where the table at basePath + ".dbf" is now: within a run, a table it makes
// lives under a temporary name.
std::string tablePath(const CODE4* code, const std::string& basePath)
{
    const std::string path = basePath + ".dbf";
    return code->run ? code->run->resolve(path) : path;
}

// The options to open a table's path (from tablePath()) with.
tables::TableOptions openOptions(const CODE4* code, const std::string& path)
{
    return code->run ? code->run->optionsFor(path) : code->options;
}

// Within a run the table the run holds, its pages in the cache; else the table opened.
tables::Result<std::unique_ptr<tables::Table>> openTable(CODE4* code, const std::string& path)
{
    if (code->run) return code->run->open(path);
    return tables::Table::open(path, code->options);
}

// Commits and closes the table a run keeps for this path, if any.
tables::Status settle(CODE4* code, const std::string& path)
{
    return code->run ? code->run->settle(path) : tables::Status::ok();
}

std::vector<tables::TagDefinition> tagList(const TAG4INFO* tags)
{
    std::vector<tables::TagDefinition> definitions;
    for (const TAG4INFO* t = tags; t != nullptr && t->name != nullptr; ++t) {
        tables::TagDefinition tag;
        tag.name = t->name;
        tag.expression = t->expression != nullptr ? t->expression : "";
        tag.filter = t->filter != nullptr ? t->filter : "";
        tag.unique = t->unique != 0;
        tag.descending = t->descending != 0;
        definitions.push_back(std::move(tag));
    }
    return definitions;
}

// Opens the table alone, runs one index operation on it and closes it again.
int withTable(CODE4* code, const std::string& basePath,
              tables::Status (tables::Table::*operation)(const std::vector<tables::TagDefinition>&),
              const TAG4INFO* tags)
{
    if (code == nullptr) return r4error;
    const std::string path = tablePath(code, basePath);
    // Within a run the table stays with the run: its change commits with the
    // run's, and a table the run makes is put in place whole or not at all.
    tables::Result<std::unique_ptr<tables::Table>> opened = openTable(code, path);
    if (!opened.ok()) return report(code, opened.status());
    std::unique_ptr<tables::Table> held = std::move(opened).value();
    tables::Status done = (held.get()->*operation)(tagList(tags));
    if (code->run) {
        if (!done.isOk()) {
            (void)held->close();
            code->run->fail(done);
            return report(code, done);
        }
        return report(code, code->run->keep(std::move(held)));
    }
    tables::Status closed = held->close();
    return report(code, done.isOk() ? closed : done);
}

}  // namespace

CODE4* code4init()
{
    return new CODE4();
}

int CloseData(CODE4* code)
{
    if (code == nullptr) return r4error;
    int result = code->run ? code4endRun(code) : r4success;
    while (!code->open.empty()) {
        if (d4close(code->open.back()) != r4success) result = r4error;
    }
    delete code;
    return result;
}

void code4syncMode(CODE4* code, tables::SyncMode mode)
{
    if (code == nullptr) return;
    code->options.syncMode = mode;
    if (code->run) code->run->setOptions(code->options);
}

void code4lockWait(CODE4* code, std::chrono::milliseconds limit,
                   std::function<void(const std::string& path)> onWait,
                   std::function<void(const std::string& path, bool locked)> onWaitOver)
{
    if (code == nullptr) return;
    code->options.lockWait.limit = limit;
    code->options.lockWait.onWait = std::move(onWait);
    code->options.lockWait.onWaitOver = std::move(onWaitOver);
    if (code->run) code->run->setOptions(code->options);
}

void code4memoryBudget(CODE4* code, size_t bytes)
{
    if (code == nullptr) return;
    code->options.memoryBudget = bytes != 0 ? bytes : tables::TableOptions::kDefaultMemoryBudget;
    if (code->run) code->run->setOptions(code->options);
}

void code4cachePages(CODE4* code, size_t pages)
{
    if (code == nullptr) return;
    code->options.cachePages = pages;
    if (code->run) code->run->setOptions(code->options);
}

DATA4* mOpen(CODE4* code, const std::string& basePath, const std::string& tagName)
{
    if (code == nullptr) return nullptr;
    // Within a run the table may be open already, its pages in memory.
    tables::Result<std::unique_ptr<tables::Table>> opened =
        openTable(code, tablePath(code, basePath));
    if (!opened.ok()) {
        report(code, opened.status());
        return nullptr;
    }
    std::unique_ptr<tables::Table> table = std::move(opened).value();
    // A tag asked for but absent would make every seek miss and every key be
    // appended again, so the open fails instead.
    tables::Status chosen = table->selectTag(tagName);
    if (!chosen.isOk()) {
        report(code, chosen);
        if (code->run) (void)code->run->keep(std::move(table));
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
    const std::string path = tablePath(code, basePath);
    const tables::Status settled = settle(code, path);
    if (!settled.isOk()) return report(code, settled);
    // No seek per record: with every interior entry equal to its child's last
    // entry and the keys in order across all nodes, a descent for any key
    // reaches the leaf that holds it, and every record's key is checked to
    // be there; a seek could find nothing more.
    // A run writes into the table file too: a damaged one is left alone. The
    // structural-index flag is not asked for, the run sets it.
    tables::VerifyOptions options;
    options.problemsKeptPerTag = kProblemsNamed;
    options.checkTableFile = true;
    // Within a run the table stays open after its check, so that the pages
    // the check read are in the cache when the run writes. A table that does
    // not open is checked on its own, which says why: its index, or the file.
    // A table in use or out of reach is said as it is, after one wait.
    std::unique_ptr<tables::Table> held;
    if (code->run) {
        tables::Result<std::unique_ptr<tables::Table>> opened =
            tables::Table::open(path, openOptions(code, path));
        if (opened.ok())
            held = std::move(opened).value();
        else if (!tables::failedOnContents(opened.status()))
            return report(code, opened.status());
    }
    const tables::Result<tables::IndexReport> verified =
        held ? tables::verifyIndex(*held, options)
             : tables::verifyTableIndex(path, options, openOptions(code, path));
    // Only a sound table stays with the run; any other is left as it was
    // found, not even its index flag set.
    if (held && verified.ok() && verified.value().ok()) {
        const tables::Status kept = code->run->keep(std::move(held));
        if (!kept.isOk()) return report(code, kept);
    } else if (held) {
        held->discard();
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

bool d4seeksByField(const DATA4* data, const std::string& field)
{
    return usable(data) && data->table->seeksByField(field);
}

long d4recCount(const DATA4* data)
{
    return usable(data) ? long(data->table->recordCount()) : 0;
}

size_t d4recWidth(const DATA4* data)
{
    return usable(data) ? data->table->layout().recordLength() : 0;
}

int d4appendBlank(DATA4* data)
{
    if (!usable(data)) return r4error;
    return report(data, data->table->appendBlank());
}

int d4appendRecord(DATA4* data, std::string_view record)
{
    if (!usable(data)) return r4error;
    return report(data, data->table->appendRecord(record));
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

int d4go(DATA4* data, long recno)
{
    if (!usable(data)) return r4error;
    if (recno < 1 || recno > long(UINT32_MAX)) return r4eof;
    return moved(data, data->table->goLazily(uint32_t(recno)), r4eof);
}

long d4recNo(DATA4* data)
{
    return usable(data) ? long(data->table->recno()) : 0;
}

std::string_view d4record(DATA4* data)
{
    return usable(data) ? data->table->record() : std::string_view();
}

int d4visit(DATA4* data, const std::function<bool(long recno, std::string_view record)>& visit)
{
    if (!usable(data)) return r4error;
    return report(data, data->table->visitRecords([&](uint32_t recno, std::string_view record) {
        return visit(long(recno), record);
    }));
}

int d4close(DATA4* data)
{
    if (data == nullptr) return r4error;
    CODE4* code = data->code;
    tables::Status closed = tables::Status::ok();
    if (data->table && code != nullptr && code->run)
        closed = code->run->keep(std::move(data->table));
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

int dreplace(DATA4* data, const FIELD4& field, double value, std::string_view text,
             int plainDecimals)
{
    if (!usable(data)) return r4error;
    return reportWrite(data, data->table->setNumber(field, value, text, plainDecimals));
}

int dreplaceAll(DATA4* data, const FIELD4& field, const tables::NumberWrite* writes, size_t count,
                std::vector<size_t>& tooWide)
{
    if (!usable(data)) return r4error;
    return report(data, data->table->setNumbers(field, writes, count, tooWide));
}

double dfetch(DATA4* data, const std::string& field)
{
    if (!usable(data)) return 0.0;
    return data->table->number(field);
}

int CheckTable(CODE4* code, const std::string& basePath)
{
    if (code == nullptr) return r4error;
    const std::string path = tablePath(code, basePath);
    const tables::Status settled = settle(code, path);
    if (!settled.isOk()) return report(code, settled);
    tables::TableOptions options;
    options.readOnly = true;
    tables::Result<std::unique_ptr<tables::Table>> table = tables::Table::open(path, options);
    if (!table.ok()) return report(code, table.status());
    return report(code, table.value()->close());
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

bool numberFits(const DATA4* data, const FIELD4& field, double value, std::string_view text,
                int plainDecimals)
{
    return !usable(data) || data->table->numberFits(field, value, text, plainDecimals);
}

int fieldWidth(const DATA4* data, const std::string& field)
{
    return usable(data) ? data->table->fieldWidth(field) : 0;
}

bool f4textBytes(const DATA4* data, const FIELD4& field, std::string_view text, char* out)
{
    return usable(data) && data->table->textBytes(field, text, out);
}
bool f4integerBytes(const DATA4* data, const FIELD4& field, int32_t value, char* out)
{
    return usable(data) && data->table->integerBytes(field, value, out);
}
bool f4logicalBytes(const DATA4* data, const FIELD4& field, bool value, char* out)
{
    return usable(data) && data->table->logicalBytes(field, value, out);
}
bool f4numberBytes(const DATA4* data, const FIELD4& field, double value, std::string_view text,
                   int plainDecimals, char* out)
{
    return usable(data) && data->table->numberBytes(field, value, text, plainDecimals, out);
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
