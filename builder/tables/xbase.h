// SPDX-License-Identifier: MIT
#pragma once

// The builder's named table operations: a thin layer over tables::Table with
// the names and statuses the builder is written against. Statuses are 0 for
// success. Every operation accepts a null handle and then does nothing and
// answers with a non-zero status (or 0.0 / an empty text), so a table that
// failed to open cannot crash a run.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "tables/journal.h"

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
constexpr int r4eof = 3;      // top or skip ran past the last record (or the table is empty)
constexpr int r4notFound = 2; // seek found no record with that key
constexpr int r4exists = 4;   // FileCopy: the destination exists, and was left as it was
constexpr int r4error = -1;   // anything else; the context's lastError says what

CODE4* code4init();
int CloseData(CODE4* code);  // releases the context and everything still open under it
// How tables opened under this context from now on reach the disk at commit:
// SyncMode::Full (the default) waits for the disk; SyncMode::None leaves it to
// the system, safe against a crashed program but not against a power cut.
void code4syncMode(CODE4* code, tables::SyncMode mode);

// Opens basePath + ".dbf" with its .cdx; `tagName` (any case) is chosen for d4seek, empty for none.
DATA4* mOpen(CODE4* code, const std::string& basePath, const std::string& tagName);
int CreateIndex(CODE4* code, const std::string& basePath, const TAG4INFO* tags);
int CheckForTag(CODE4* code, const std::string& basePath, const TAG4INFO* tags);

int d4seek(DATA4* data, const char* key);
int d4appendBlank(DATA4* data);
int d4top(DATA4* data);
int d4skip(DATA4* data, long count);
int d4close(DATA4* data);

int replace(DATA4* data, const std::string& field, const std::string& text);
int ireplace(DATA4* data, const std::string& field, int32_t value);
int treplace(DATA4* data, const std::string& field, bool value);
int dreplace(DATA4* data, const std::string& field, double value);
double dfetch(DATA4* data, const std::string& field);

// The destination appears only as a whole, checked copy, and never replaces a
// file: one there already answers r4exists. With a context, a failure's reason
// becomes its lastError, and its sync mode applies.
int FileCopy(const std::string& source, const std::string& destination, CODE4* code = nullptr);
int32_t atoi(std::string_view text);
double atod(std::string_view text);
std::string CopyLeft(const std::string& text, uint8_t count);

// Beyond the original calls: opens the table at `basePath` read-only and closes
// it again, r4success when its header, fields, size and index can be read.
int CheckTable(CODE4* code, const std::string& basePath);
// What went wrong last under this context, and the writes to fields the table
// lacks, by field name, since the table was opened.
const std::string& lastError(const CODE4* code);
const std::map<std::string, long>& missingFieldWrites(const DATA4* data);
// Numbers too wide for their field (stored as all '*'), by field name.
const std::map<std::string, long>& overflowWrites(const DATA4* data);

}  // namespace xbase
