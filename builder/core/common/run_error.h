// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>

namespace vessa {

// An error that ends a conversion and the run that called it, carrying the exact
// message the user sees ("List index out of bounds (4)", "Cannot open file ...").
class RunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The table layer failed under a conversion: a write, a sync or a commit. It
// carries the system's reason; the conversion rolls its file back, names the
// file and ends the run.
class TableFailure : public RunError {
public:
    using RunError::RunError;
};

}  // namespace vessa
