// SPDX-License-Identifier: MIT
#include "rate_card_printing.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "rate_card_pages.h"

namespace vessa {

namespace {

// Prints a rate card on a paged device and wraps that as a PDF held in memory. The fonts are
// measured on the device first, the measures decide how many rows and zones fit, and layOutPages
// cuts the card accordingly. Each page then gets its frame, and the cells go into the rectangle
// the frame leaves. The same Metrics must serve fitting and painting, or the cells would run past
// the space reckoned for them.
constexpr double kPointSize = 9;
constexpr double kRowSpacing = 1.4;  // a row's height, in lines of text

// Sizes on the device, from the font the pages are printed in.
struct Metrics {
    double row = 0;      // a weight's row, also a heading line
    double padding = 0;  // each side of a cell's text
    // One width for the weight column and one for all zones, so columns line up from page to page.
    double weightWidth = 0;
    double zoneWidth = 0;
};

QString text(const QAbstractItemModel& grid, size_t row, size_t column)
{
    return grid.index(static_cast<int>(row), static_cast<int>(column)).data().toString();
}

QString header(const QAbstractItemModel& grid, size_t section, Qt::Orientation orientation)
{
    return grid.headerData(static_cast<int>(section), orientation).toString();
}

QFont boldOf(QFont font)
{
    font.setBold(true);
    return font;
}

// `font` is the cells' font; headings are printed in its bold.
Metrics measure(const QFont& font, QPaintDevice& device, const PrintedCard& card)
{
    // Measured against the device, because the same point size takes a different number of device
    // units on a printer and on a screen.
    const QFontMetricsF cells(font, &device);
    const QFontMetricsF headings(boldOf(font), &device);
    Metrics metrics;
    metrics.row = cells.height() * kRowSpacing;
    metrics.padding = cells.horizontalAdvance(QLatin1Char('0'));
    // The title is printed bold and the weights are not, so each is measured in its own font.
    double widest = headings.horizontalAdvance(card.weightTitle);
    for (const size_t row : card.rows)
        widest = std::max(widest, cells.horizontalAdvance(header(*card.grid, row, Qt::Vertical)));
    metrics.weightWidth = widest + 2 * metrics.padding;
    widest = 0;
    for (const size_t column : card.columns) {
        widest = std::max(widest,
                          headings.horizontalAdvance(header(*card.grid, column, Qt::Horizontal)));
        // Measures the chosen rows and columns, not the whole grid; a selection of short texts
        // gets narrower columns.
        for (const size_t row : card.rows)
            widest = std::max(widest, cells.horizontalAdvance(text(*card.grid, row, column)));
    }
    metrics.zoneWidth = widest + 2 * metrics.padding;
    return metrics;
}

// One page's frame: the heading at its top and its number at its foot. The
// rectangle left between them.
QRectF paintFrame(QPainter& painter, const QRectF& page, const Metrics& metrics,
                  const QStringList& heading, int number, int count)
{
    double y = page.top();
    for (qsizetype i = 0; i < heading.size(); ++i) {
        // Keeps the bold of the first line from reaching the later lines and the foot.
        painter.save();
        if (i == 0) painter.setFont(boldOf(painter.font()));
        // Cutting in the middle keeps both ends of a long line, such as the start and the file
        // name of a path.
        const QString line =
            painter.fontMetrics().elidedText(heading[i], Qt::ElideMiddle, int(page.width()));
        painter.drawText(QRectF(page.left(), y, page.width(), metrics.row),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        painter.restore();
        y += metrics.row;
    }
    // Half a row of space here and half above the foot, together with the foot's own row, make the
    // 2 rows that paintRateCard adds to the heading's lines.
    y += metrics.row / 2;
    const QRectF foot(page.left(), page.bottom() - metrics.row, page.width(), metrics.row);
    painter.drawText(foot, Qt::AlignCenter, QObject::tr("Page %1 of %2").arg(number).arg(count));
    return {page.left(), y, page.width(), foot.top() - metrics.row / 2 - y};
}

void paintCells(QPainter& painter, const QRectF& body, const Metrics& metrics,
                const PrintedCard& card, const CardPage& page)
{
    const QAbstractItemModel& grid = *card.grid;
    const auto cell = [&](double x, double y, double width) {
        // The text area inside a cell, with the padding taken off on both sides; it undoes what
        // measure() added to the widths.
        return QRectF(x + metrics.padding, y, width - 2 * metrics.padding, metrics.row);
    };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    double x = body.left() + metrics.weightWidth;
    double y = body.top();
    painter.save();
    painter.setFont(boldOf(painter.font()));
    painter.drawText(cell(body.left(), y, metrics.weightWidth), Qt::AlignLeft | Qt::AlignVCenter,
                     card.weightTitle);
    for (const size_t column : page.columns) {
        painter.drawText(cell(x, y, metrics.zoneWidth), right,
                         header(grid, column, Qt::Horizontal));
        x += metrics.zoneWidth;
    }
    painter.restore();
    // Kept now because x is reused for each row below; the rule under the headings ends at the
    // last zone of this page, which may hold fewer zones than others.
    const double rightEdge = x;
    y += metrics.row;
    painter.drawLine(QPointF(body.left(), y), QPointF(rightEdge, y));
    for (const size_t row : page.rows) {
        painter.drawText(cell(body.left(), y, metrics.weightWidth), right,
                         header(grid, row, Qt::Vertical));
        x = body.left() + metrics.weightWidth;
        for (const size_t column : page.columns) {
            painter.drawText(cell(x, y, metrics.zoneWidth), right, text(grid, row, column));
            x += metrics.zoneWidth;
        }
        y += metrics.row;
    }
    const double weightEdge = body.left() + metrics.weightWidth;
    // By now y is the bottom of the last row, so the line spans the headings and all rows of the
    // page.
    painter.drawLine(QPointF(weightEdge, body.top()), QPointF(weightEdge, y));
}

}  // namespace

bool paintRateCard(QPagedPaintDevice& device, const PrintedCard& card)
{
    QPainter painter;
    if (!painter.begin(&device)) return false;
    QFont font = painter.font();
    font.setPointSizeF(kPointSize);
    painter.setFont(font);
    const Metrics metrics = measure(font, device, card);
    const QRectF page(0, 0, device.width(), device.height());

    // Every page has the same frame, so the first one tells the room for cells.
    const double frame = metrics.row * (double(card.heading.size()) + 2);
    // The extra row taken off is for the zone headings. With rows 10 high, 6 heading lines and a
    // page of 1000, the frame is 80 and 910 is left, so 91 weights fit.
    const PageFit fit = fitOnPage(page.width(), page.height() - frame - metrics.row,
                                  metrics.weightWidth, metrics.zoneWidth, metrics.row);
    std::vector<CardPage> pages = layOutPages(card.rows, card.columns, fit);
    if (pages.empty()) pages.emplace_back();  // the heading alone says what was printed
    // Needed before the first page is painted, as its foot already gives the total.
    const int count = static_cast<int>(pages.size()) + (card.chart ? 1 : 0);

    int number = 0;
    for (const CardPage& cardPage : pages) {
        // The painter starts on the first page, so a new one is asked for from the second on.
        if (number > 0 && !device.newPage()) return false;
        ++number;
        const QRectF body = paintFrame(painter, page, metrics, card.heading, number, count);
        paintCells(painter, body, metrics, card, cardPage);
    }
    if (card.chart) {
        if (!device.newPage()) return false;
        ++number;
        // The frame is painted while the argument is worked out, so it is on the page before the
        // chart draws into the rectangle left.
        card.chart(painter, paintFrame(painter, page, metrics, card.heading, number, count));
    }
    return painter.end();
}

QByteArray rateCardPdf(const PrintedCard& card, const QString& title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("VessaView"));
        // Letter goes with the US system alone; a locale with UK imperial units gets A4.
        const bool inches = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
        writer.setPageSize(QPageSize(inches ? QPageSize::Letter : QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        if (!paintRateCard(writer, card)) return {};
    }
    // Read after the writer's scope has ended, so nothing more can be written to the buffer.
    return buffer.data();
}

}  // namespace vessa
