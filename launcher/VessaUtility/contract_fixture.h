// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/temp_folder.h"

namespace profiles::testing {

using TempFolder = vessa::testing::TempFolder;
using vessa::testing::readFile;
using vessa::testing::writeFile;

// One record of a test contract table.
struct ContractRow {
    std::string contract;  // CONTRACT C(20), the first character field
    std::string customer;  // CUSTOMER C(30)
    double rate = 0;       // RATE N(8,2)
    bool active = true;    // ACTIVE L
    bool deleted = false;
};

// Writes a contract table with our table writer: CONTRACT, CUSTOMER, RATE, ACTIVE.
// Returns its path; an empty path when the writer failed.
std::string makeContractTable(const std::filesystem::path& folder,
                              const std::vector<ContractRow>& rows,
                              const std::string& fileName = "tcontract.dbf");

// Overwrites the stored name of field `index` (from 0) in a table's header
// with any bytes, as a damaged or foreign table may hold them.
// Requires: 1 to 10 bytes, no NUL, not starting with 0x0D.
void setStoredFieldName(const std::string& tablePath, size_t index, const std::string& name);

// Every entry of a folder by name, sorted, hidden ones included.
std::vector<std::string> listFolder(const std::filesystem::path& folder);
// Every file of a folder, hidden ones included, with its bytes.
std::map<std::string, std::string> folderContents(const std::filesystem::path& folder);

}  // namespace profiles::testing
