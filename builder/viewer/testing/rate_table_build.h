// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "batch/rate_builder.h"
#include "batch/table_context.h"
#include "testing/fake_front_end.h"
#include "testing/files.h"
#include "testing/temp_folder.h"

namespace vessa::testing {

// Rate files by name and text.
using RateFiles = std::vector<std::pair<std::string, std::string>>;

// Makes `folder`'s vessa.dbf of these rate files with the real builder, which
// takes its template from `app`. True when every file was converted.
inline bool buildRateTable(const TempFolder& folder, const TempFolder& app, const RateFiles& files)
{
    std::filesystem::copy_file(fixture("template.dbf"), app.file("corvels.dbf"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(app.file("corvels.dbf"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    for (const auto& [name, text] : files) folder.write(name, text);
    FakeFrontEnd frontEnd;
    frontEnd.input = folder.file(files.front().first);
    const TableContext context;
    const RunSummary summary = RateBuilder(frontEnd, context.code(), app.path()).runBatch();
    return summary.completed && summary.filesConverted == static_cast<int>(files.size());
}

}  // namespace vessa::testing
