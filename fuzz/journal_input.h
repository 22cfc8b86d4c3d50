// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace vessa::fuzz {

// Recovers a table from an arbitrary journal with tables::Journal::recover.
// The table's files lie in a folder of their own beside files that are not
// the table's: a sentinel, a link out of the folder, and files outside it.
// Input: one byte of choices (bit 0: give each record whose length fits its
// right checksum, so that the records' contents are explored; bit 1: the
// .cdx is a link to a file outside the folder; bit 2: there is no .cdx; bit
// 3: the .dbf is such a link), then the journal's bytes.
//
// Checked: no file other than the table's .dbf, .cdx and journal changed,
// appeared or went, inside the folder or outside it; a recovery that
// succeeds leaves no journal.
void fuzzJournal(const uint8_t* data, size_t size);

}  // namespace vessa::fuzz
