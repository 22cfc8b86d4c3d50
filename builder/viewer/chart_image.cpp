// SPDX-License-Identifier: MIT
#include "chart_image.h"

#include <QBuffer>
#include <QChart>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

namespace vessa {

// The chart must be in a scene, since it is the scene that is rendered, cut to the chart's
// rectangle. Both callers below check this first.
void drawChart(QChart& chart, QPainter& painter, const QRectF& target)
{
    // The chart lays out its axes and legend on posted events: a chart just
    // changed is brought up to date first.
    QCoreApplication::sendPostedEvents();
    chart.scene()->render(&painter, target, chart.sceneBoundingRect());
}

QByteArray chartPng(QChart& chart)
{
    const QSize size = chart.size().toSize();
    if (size.isEmpty() || chart.scene() == nullptr) return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, which would show wherever the chart paints
    // nothing or is see-through.
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that painting has ended before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        drawChart(chart, painter, QRectF(QPointF(), size));
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return buffer.data();
}

QByteArray chartSvg(QChart& chart, const QString& title)
{
    const QSize size = chart.size().toSize();
    if (size.isEmpty() || chart.scene() == nullptr) return {};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    // Matches the size set above, so one drawing unit is one pixel of the chart.
    svg.setViewBox(QRect(QPoint(), size));
    svg.setTitle(title);
    QPainter painter;
    if (!painter.begin(&svg)) return {};
    drawChart(chart, painter, QRectF(QPointF(), size));
    // Ending the painter completes the SVG text in the buffer, so it must come before the data is
    // read.
    if (!painter.end()) return {};
    return buffer.data();
}

}  // namespace vessa
