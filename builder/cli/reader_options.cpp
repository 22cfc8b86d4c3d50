// SPDX-License-Identifier: MIT
#include "cli/reader_options.h"

#include "core/busy_table.h"
#include "core/messages.h"

namespace vessa::cli {

// Builds read-only table options with a bounded wait for a busy table; the callback keeps a
// reference to `err` and writes the waiting message there.
tables::TableOptions readerOptions(std::ostream& err)
{
    tables::TableOptions options;
    options.readOnly = true;
    options.lockWait.limit = kBusyTableWait;
    options.lockWait.onWait = [&err](const std::string& tablePath) {
        err << messages::waitingForTable(tablePath, kBusyTableWait.count()) << '\n';
    };
    return options;
}

}  // namespace vessa::cli
