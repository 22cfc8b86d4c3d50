// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QStringList>
#include <cstdint>

namespace profiles {

// Names of the profiles in `folder` (file names less their extension),
// sorted; temporary files of a run in progress are not listed.
QStringList listProfiles(const QString& folder);

// The library's profile screen: lists the profiles of one folder until the
// user closes it. An empty folder name means no run has written profiles yet.
class ProfileScreen : public QDialog {
    Q_OBJECT
public:
    ProfileScreen(const QString& folder, QWidget* owner);
};

// Runs the profile screen modally over the last folder written into, owned by
// the window whose native id is `ownerWindow` (0 or an unknown id: no owner).
// Returns at once when there is no widget application or this is not its thread.
void runProfileScreen(uintptr_t ownerWindow);

}  // namespace profiles
