// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lint/key_ids.h"

namespace vessa {

// Where a run has written a rate so far: the file (its index in the run's
// order) and the line.
struct RateOrigin {
    int file = 0;
    int line = 0;
};

// Where the rate now in each record and column came from, for every rate a
// run writes: 16 bytes a rate in a table at most three quarters full, and
// the keys once (KeyIds), rather than a map of texts a rate. The table is
// cut into parts that grow one at a time, so that growing never holds two
// copies of it.
class RateWriteOrigins {
public:
    // Notes that the rate of `column` in the record of `key` comes from
    // `origin` now; answers where it came from before, none the first time.
    std::optional<RateOrigin> note(std::string_view column, std::string_view key,
                                   RateOrigin origin);
    size_t size() const;

private:
    struct Entry {
        uint64_t cell = 0;  // key id and column id, plus 1; 0 for an empty slot
        RateOrigin origin;
    };
    struct Part {
        std::vector<Entry> slots;
        size_t used = 0;
    };
    static constexpr size_t kParts = 256;

    uint32_t columnId(std::string_view column);
    static void grow(Part& part);

    std::vector<std::string> m_columns;  // a run writes some dozens
    uint32_t m_lastColumn = 0;
    KeyIds m_keys;
    std::array<Part, kParts> m_parts;
};

}  // namespace vessa
