// SPDX-License-Identifier: MIT
#include "rates/rate_file_name.h"

#include "tables/record_layout.h"
#include "tables/xbase.h"

namespace vessa {

namespace {

#ifdef _WIN32
// Cuts a path into folder and file name just after its last separator, and reads a country code
// and a unit letter out of a file name. Both halves come from the same split position, so joining
// them gives the path back unchanged. The two name readers look at the whole string they are
// given, so a path has to be cut down to its name first.
constexpr std::string_view kFolderEnds = "\\/:";
#else
constexpr std::string_view kFolderEnds = "/";
#endif

size_t fileNameStart(std::string_view path)
{
    const size_t last = path.find_last_of(kFolderEnds);
    return last == std::string_view::npos ? 0 : last + 1;
}

}  // namespace

std::string folderPart(std::string_view path)
{
    return std::string(path.substr(0, fileNameStart(path)));
}

std::string fileNamePart(std::string_view path)
{
    return std::string(path.substr(fileNameStart(path)));
}

std::optional<std::string> countryCodeOf(const std::string& fileName)
{
    const std::string code = tables::upperAscii(xbase::CopyLeft(fileName, 3));
    if (code == "CAN" || code == "USA" || code == "INT") return code;
    return std::nullopt;
}

std::optional<char> unitLetterOf(const std::string& fileName)
{
    const size_t dot = fileName.find('.');
    // A dot before index 2 leaves no room for two unit characters, and dot - 2 would wrap around,
    // being unsigned.
    if (dot == std::string::npos || dot < 2) return std::nullopt;
    const std::string unit = tables::upperAscii(std::string_view(fileName).substr(dot - 2, 2));
    if (unit == "LB") return 'T';
    if (unit == "KG") return 'F';
    return std::nullopt;
}

}  // namespace vessa
