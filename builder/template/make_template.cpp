// SPDX-License-Identifier: MIT
// Writes the template table corvels.dbf: the rate table's fields, no records, no index.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "layout/rate_table_layout.h"
#include "tables/table.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_template OUTPUT.dbf\n");
        return 2;
    }
    const std::string target = argv[1];
    // Built under a temporary name and renamed, so a failed run leaves no half table.
    const std::string temp = target + ".new.dbf";
    ::unlink(temp.c_str());
    tables::TableOptions options;
    options.syncMode = tables::SyncMode::None;
    auto table = tables::Table::create(temp, vessa::corvelsFields(), options);
    if (!table.ok()) {
        std::fprintf(stderr, "make_template: %s\n", table.status().message().c_str());
        return 1;
    }
    const tables::Status closed = table.value()->close();
    if (!closed.isOk()) {
        std::fprintf(stderr, "make_template: %s\n", closed.message().c_str());
        return 1;
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        std::perror("make_template");
        return 1;
    }
    return 0;
}
