// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "tables/status.h"
#include "tables/xbase.h"

namespace vessa {

// Makes sure the compound index beside the table at `basePath` holds the tag
// `tagName` over `expression` (ascending, repeated keys allowed, no filter):
// the tag is checked (and added when missing) if the ".cdx" file exists,
// otherwise the index is made. Fails with the table services' reason.
tables::Status EnsureKeyIndex(xbase::CODE4* code, const std::string& basePath,
                              const std::string& tagName, const std::string& expression);

}  // namespace vessa
