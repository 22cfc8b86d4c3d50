// SPDX-License-Identifier: MIT
#include "contract_reader.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tables/record_layout.h"
#include "tables/table.h"

namespace profiles {

// Locates the contract table in a folder and turns its live records into text. The path found by
// the lookup is what the reader opens; the reader then steps through the table by record number
// and copies each field out as a string. The result is either every live record or an error, never
// a partial list.
std::optional<std::string> findContractTable(const std::string& folder)
{
    std::error_code error;
    // With an error code, a missing or unreadable folder gives nullopt here instead of an
    // exception.
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return std::nullopt;
    std::vector<std::string> matches;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        // An entry whose type cannot be determined is passed over, as a subfolder of that name is.
        std::error_code typeError;
        if (tables::equalsIgnoringCase(name, kContractTableName) &&
            entry.is_regular_file(typeError))
            matches.push_back(name);
    }
    if (matches.empty()) return std::nullopt;
    // Sorting makes the fallback independent of directory order: of "TContract.dbf" and
    // "TCONTRACT.DBF" the second wins, as capitals sort before small letters.
    std::sort(matches.begin(), matches.end());
    const auto exact = std::find(matches.begin(), matches.end(), kContractTableName);
    const std::string& chosen = exact != matches.end() ? *exact : matches.front();
    return (std::filesystem::path(folder) / chosen).string();
}

namespace {

std::string fieldText(const tables::Table& table, const tables::FieldInfo& field)
{
    std::string_view text = table.text(field.name);
    // Numbers are stored right-aligned; their leading blanks carry no meaning.
    if (field.type == 'N' || field.type == 'F') {
        const size_t first = text.find_first_not_of(' ');
        // "   12.50" becomes "12.50". An all-blank number has no first character to start from and
        // becomes empty, since substr would throw on npos.
        text = first == std::string_view::npos ? std::string_view() : text.substr(first);
    }
    return std::string(text);
}

}  // namespace

tables::Result<std::vector<ContractRecord>> readContracts(const std::string& tablePath)
{
    tables::TableOptions options;
    options.readOnly = true;
    tables::Result<std::unique_ptr<tables::Table>> opened = tables::Table::open(tablePath, options);
    if (!opened.ok()) return opened.status();
    tables::Table& table = *opened.value();

    std::vector<ContractRecord> records;
    const uint32_t count = table.recordCount();
    for (uint32_t recno = 1; recno <= count; ++recno) {
        tables::Result<bool> moved = table.go(recno);
        if (!moved.ok()) return moved.status();
        // A move can fail in two ways, with an error status or with a plain false; both abandon
        // the records gathered so far.
        if (!moved.value())
            return tables::Status::corruption(tablePath + ": record " + std::to_string(recno) +
                                              " cannot be read");
        if (table.isDeleted()) continue;
        ContractRecord record;
        // The number is the position in the table, not in the result: with record 2 deleted, the
        // results carry 1 and 3.
        record.recno = recno;
        for (const tables::FieldInfo& field : table.layout().fields()) {
            // Both lists grow in the same step, which keeps each type at the index of its field.
            record.fields.push_back({field.name, fieldText(table, field)});
            record.types.push_back(field.type);
        }
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace profiles
