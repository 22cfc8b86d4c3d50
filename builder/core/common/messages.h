// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// Every text the builder's core shows to the user, word for word as users know
// them (typos and trailing spaces included), kept together so none drifts.
namespace vessa::messages {

// Problems that refuse one rate file; a batch run goes on with the next file.
inline std::string cannotFindFile(const std::string& path)
{
    return "Cannot find file " + path;
}
inline const char* const kBadCountryCode =
    "Country code must be first 3 characters of file name, ie CAN_DUV_LB.CSV";
inline const char* const kBadUnitOfMeasure =
    "File name MUST contain the UofM before the file extension, ie USA_LUN_KG.CSV";
inline const char* const kFileEmpty = "CSV File is empty or problem reading";
inline const char* const kBadHeader = "Format of CSV file is incorrect";

// Errors that end a conversion and its run.
inline std::string listIndexOutOfBounds(int index)
{
    return "List index out of bounds (" + std::to_string(index) + ")";
}
inline std::string cannotOpenFile(const std::string& path)
{
    return "Cannot open file " + path;
}

// Preparation and run statuses.
inline const char* const kMissingTemplate =
    "Missing corvels.dbf, need this file in the application path in order to create the vessa "
    "table";
inline std::string processing(const std::string& path)
{
    return "Processing " + path;
}
inline const char* const kConvertingMultiPiece = "Converting single piece rates to multi piece";
inline const char* const kProcessComplete = "Process Complete.";

// Our own texts for failures the table layer reports, which would otherwise
// lose rates without a word.
inline std::string cannotOpenRateTable(const std::string& tablePath, const std::string& reason)
{
    return "Cannot open the rate table " + tablePath + ": " + reason;
}
inline std::string cannotCopyTemplate(const std::string& tablePath, const std::string& reason)
{
    return "Cannot create the rate table " + tablePath + " from corvels.dbf: " + reason;
}
inline std::string damagedTemplate(const std::string& templatePath, const std::string& reason)
{
    return "The template " + templatePath +
           " is damaged, no rate table was made from it: " + reason;
}
inline std::string cannotPrepareIndex(const std::string& indexPath, const std::string& reason)
{
    return "Cannot prepare the index " + indexPath + ": " + reason;
}
// The index failed its verification before the run wrote anything; `problems`
// are the verifier's first findings.
inline std::string damagedIndex(const std::string& indexPath, const std::string& tablePath,
                                const std::string& problems)
{
    return "The index " + indexPath + " is damaged, nothing was written: " + problems +
           ". Rebuild it with \"vessa reindex " + tablePath + "\", or delete " + indexPath +
           " so that the next run makes it anew.";
}
// The table file failed its verification before the run wrote anything.
inline std::string damagedTable(const std::string& tablePath, const std::string& problems)
{
    return "The rate table " + tablePath + " is damaged, nothing was written: " + problems +
           ". Restore it from a copy, or delete it so that the next run makes it anew.";
}
// The system had no memory left for the run, which was rolled back.
inline std::string outOfMemory(const std::string& tablePath)
{
    return "Not enough memory to build " + tablePath + ": nothing of this run was written.";
}
// `columns` reads like "TOVI_PKG (12), PKG (3)": each missing column and the rates it lost.
inline std::string ratesNotStored(const std::string& path, const std::string& columns)
{
    return "Rates of " + path + " not stored, the rate table lacks the columns: " + columns;
}

// Values that do not fit are not stored; `cells` reads like
// "line 3 LUN_SGL 1e10, line 7 WEIGHT -100000".
inline std::string valuesTooWide(const std::string& path, const std::string& cells)
{
    return "Values of " + path + " too wide for the rate table, not stored: " + cells;
}
// `keys` reads like "line 4 \"INT96T 71000\"".
inline std::string keysTooLong(const std::string& path, int keyWidth, const std::string& keys)
{
    return "Keys of " + path + " longer than the rate table's KEY field (" +
           std::to_string(keyWidth) + " characters), their rates not stored: " + keys;
}

// The table layer failed (a write, a sync, a commit) while a file was being
// converted: its changes were rolled back and the run ends.
inline std::string cannotStoreRates(const std::string& path, const std::string& reason)
{
    return "Cannot store the rates of " + path + " in the rate table: " + reason;
}
// The run's one commit failed: none of its rates were kept.
inline std::string cannotStoreRun(const std::string& tablePath, const std::string& reason)
{
    return "Cannot store the rates of this run in " + tablePath + ": " + reason;
}
inline std::string multiPieceFailed(const std::string& tablePath, const std::string& reason)
{
    return "Cannot convert single piece rates to multi piece in " + tablePath + ": " + reason;
}
// Another program has the table open; the run or command waits for it.
inline std::string waitingForTable(const std::string& tablePath, long seconds)
{
    return tablePath + " is in use by another program, waiting up to " + std::to_string(seconds) +
           " seconds";
}
// The wait for it ran out: the run or command ends without writing.
inline std::string tableInUse(const std::string& tablePath)
{
    return tablePath + " is in use by another program";
}
// A build killed while it committed left the table's journal: the next build
// rolls that change back first (lint only).
inline std::string interruptedChange(const std::string& tablePath)
{
    return "the last change to " + tablePath +
           " was interrupted: the build rolls it back before it writes, and it is read here "
           "as rolled back";
}
// The run's folder held nothing to convert (command line only).
inline std::string noRateFiles(const std::string& folder)
{
    return "No rate files (*.csv) in " + folder;
}

// A viewer reads a rate card back by the record numbers it found when it
// opened the table; a writer has changed the table since.
inline std::string rateTableChanged(const std::string& tablePath)
{
    return tablePath + " has changed since it was opened: open it again";
}

// --- The lint's findings (vessa lint) ---------------------------------------

// "1 rate", "2 rates".
inline std::string counted(long count, const std::string& what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}
inline std::string quotedText(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}
inline std::string weightNotANumber(std::string_view weight, int readAs)
{
    return "weight " + quotedText(weight) + " is not a number: read as " + std::to_string(readAs);
}
// A weight is read as the whole number in front, "2.5" as 2.
inline std::string weightNotWhole(std::string_view weight, int readAs)
{
    return "weight " + std::string(weight) + " is read as " + std::to_string(readAs) +
           ", the whole number in front";
}
// `fields` the row has, `headerFields` the header; the first and last columns without a rate.
inline std::string rowShorterThanHeader(int fields, int headerFields, int firstCode, int lastCode)
{
    const std::string first = std::to_string(firstCode);
    return "row has " + std::to_string(fields) + " fields, the header " +
           std::to_string(headerFields) + ": " +
           (firstCode == lastCode
                ? "column " + first + " gets"
                : "columns " + first + " to " + std::to_string(lastCode) + " get") +
           " no rate from it";
}
inline std::string weightAgain(int weight, long cells, const std::string& column, int earlierLine)
{
    return "weight " + std::to_string(weight) + " again: this row replaces " +
           counted(cells, column + " rate") + " of line " + std::to_string(earlierLine);
}
inline std::string keysLongerThanKeyField(long keys, std::string_view example, int keyWidth)
{
    return counted(keys, "key") + " such as " + quotedText(example) +
           " longer than the rate table's KEY field (" + std::to_string(keyWidth) +
           " characters): their rates are not stored";
}
// `readAs` the number taken from the cell's front; empty when that is no rate.
inline std::string cellNotANumber(int field, int columnCode, std::string_view text,
                                  const std::string& readAs)
{
    return "field " + std::to_string(field) + " (code " + std::to_string(columnCode) +
           "): " + quotedText(text) + " is not a number: " +
           (readAs.empty() ? std::string("no rate stored") : "read as " + readAs);
}
inline std::string rateTooWide(int field, std::string_view text, const std::string& column)
{
    return "field " + std::to_string(field) + ": " + std::string(text) + " is too wide for " +
           column + ": not stored";
}
inline std::string columnLacking(const std::string& column, long rates)
{
    return "the rate table has no column " + column + ": " + counted(rates, "rate") + " not stored";
}
// Another file earlier in the run wrote the same column of the same keys.
inline std::string writtenBefore(const std::string& column, long keys, std::string_view firstKey,
                                 const std::string& otherFile, int otherLine)
{
    return column + " of " + counted(keys, "key") + " (" + quotedText(firstKey) +
           " first) also written by " + otherFile + " line " + std::to_string(otherLine) +
           ": this file's rates replace those, as it comes later in the run";
}
// "Summary: 7 rate files read; 0 errors, 1 warning".
inline std::string lintSummary(int filesRead, long errors, long warnings)
{
    return "Summary: " + std::to_string(filesRead) + " rate files read; " +
           counted(errors, "error") + ", " + counted(warnings, "warning");
}

}  // namespace vessa::messages
