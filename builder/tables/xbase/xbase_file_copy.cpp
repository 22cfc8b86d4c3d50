// SPDX-License-Identifier: MIT
// FileCopy: a whole-file copy (tables/file_copy.h); within a run, a table the
// run makes.
#include "tables/file_copy.h"
#include "xbase_context.h"

namespace xbase {

using namespace detail;

int FileCopy(const std::string& source, const std::string& destination, CODE4* code)
{
    const tables::Status copied =
        code != nullptr && code->run
            ? code->run->makeTable(source, destination)
            : tables::publishCopy(
                  source, destination,
                  code != nullptr ? code->options.syncMode : tables::SyncMode::Full);
    if (copied.isAlreadyExists()) {
        if (code != nullptr) setError(code, copied.message());
        return r4exists;
    }
    return report(code, copied);
}

}  // namespace xbase
