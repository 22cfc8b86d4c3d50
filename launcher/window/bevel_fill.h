// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

namespace launcher {

// The window's background frame: a sunken bevel along its border, both the
// outer and the inner edge lowered, and no fill of its own, so the window's
// colour shows through. It lets every mouse event through to the window.
class BevelFill : public QWidget {
    Q_OBJECT
public:
    explicit BevelFill(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace launcher
