// SPDX-License-Identifier: MIT
#include "contract_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tables/table.h"
#include "testing/table_internals.h"

namespace profiles::testing {

// Gives tests real contract tables on disk, a way to damage them and a way to capture a folder's
// state. A table is filled row by row through the table writer and closed before its path is
// returned, so later byte edits meet a finished file. Folder contents are keyed by name, so two
// captures can be compared directly.
std::string makeContractTable(const std::filesystem::path& folder,
                              const std::vector<ContractRow>& rows, const std::string& fileName)
{
    const std::string path = (folder / fileName).string();
    const std::vector<tables::FieldInfo> fields = {
        {"CONTRACT", 'C', 0, 20, 0},
        {"CUSTOMER", 'C', 0, 30, 0},
        {"RATE", 'N', 0, 8, 2},
        {"ACTIVE", 'L', 0, 1, 0},
    };
    tables::TableOptions options;
    options.syncMode = tables::SyncMode::None;
    auto created = tables::Table::create(path, fields, options);
    if (!created.ok()) return {};
    tables::Table& table = *created.value();
    for (const ContractRow& row : rows) {
        // The append comes first because the setters fill the record it adds. The first step to
        // fail skips the rest and ends the whole fixture with an empty path.
        if (!table.appendBlank().isOk() || !table.setText("CONTRACT", row.contract).isOk() ||
            !table.setText("CUSTOMER", row.customer).isOk() ||
            !table.setNumber("RATE", row.rate).isOk() ||
            !table.setLogical("ACTIVE", row.active).isOk() || !table.setDeleted(row.deleted).isOk())
            return {};
    }
    return table.close().isOk() ? path : std::string();
}

void setStoredFieldName(const std::string& tablePath, size_t index, const std::string& name)
{
    std::string bytes = readFile(tablePath);
    // Descriptors follow the header back to back, so index 2 lies two descriptor sizes past it.
    const size_t at = tables::dbf::kHeaderSize + index * tables::dbf::kDescriptorSize;
    // Clearing the whole name slot first keeps the old tail from showing: "AB" written over
    // "CUSTOMER" would otherwise read "ABSTOMER".
    bytes.replace(at, tables::dbf::kNameSize, tables::dbf::kNameSize, '\0');
    bytes.replace(at, name.size(), name);
    writeFile(tablePath, bytes);
}

std::vector<std::string> listFolder(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> folderContents(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> contents;
    for (const std::string& name : listFolder(folder)) contents[name] = readFile(folder / name);
    return contents;
}

}  // namespace profiles::testing
