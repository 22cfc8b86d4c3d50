// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>
#include <QColor>

namespace launcher {

// A round button drawn straight onto its window: a circle face, as large as
// the button's smaller side allows and centred in it, with an offset bevel,
// and the caption right-aligned beside it. The face turns from red to maroon
// and the caption to blue while the mouse is over the button or it is
// pressed. It never takes focus, yet answers the access key of its caption.
class ShapeButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr QColor kFaceUp{255, 0, 0};      // red
    static constexpr QColor kFaceActive{128, 0, 0};  // maroon: under the mouse or pressed
    static constexpr QColor kCaptionActive{0, 0, 255};
    static constexpr int kCaptionSpacing = 9;  // between the caption and the right edge
    static constexpr int kBevelOffset = 2;     // how far the light and shadow edges stand out

    explicit ShapeButton(const QString& caption, QWidget* parent = nullptr);

    bool isUnderMouse() const { return m_underMouse; }
    QColor faceColor() const;
    QColor captionColor() const;
    // The square the circle is drawn in, centred in the button.
    QRect circleBounds() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool isActive() const { return m_underMouse || isDown(); }

    bool m_underMouse = false;
};

}  // namespace launcher
