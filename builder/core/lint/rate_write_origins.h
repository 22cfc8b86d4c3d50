// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <memory>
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
// run writes. A key with a number (shortRateKeyNumber) finds its origin by
// that number, in stretches of numbers each column makes as it first writes
// there: the cells of a row are neighbours there as in the file, and a rate
// costs 8 bytes. Any other key goes by its id (KeyIds) into a table of 16
// bytes a rate, at most three quarters full, cut into parts that grow one at
// a time, so that growing never holds two copies of it.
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
    std::optional<RateOrigin> noteNumbered(uint32_t column, uint32_t number, RateOrigin origin);
    std::optional<RateOrigin> noteOther(uint32_t column, std::string_view key, RateOrigin origin);

    // Of a numbered key: its origin, the file plus 1 (0 for none) and the line.
    struct Numbered {
        int filePlusOne = 0;
        int line = 0;
    };
    static constexpr uint32_t kStretch = 4096;
    using Stretch = std::array<Numbered, kStretch>;
    // By column, then by a number's stretch; null until written there.
    std::vector<std::vector<std::unique_ptr<Stretch>>> m_numbered;
    size_t m_numberedCount = 0;

    std::vector<std::string> m_columns;  // a run writes some dozens
    uint32_t m_lastColumn = 0;
    KeyIds m_keys;
    std::array<Part, kParts> m_parts;
};

}  // namespace vessa
