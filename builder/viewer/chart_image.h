// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

class QChart;
class QPainter;
class QRectF;

namespace vessa {

// Draws the chart as shown, scaled to fill `target`, for prints.
void drawChart(QChart& chart, QPainter& painter, const QRectF& target);
// The chart as shown, at the size shown, as a PNG image; empty when it could
// not be encoded.
QByteArray chartPng(QChart& chart);
// The same as an SVG drawing titled `title`; empty when it could not be drawn.
QByteArray chartSvg(QChart& chart, const QString& title);

}  // namespace vessa
