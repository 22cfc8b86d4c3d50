// SPDX-License-Identifier: MIT
#pragma once

#include <QLatin1String>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "../rate_view_window.h"
#include "testing/fake_dialogs.h"

namespace vessa::testing {

// The viewer window as its tests drive it: settings in a file of the test's
// own, modal boxes answered by FakeDialogs, the window shown and exposed.
// start() before each test, stop() after it.
struct ViewerRig {
    // True once the window is exposed.
    bool start()
    {
        temp = std::make_unique<QTemporaryDir>();
        settings = std::make_unique<QSettings>(temp->filePath(QStringLiteral("view.ini")),
                                               QSettings::IniFormat);
        dialogs = std::make_unique<FakeDialogs>();
        return makeWindow();
    }
    // A window anew over the same settings and boxes, as the program's next
    // start would make it.
    bool makeWindow()
    {
        window.reset();
        window = std::make_unique<RateViewWindow>(*dialogs, *settings);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    void stop()
    {
        window.reset();
        dialogs.reset();
        settings.reset();
        temp.reset();
    }
    // The window's control of that object name; a test without it stops.
    template <class T>
    T* child(const char* name) const
    {
        T* found = window->findChild<T*>(QLatin1String(name));
        if (!found) qFatal("no control %s", name);
        return found;
    }

    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<RateViewWindow> window;
};

}  // namespace vessa::testing
