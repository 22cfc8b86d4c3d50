// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "tables/record_layout.h"

namespace vessa::cli {

// A field's value as people read it, from the record's bytes (deletion flag
// first): text and numbers without their padding (numbers keep the decimals
// they were stored with), logicals as "T" or "F", and "" for a blank field.
std::string fieldValue(std::string_view record, const tables::FieldInfo& field);

// A value as one CSV field: quoted, with its quotes doubled, when it holds a
// comma, a quote or a line break.
std::string csvField(const std::string& value);

}  // namespace vessa::cli
