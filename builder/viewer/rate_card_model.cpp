// SPDX-License-Identifier: MIT
#include "rate_card_model.h"

#include "common/number_text.h"

namespace vessa {

RateCardModel::RateCardModel(QObject* parent) : QAbstractTableModel(parent) {}

void RateCardModel::setCard(RateCard card)
{
    // The swap must happen between these two calls: they tell views to drop their indexes and read
    // the new row and column counts.
    beginResetModel();
    m_card = std::move(card);
    endResetModel();
}

int RateCardModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children: a table model answers 0 for any valid parent.
    return parent.isValid() ? 0 : static_cast<int>(m_card.weights.size());
}

int RateCardModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_card.zones.size());
}

QVariant RateCardModel::data(const QModelIndex& index, int role) const
{
    // Refuses indexes of another model or outside the card, so the casts below never see a
    // negative number.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const std::optional<double>& rate =
        m_card.rate(static_cast<size_t>(index.row()), static_cast<size_t>(index.column()));
    switch (role) {
        case Qt::DisplayRole:
            // An absent rate gives an invalid QVariant, so the cell stays blank; a stored 10.5
            // with two decimals shows as 10.50.
            return rate ? QVariant(QString::fromStdString(rateText(*rate, m_card.decimals)))
                        : QVariant();
        case Qt::TextAlignmentRole:
            return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant RateCardModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0) return {};
    const auto at = static_cast<size_t>(section);
    if (orientation == Qt::Horizontal) {
        // A section past the end, such as 0 after an empty card was set, has no header.
        if (at >= m_card.zones.size()) return {};
        return QStringLiteral("Zone %1").arg(m_card.zones[at]);
    }
    if (at >= m_card.weights.size()) return {};
    return QString::number(m_card.weights[at]);
}

}  // namespace vessa
