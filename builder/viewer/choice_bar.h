// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <optional>

#include "readback/rate_card.h"
#include "readback/rate_choices.h"

class QComboBox;

namespace vessa {

// The four lists a rate card is picked with: country, unit, service and rate
// kind. Each offers only what the table holds for the choices before it, and
// keeps the value last chosen in it (or the preferred one) when it can.
class ChoiceBar : public QWidget {
    Q_OBJECT

public:
    explicit ChoiceBar(QWidget* parent = nullptr);

    // Offers a table's choices, taking the values of `preferred` where the
    // table holds them and the first ones elsewhere; announces the choice.
    void offer(const RateChoices& choices, const std::optional<RateChoice>& preferred);
    // The choice shown; none before a table with rates is offered.
    std::optional<RateChoice> choice() const;
    // The captions shown in the four lists: country, unit, service and kind.
    QStringList shownCaptions() const;

signals:
    void choiceChanged(const vessa::RateChoice& choice);

private:
    enum class Step { Country, Unit, Service, Kind };
    // Fills the lists after `changed` again, from what the lists before them hold.
    void refillAfter(Step changed);
    // The value of the preferred choice for one list; none without a preference.
    QVariant wanted(Step step) const;
    void announce();

    std::optional<RateChoices> m_choices;
    std::optional<RateChoice> m_preferred;
    QComboBox* m_country;
    QComboBox* m_unit;
    QComboBox* m_service;
    QComboBox* m_kind;
};

}  // namespace vessa
