// SPDX-License-Identifier: MIT
#pragma once

// The engine's own parts that tests outside the engine use to make or damage
// files below the public interface: the format constants of the table and
// index files, the rollback journal and its recovery, and the paged file.
// Tests include this in place of the engine's internal headers, so that the
// layers stay visible: production code outside the engine never reaches them.

#include "cdx/cdx_format.h"
#include "dbf/dbf_format.h"
#include "storage/journal.h"
#include "storage/journal_recovery.h"
#include "storage/paged_file.h"
