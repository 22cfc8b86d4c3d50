// SPDX-License-Identifier: MIT
#include "rate_chart.h"

#include <QChart>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>

namespace vessa {

namespace {

// Rebuilds a chart of rate against weight from nothing. Old series and axes go first, then one
// line per chosen zone is filled while the lowest and highest rates are gathered. The axes come
// last because their ranges need those limits, and each line is attached to both.
void clearChart(QChart& chart)
{
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        // Removing an axis hands it back to the caller, so it has to be deleted here.
        chart.removeAxis(axis);
        delete axis;
    }
}

QValueAxis* addAxis(QChart& chart, const QString& title, double low, double high,
                    Qt::Alignment side)
{
    auto* axis = new QValueAxis(&chart);
    axis->setTitleText(title);
    axis->setLabelFormat(QStringLiteral("%g"));  // weights 100, not 100.0
    // A single point still gets an axis with some length.
    axis->setRange(low, high > low ? high : low + 1);
    axis->applyNiceNumbers();
    chart.addAxis(axis, side);
    return axis;
}

}  // namespace

void plotZones(QChart& chart, const RateCard& card, const std::vector<size_t>& columns,
               const QString& weightTitle)
{
    clearChart(chart);
    std::vector<QLineSeries*> lines;
    double lowRate = 0;
    double highRate = 0;
    bool anyRate = false;
    for (const size_t column : columns) {
        auto* line = new QLineSeries(&chart);
        line->setName(QStringLiteral("Zone %1").arg(card.zones[column]));
        for (size_t row = 0; row < card.weights.size(); ++row) {
            const std::optional<double>& rate = card.rate(row, column);
            // The line simply joins the weights on either side of a missing rate.
            if (!rate) continue;
            line->append(card.weights[row], *rate);
            // The first rate replaces the starting 0; otherwise rates of 10.5 to 31.5 would be
            // plotted from 0.
            lowRate = anyRate ? std::min(lowRate, *rate) : *rate;
            highRate = anyRate ? std::max(highRate, *rate) : *rate;
            anyRate = true;
        }
        chart.addSeries(line);
        lines.push_back(line);
    }
    // Past this point there is at least one weight, which front() and back() need.
    if (!anyRate) return;

    QValueAxis* weights =
        addAxis(chart, weightTitle, card.weights.front(), card.weights.back(), Qt::AlignBottom);
    QValueAxis* rates = addAxis(chart, QObject::tr("Rate"), lowRate, highRate, Qt::AlignLeft);
    for (QLineSeries* line : lines) {
        line->attachAxis(weights);
        line->attachAxis(rates);
    }
}

}  // namespace vessa
