// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QWidget;

namespace launcher {

class Dialogs;

// The launcher's one folder dialog, shared by both browse buttons. It
// remembers the folder last confirmed in it (`Path`) for as long as the
// program runs; a cancelled run leaves `Path` as it was.
class DirDialog {
public:
    // `dialogs` must outlive this object.
    DirDialog(Dialogs& dialogs, QString caption, bool allowNewFolders);

    // Runs the dialog modally, opening at `Path`, or at the process's current
    // folder while `Path` is empty. True when the user confirmed a folder,
    // which then becomes `Path` as a full path.
    bool execute(QWidget* parent);

    const QString& Path() const { return m_path; }
    const QString& caption() const { return m_caption; }

private:
    Dialogs& m_dialogs;
    QString m_caption;
    bool m_allowNewFolders;
    QString m_path;
};

}  // namespace launcher
