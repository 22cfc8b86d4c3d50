// SPDX-License-Identifier: MIT
#include "batch/key_index.h"

#include "common/file_checks.h"
#include "tables/table.h"

namespace vessa {

tables::Status EnsureKeyIndex(xbase::CODE4* code, const std::string& basePath,
                              const std::string& tagName, const std::string& expression)
{
    // Three entries, all zero but the first one's name and expression: the
    // second ends the list and the third is a spare. Filter null, unique and
    // descending 0. The texts live until the table services return.
    xbase::TAG4INFO tags[3] = {};
    tags[0].name = tagName.c_str();
    tags[0].expression = expression.c_str();

    const bool indexThere = isExistingFile(tables::indexPathFor(basePath + ".dbf"));
    const int done = indexThere ? xbase::CheckForTag(code, basePath, tags)
                                : xbase::CreateIndex(code, basePath, tags);
    if (done == xbase::r4success) return tables::Status::ok();
    return tables::Status::ioError(xbase::lastError(code));
}

}  // namespace vessa
