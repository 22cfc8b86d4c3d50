// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

#include "core/rate_card.h"

class QSettings;

namespace vessa {

// What the viewer keeps between runs: the folder the open dialog was last
// left in, and the last rate card chosen.
QString lastFolder(const QSettings& settings);
void saveLastFolder(QSettings& settings, const QString& folder);
// None until a choice was saved.
std::optional<RateChoice> lastChoice(const QSettings& settings);
void saveLastChoice(QSettings& settings, const RateChoice& choice);

}  // namespace vessa
