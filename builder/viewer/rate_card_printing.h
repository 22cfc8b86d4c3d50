// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <vector>

class QAbstractItemModel;
class QPagedPaintDevice;
class QPainter;
class QRectF;

namespace vessa {

// What a printed rate card shows: its heading, then its weights down and
// zones across with the texts the grid shows, and optionally the chart.
struct PrintedCard {
    QStringList heading;  // lines at the top of every page
    QString weightTitle;  // the weight column's heading, "Weight (lb)"
    // The card as the grid shows it: a row per weight, a column per zone.
    const QAbstractItemModel* grid = nullptr;
    std::vector<size_t> rows;  // of `grid`, ascending
    std::vector<size_t> columns;
    // Draws the chart into the rectangle, on a page of its own after the card;
    // none leaves it out.
    std::function<void(QPainter&, const QRectF&)> chart;
};

// Paints the card on `device`, on as many pages as it needs (layOutPages):
// each page with the heading, the zone headings, the weight column and
// "Page N of M" at its foot. False when the device cannot be painted on or
// refuses a new page.
bool paintRateCard(QPagedPaintDevice& device, const PrintedCard& card);

// The card as a PDF document on the locale's paper (A4, or Letter where
// inches are used); empty when it could not be made.
QByteArray rateCardPdf(const PrintedCard& card, const QString& title);

}  // namespace vessa
