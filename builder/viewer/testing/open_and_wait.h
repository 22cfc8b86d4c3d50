// SPDX-License-Identifier: MIT
#pragma once

#include <QSignalSpy>
#include <QString>

#include "../rate_view_window.h"

namespace vessa::testing {

// Opens the table in the window and lets the event loop run until the
// window's worker has answered: true when the table was opened.
inline bool openAndWait(RateViewWindow& window, const QString& path)
{
    QSignalSpy finished(&window, &RateViewWindow::openFinished);
    window.openTable(path);
    if (!finished.wait(10000)) return false;
    const QList<QVariant> answer = finished.takeFirst();
    return answer.at(0).toString() == path && answer.at(1).toBool();
}

}  // namespace vessa::testing
