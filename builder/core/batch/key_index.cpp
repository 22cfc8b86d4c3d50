// SPDX-License-Identifier: MIT
#include "batch/key_index.h"

#include "common/file_checks.h"

namespace vessa {

int EnsureKeyIndex(xbase::CODE4* code, const std::string& basePath, const std::string& tagName,
                   const std::string& expression)
{
    // Three entries, all zero but the first one's name and expression: the
    // second ends the list and the third is a spare. Filter null, unique and
    // descending 0. The texts live until the table services return.
    xbase::TAG4INFO tags[3] = {};
    tags[0].name = tagName.c_str();
    tags[0].expression = expression.c_str();

    if (isExistingFile(basePath + ".cdx")) return xbase::CheckForTag(code, basePath, tags);
    return xbase::CreateIndex(code, basePath, tags);
}

}  // namespace vessa
