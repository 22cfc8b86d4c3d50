// SPDX-License-Identifier: MIT
#include "shape_button.h"

#include <QPainter>
#include <algorithm>

namespace launcher {

ShapeButton::ShapeButton(const QString& caption, QWidget* parent) : QAbstractButton(parent)
{
    // setText() also installs the access key of an '&' in the caption; it
    // works through the window's shortcut map, so it needs no focus.
    setText(caption);
    setFocusPolicy(Qt::NoFocus);
}

QColor ShapeButton::faceColor() const
{
    return isActive() ? kFaceActive : kFaceUp;
}

QColor ShapeButton::captionColor() const
{
    return isActive() ? kCaptionActive : palette().color(QPalette::WindowText);
}

QRect ShapeButton::circleBounds() const
{
    const int side = std::min(width(), height());
    QRect square(0, 0, side, side);
    square.moveCenter(rect().center());
    return square;
}

QSize ShapeButton::sizeHint() const
{
    const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
    return {caption.height() * 2 + caption.width() + kCaptionSpacing, caption.height() * 2};
}

void ShapeButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // Offset bevel: a light circle up-left and a shadow circle down-right show
    // as thin crescents around the face; pressing swaps them to look sunken.
    const QRect square = circleBounds();
    const int d = square.width() - kBevelOffset;
    const QRectF upLeft(square.left(), square.top(), d, d);
    const QRectF downRight = upLeft.translated(kBevelOffset, kBevelOffset);
    const QRectF face = upLeft.translated(kBevelOffset / 2.0, kBevelOffset / 2.0);
    const QColor light = kFaceUp;
    const QColor shadow = kFaceActive;
    painter.setBrush(isDown() ? shadow : light);
    painter.drawEllipse(upLeft);
    painter.setBrush(isDown() ? light : shadow);
    painter.drawEllipse(downRight);
    painter.setBrush(faceColor());
    painter.drawEllipse(face);

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(captionColor());
    painter.setFont(font());
    const QRect captionArea = rect().adjusted(0, 0, -kCaptionSpacing, 0);
    painter.drawText(captionArea, Qt::AlignRight | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
}

void ShapeButton::enterEvent(QEnterEvent* event)
{
    m_underMouse = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ShapeButton::leaveEvent(QEvent* event)
{
    m_underMouse = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace launcher
