// SPDX-License-Identifier: MIT
#include "view_settings.h"

#include <QSettings>

namespace vessa {

namespace {

// Keeps the viewer's state as plain values in the QSettings the caller passes in; nothing is
// cached here, so each read asks the settings again. Every save function and its reader share one
// of these key constants, and changing a key's text would leave values saved under the old one
// unread.
const QString kFolder = QStringLiteral("lastFolder");
const QString kCountry = QStringLiteral("choice/country");
const QString kPounds = QStringLiteral("choice/pounds");
const QString kService = QStringLiteral("choice/service");
const QString kKind = QStringLiteral("choice/kind");
const QString kRecent = QStringLiteral("recentTables");

}  // namespace

QString lastFolder(const QSettings& settings)
{
    return settings.value(kFolder).toString();
}

void saveLastFolder(QSettings& settings, const QString& folder)
{
    settings.setValue(kFolder, folder);
}

std::optional<RateChoice> lastChoice(const QSettings& settings)
{
    // The kind key stands for the whole choice: without it the other keys are ignored. With it, a
    // missing pounds value reads as true and missing texts as empty.
    if (!settings.contains(kKind)) return std::nullopt;
    return RateChoice{settings.value(kCountry).toString().toStdString(),
                      settings.value(kPounds, true).toBool(),
                      settings.value(kService).toString().toStdString(),
                      settings.value(kKind).toString().toStdString()};
}

void saveLastChoice(QSettings& settings, const RateChoice& choice)
{
    settings.setValue(kCountry, QString::fromStdString(choice.country));
    settings.setValue(kPounds, choice.pounds);
    settings.setValue(kService, QString::fromStdString(choice.servicePrefix));
    settings.setValue(kKind, QString::fromStdString(choice.kind));
}

QStringList recentTables(const QSettings& settings)
{
    // Cut on reading too, so a longer stored list still gives at most kRecentTables.
    return settings.value(kRecent).toStringList().mid(0, kRecentTables);
}

void addRecentTable(QSettings& settings, const QString& path)
{
    QStringList recent = recentTables(settings);
    // Removing first turns a repeat into a move: A, B, C with C added becomes C, A, B. Paths match
    // by exact text. A ninth table pushes out the last one below.
    recent.removeAll(path);
    recent.prepend(path);
    settings.setValue(kRecent, recent.mid(0, kRecentTables));
}

}  // namespace vessa
