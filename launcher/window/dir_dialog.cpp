// SPDX-License-Identifier: MIT
#include "dir_dialog.h"

#include <QDir>
#include <QFileInfo>

#include "dialogs.h"

namespace launcher {

// Keeps the last confirmed folder in m_path, where the next run starts, whichever button asks.
DirDialog::DirDialog(Dialogs& dialogs, QString caption, bool allowNewFolders)
    : m_dialogs(dialogs), m_caption(std::move(caption)), m_allowNewFolders(allowNewFolders)
{
}

bool DirDialog::execute(QWidget* parent)
{
    const QString start = m_path.isEmpty() ? QDir::currentPath() : m_path;
    const std::optional<QString> chosen =
        m_dialogs.chooseFolder(parent, m_caption, start, m_allowNewFolders);
    if (!chosen) return false;
    // A relative reply is resolved now, so a later change of the current folder cannot shift the
    // stored path.
    m_path = QDir::toNativeSeparators(QFileInfo(*chosen).absoluteFilePath());
    return true;
}

}  // namespace launcher
