// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractTableModel>

#include "readback/rate_card.h"

namespace vessa {

// A rate card for views: a row per weight, a column per zone, each cell its
// rate as stored, or nothing where no rate is stored.
class RateCardModel : public QAbstractTableModel {
public:
    explicit RateCardModel(QObject* parent = nullptr);

    // Replaces the card; views start over from the new one.
    void setCard(RateCard card);
    const RateCard& card() const { return m_card; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Across, "Zone 2"; down, the weight.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    RateCard m_card;
};

}  // namespace vessa
