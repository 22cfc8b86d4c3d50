// SPDX-License-Identifier: MIT
#pragma once

// The builder's named table operations: a thin layer over tables::Table with
// the names and statuses the builder is written against. Statuses are 0 for
// success. Every operation accepts a null handle and then does nothing and
// answers with a non-zero status (or 0.0 / an empty text), so a table that
// failed to open cannot crash a run.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tables/number_write.h"
#include "tables/record_layout.h"
#include "tables/table_options.h"

namespace xbase {

struct CODE4;  // one context per process: settings and the last error
struct DATA4;  // one open table: current record and at most one chosen tag

// One entry of a tag description list; an entry whose name is null ends the list.
struct TAG4INFO {
    const char* name;
    const char* expression;
    const char* filter;  // null: no filter
    int16_t unique;      // 0: a key may occur in several records
    int16_t descending;  // 0: ascending
};

constexpr int r4success = 0;
constexpr int r4eof = 3;       // top or skip ran past the last record (or the table is empty)
constexpr int r4notFound = 2;  // seek found no record with that key
constexpr int r4noField = 4;   // a field write to a field the table lacks: nothing stored, counted
constexpr int r4tooWide =
    5;  // a number too wide for its field: nothing stored, the field kept its value
constexpr int r4exists = 6;         // FileCopy: the destination exists, and was left as it was
constexpr int r4error = -1;         // anything else; the context's lastError says what
constexpr int r4indexDamaged = -2;  // VerifyIndex: the index does not match its table
constexpr int r4tableDamaged = -3;  // VerifyIndex: the table file itself is damaged

CODE4* code4init();
int CloseData(CODE4* code);  // releases the context and everything still open under it
// How tables opened under this context from now on reach the disk at commit:
// SyncMode::Full (the default) waits for the disk; SyncMode::None leaves it to
// the system, safe against a crashed program but not against a power cut.
void code4syncMode(CODE4* code, tables::SyncMode mode);

// How long tables opened under this context from now on wait for a table
// that another program has open, and whom they tell (once per open) that they
// wait and then that the wait is over (`locked`: the table came free). The
// default waits not at all.
void code4lockWait(CODE4* code, std::chrono::milliseconds limit,
                   std::function<void(const std::string& path)> onWait,
                   std::function<void(const std::string& path, bool locked)> onWaitOver = nullptr);

// The page cache of each file of the tables opened under this context from
// now on, in 4 KiB pages; 0 for the default, which grows with the table up
// to the memory budget. A run's changes beyond it spill to the files early,
// journaled first, so memory stays bounded by it.
void code4cachePages(CODE4* code, size_t pages);
// What the page caches of one table opened from now on may hold, in bytes
// (TableOptions::memoryBudget); 0 for the default.
void code4memoryBudget(CODE4* code, size_t bytes);

// A run: from code4beginRun to code4endRun every table closed with d4close
// stays open under the context, locked, with its pages cached and its changes
// pending, and the next mOpen of it takes it up again. code4endRun commits
// them all at once and closes them: r4success only when every change of the
// run is stored. A table that fails during the run rolls every change of the
// run back, and code4endRun answers r4error with that failure in lastError.
// The other operations on a table the run holds commit it first. CloseData
// ends a run still going.
//
// A table the run makes (FileCopy to a table path where neither the table nor
// its index exists) stays under a hidden temporary name beside its path until
// the run ends; every operation given the table's path works on it there,
// with no journal and no syncs. code4endRun then syncs the table and its
// index, names the table and then the index (never over a file there), and
// syncs the folder; on any failure neither is left under its name. The run
// is the engine's (tables/run.h), which says what a crash at each step leaves.
void code4beginRun(CODE4* code);
int code4endRun(CODE4* code);
// Which run of the context is going on, counted from 1; 0 outside a run. The
// tables a run keeps stay locked from its beginning to its end.
uint64_t code4runNumber(const CODE4* code);
// Most of the run's work is done: the tables it makes write what will not
// change again to the disk while the rest is done (tables::Run::writeAhead),
// when the context syncs. r4error, the run failed with it, when that fails.
int code4writeAhead(CODE4* code);
// Ends the run with nothing of it kept: the tables it found are left as
// their last commit has them, and the tables it made are not put in place.
void code4abandonRun(CODE4* code);

// Opens basePath + ".dbf" with its .cdx; `tagName` (any case) is chosen for d4seek, empty for none.
DATA4* mOpen(CODE4* code, const std::string& basePath, const std::string& tagName);
int CreateIndex(CODE4* code, const std::string& basePath, const TAG4INFO* tags);
int CheckForTag(CODE4* code, const std::string& basePath, const TAG4INFO* tags);
// Verifies the table file basePath + ".dbf" and its index against the
// table's records, reading both without writing: r4success when both are
// sound (or there is no index), r4tableDamaged when the table file is not,
// else r4indexDamaged when the index is not (lastError names the first
// problems, at most kProblemsNamed), r4error when the table cannot be read
// (lastError says why).
int VerifyIndex(CODE4* code, const std::string& basePath);
constexpr size_t kProblemsNamed = 3;

int d4seek(DATA4* data, const char* key);
// Whether d4seek finds records by the bytes of `field` as they stand, so that
// its answers can be kept (tables::Table::seeksByField).
bool d4seeksByField(const DATA4* data, const std::string& field);
// The number of records in the table, deleted ones included; 0 for none.
long d4recCount(const DATA4* data);
int d4appendBlank(DATA4* data);
// A record's length in bytes, deletion flag included; 0 for no usable table.
size_t d4recWidth(const DATA4* data);
// Appends a record of these bytes, deletion flag first, as d4appendBlank()
// and the writes that give them would (tables::Table::appendRecord).
int d4appendRecord(DATA4* data, std::string_view record);
int d4top(DATA4* data);
int d4skip(DATA4* data, long count);
int d4close(DATA4* data);
// The current record's number; 0 when there is none.
long d4recNo(DATA4* data);
// The current record's bytes, deletion flag first, as stored (a field's at
// its FIELD4 offset); empty without a record or when it cannot be read.
// Valid until another record becomes current.
std::string_view d4record(DATA4* data);
// Hands every record in record order to `visit` with its bytes as stored,
// until it answers false; `visit` must not use the table
// (tables::Table::visitRecords). r4success, or r4error with lastError.
int d4visit(DATA4* data, const std::function<bool(long recno, std::string_view record)>& visit);
// Makes record `recno` current: r4success, or r4eof when there is none. As
// after d4seek, its bytes are read when first used.
int d4go(DATA4* data, long recno);

// Field writes answer r4success, r4noField, r4tooWide, or r4error when the
// table failed (it then refuses further work and rolls back at close).
int replace(DATA4* data, const std::string& field, const std::string& text);
int ireplace(DATA4* data, const std::string& field, int32_t value);
int treplace(DATA4* data, const std::string& field, bool value);
int dreplace(DATA4* data, const std::string& field, double value);
double dfetch(DATA4* data, const std::string& field);
// Beyond the original calls: a field found once, for the same writes record
// after record without a lookup by name each time; null when the table lacks
// it. Valid while the table stays open.
using FIELD4 = tables::FieldInfo;
const FIELD4* d4field(DATA4* data, const std::string& field);
int replace(DATA4* data, const FIELD4& field, std::string_view text);
int ireplace(DATA4* data, const FIELD4& field, int32_t value);
int treplace(DATA4* data, const FIELD4& field, bool value);
int dreplace(DATA4* data, const FIELD4& field, double value);
// A number read from the decimal text `text`, which the field takes as it is
// when it is its form of the number already (tables::Table::setNumber); with
// the form atod() found of the text, when it was asked.
int dreplace(DATA4* data, const FIELD4& field, double value, std::string_view text,
             int plainDecimals = tables::kNotPlainText);
// Each number into the field of its record, as d4go and dreplace with its
// text would for one after another (tables::Table::setNumbers): r4success,
// with the indexes of the numbers too wide for the field in `tooWide`, or
// r4error when the table failed or lacks a record (lastError says why).
int dreplaceAll(DATA4* data, const FIELD4& field, const tables::NumberWrite* writes, size_t count,
                std::vector<size_t>& tooWide);

// The destination appears only as a whole, checked copy, and never replaces a
// file: one there already answers r4exists. With a context, a failure's reason
// becomes its lastError, and its sync mode applies; within its run the copy
// is a table the run makes (see code4beginRun).
int FileCopy(const std::string& source, const std::string& destination, CODE4* code = nullptr);
int32_t atoi(std::string_view text);
double atod(std::string_view text);
// The same, and the form of the text: the digits after its point when it is
// plain decimal text (tables::kNotPlainText says what that is), else
// kNotPlainText. Its writes then spare checking it again (dreplace()).
double atod(std::string_view text, int& plainDecimals);
std::string CopyLeft(const std::string& text, uint8_t count);

// Beyond the original calls: opens the table at `basePath` read-only and closes
// it again, r4success when its header, fields, size and index can be read.
int CheckTable(CODE4* code, const std::string& basePath);
// What went wrong last under this context, and the writes to fields the table
// lacks, by field name, since the table was opened.
const std::string& lastError(const CODE4* code);
const std::string& lastErrorOf(const DATA4* data);  // of the context the table was opened under
// Whether dreplace() would store `value` in the field (true for a field the table lacks).
bool numberFits(const DATA4* data, const std::string& field, double value);
bool numberFits(const DATA4* data, const FIELD4& field, double value, std::string_view text,
                int plainDecimals = tables::kNotPlainText);
// The field's width in characters, 0 when the table lacks it.
int fieldWidth(const DATA4* data, const std::string& field);
// The bytes replace(), ireplace() or treplace() would store in the field for
// the value, into `out` (the field's width of them); false when they would
// store none (tables::Table::textBytes and the others).
bool f4textBytes(const DATA4* data, const FIELD4& field, std::string_view text, char* out);
bool f4integerBytes(const DATA4* data, const FIELD4& field, int32_t value, char* out);
bool f4logicalBytes(const DATA4* data, const FIELD4& field, bool value, char* out);
bool f4numberBytes(const DATA4* data, const FIELD4& field, double value, std::string_view text,
                   int plainDecimals, char* out);
const std::map<std::string, long>& missingFieldWrites(const DATA4* data);
// Numbers too wide for their field (not stored), by field name.
const std::map<std::string, long>& overflowWrites(const DATA4* data);

}  // namespace xbase
