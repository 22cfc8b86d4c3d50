// SPDX-License-Identifier: MIT
#include "create_profiles.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "contract_reader.h"
#include "last_profiles_folder.h"
#include "profile_format.h"
#include "profile_name.h"
#include "profile_writer.h"

namespace profiles {

// Runs the conversion from contract table to profile files as a chain in which each step returns
// its error at once. Records are read and all profiles formatted in memory before the writer is
// called, so a bad argument or an unreadable table leaves the profiles folder untouched.
tables::Status createProfiles(std::string_view contractFolder, std::string_view profilesFolder)
{
    if (contractFolder.empty()) return tables::Status::invalidArgument("no contract folder given");
    if (profilesFolder.empty()) return tables::Status::invalidArgument("no profiles folder given");
    const std::string profiles(profilesFolder);
    std::error_code error;
    // The error code keeps this from throwing; a path that cannot be examined counts as no folder.
    if (!std::filesystem::is_directory(profiles, error))
        return tables::Status::notFound(profiles + ": no such folder");

    const std::optional<std::string> table = findContractTable(std::string(contractFolder));
    if (!table)
        return tables::Status::notFound(std::string(contractFolder) + ": no contract table");
    tables::Result<std::vector<ContractRecord>> records = readContracts(*table);
    if (!records.ok()) return records.status();

    ProfileNamer namer;
    std::vector<ProfileFile> files;
    files.reserve(records.value().size());
    for (const ContractRecord& record : records.value())
        files.push_back({namer.nameFor(record), formatProfile(record)});
    TABLES_RETURN_IF_ERROR(writeProfiles(profiles, files));
    // Reached only after a successful write, so a failed run does not change the remembered
    // folder.
    rememberProfilesFolder(profiles);
    return tables::Status::ok();
}

}  // namespace profiles
