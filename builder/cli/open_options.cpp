// SPDX-License-Identifier: MIT
#include "open_options.h"

#include "common/busy_table.h"
#include "common/messages.h"

namespace vessa::cli {

// Builds the options for opening tables: the reader's are the writer's plus readOnly, so a change
// to the waiting applies to both. The wait callback holds `err` by reference.
tables::TableOptions readerOptions(std::ostream& err)
{
    tables::TableOptions options = writerOptions(err);
    options.readOnly = true;
    return options;
}

tables::TableOptions writerOptions(std::ostream& err)
{
    tables::TableOptions options;
    options.lockWait.limit = kBusyTableWait;
    options.lockWait.onWait = [&err](const std::string& tablePath) {
        err << messages::waitingForTable(tablePath, kBusyTableWait.count()) << '\n';
    };
    return options;
}

}  // namespace vessa::cli
