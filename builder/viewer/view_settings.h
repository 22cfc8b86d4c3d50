// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "readback/rate_card.h"

class QSettings;

namespace vessa {

// What the viewer keeps between runs: the folder the open dialog was last
// left in, the last rate card chosen and the tables opened lately.
QString lastFolder(const QSettings& settings);
void saveLastFolder(QSettings& settings, const QString& folder);
// None until a choice was saved.
std::optional<RateChoice> lastChoice(const QSettings& settings);
void saveLastChoice(QSettings& settings, const RateChoice& choice);
// The tables opened lately, the latest first; at most kRecentTables.
constexpr int kRecentTables = 8;
QStringList recentTables(const QSettings& settings);
// Puts `path` first among the recent tables, once.
void addRecentTable(QSettings& settings, const QString& path);

}  // namespace vessa
