// SPDX-License-Identifier: MIT
#pragma once

#include <string>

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

}  // namespace vessa::messages
