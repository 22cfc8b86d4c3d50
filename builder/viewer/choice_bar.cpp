// SPDX-License-Identifier: MIT
#include "choice_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "layout/rate_columns.h"

namespace vessa {

namespace {

QString serviceCaption(const std::string& prefix)
{
    // An empty prefix is a value like the others and needs a caption the user can see; the item's
    // data stays empty.
    if (prefix.empty()) return QStringLiteral("(no prefix)");
    return QString::fromStdString(serviceName(prefix));
}

QString unitCaption(bool pounds)
{
    return pounds ? QStringLiteral("pounds") : QStringLiteral("kilograms");
}

// Replaces a list's items (caption, value) and selects `wanted` when it is
// among the values, else the first item. Quiet: the caller announces.
void refill(QComboBox* list, const QList<std::pair<QString, QVariant>>& items,
            const QVariant& wanted)
{
    // Clearing, adding and selecting would each emit currentIndexChanged, which would start
    // refillAfter() and announce() while the lists are half filled.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const auto& [caption, value] : items) list->addItem(caption, value);
    const int found = list->findData(wanted);
    // In an empty list there is no item 0, so the current index stays -1; choice() relies on that.
    list->setCurrentIndex(found >= 0 ? found : 0);
}

std::string text(const QComboBox* list)
{
    // With nothing selected the data is an invalid QVariant, which gives an empty string.
    return list->currentData().toString().toStdString();
}

}  // namespace

ChoiceBar::ChoiceBar(QWidget* parent)
    : QWidget(parent),
      m_country(new QComboBox(this)),
      m_unit(new QComboBox(this)),
      m_service(new QComboBox(this)),
      m_kind(new QComboBox(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, QComboBox*> lists[] = {
        {"country", m_country}, {"unit", m_unit}, {"service", m_service}, {"kind", m_kind}};
    const QString captions[] = {tr("&Country"), tr("&Unit"), tr("&Service"), tr("Rate &kind")};
    for (size_t i = 0; i < std::size(lists); ++i) {
        auto* label = new QLabel(captions[i], this);
        label->setBuddy(lists[i].second);
        lists[i].second->setObjectName(QLatin1String(lists[i].first));
        lists[i].second->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        layout->addWidget(label);
        layout->addWidget(lists[i].second);
        layout->addSpacing(12);
    }
    layout->addStretch();
    // Paired with the lists by position, so both must keep the same order.
    const Step steps[] = {Step::Country, Step::Unit, Step::Service, Step::Kind};
    for (size_t i = 0; i < std::size(lists); ++i) {
        // The later lists are refilled before the announcement, so listeners never get a unit,
        // service or kind left over from the earlier pick. As refilling is quiet, one pick gives
        // one announcement.
        connect(lists[i].second, &QComboBox::currentIndexChanged, this, [this, step = steps[i]] {
            refillAfter(step);
            announce();
        });
    }
}

// The choices and the preference are stored first because the refilling reads both. The country
// list is filled here, refillAfter() fills the other three from it, and the result is announced
// once at the end.
void ChoiceBar::offer(const RateChoices& choices, const std::optional<RateChoice>& preferred)
{
    m_choices = choices;
    m_preferred = preferred;
    QList<std::pair<QString, QVariant>> countries;
    for (const std::string& country : choices.countries()) {
        const QString name = QString::fromStdString(country);
        countries.push_back({name, name});
    }
    refill(m_country, countries, wanted(Step::Country));
    refillAfter(Step::Country);
    announce();
}

// The types must match the item data the lists are filled with, a bool for the unit and a QString
// for the others, or findData() in refill() would not find the value.
QVariant ChoiceBar::wanted(Step step) const
{
    if (!m_preferred) return {};
    switch (step) {
        case Step::Country:
            return QString::fromStdString(m_preferred->country);
        case Step::Unit:
            return m_preferred->pounds;
        case Step::Service:
            return QString::fromStdString(m_preferred->servicePrefix);
        case Step::Kind:
            return QString::fromStdString(m_preferred->kind);
    }
    return {};
}

// Works down the chain: a new country refills units, services and kinds, a new unit the last two,
// a new service only the kinds, and a new kind nothing. Each list is read only after its own
// refill, so the next one is built from the value now selected, not the old one.
void ChoiceBar::refillAfter(Step changed)
{
    if (!m_choices) return;
    const std::string country = text(m_country);
    if (changed == Step::Country) {
        QList<std::pair<QString, QVariant>> units;
        for (const bool pounds : m_choices->units(country))
            units.push_back({unitCaption(pounds), pounds});
        refill(m_unit, units, wanted(Step::Unit));
    }
    const bool pounds = m_unit->currentData().toBool();
    if (changed == Step::Country || changed == Step::Unit) {
        QList<std::pair<QString, QVariant>> services;
        for (const std::string& prefix : m_choices->services(country, pounds))
            services.push_back({serviceCaption(prefix), QString::fromStdString(prefix)});
        refill(m_service, services, wanted(Step::Service));
    }
    if (changed != Step::Kind) {
        QList<std::pair<QString, QVariant>> kinds;
        for (const std::string& kind : m_choices->kinds(country, pounds, text(m_service))) {
            const QString name = QString::fromStdString(kind);
            kinds.push_back({name, name});
        }
        refill(m_kind, kinds, wanted(Step::Kind));
    }
}

std::optional<RateChoice> ChoiceBar::choice() const
{
    // Kinds are filled last, from the other three lists, so this one list tells whether there is a
    // choice at all.
    if (m_kind->currentIndex() < 0) return std::nullopt;
    return RateChoice{text(m_country), m_unit->currentData().toBool(), text(m_service),
                      text(m_kind)};
}

QStringList ChoiceBar::shownCaptions() const
{
    return {m_country->currentText(), m_unit->currentText(), m_service->currentText(),
            m_kind->currentText()};
}

// Stores the whole choice shown, including values a list fell back to. If pounds were preferred
// and a new country has only kilograms, kilograms become the preference and are kept on going back
// to a country with both.
void ChoiceBar::announce()
{
    const std::optional<RateChoice> shown = choice();
    // Without a choice nothing is emitted and the preference stays as it was.
    if (!shown) return;
    // What the user picks last is what later lists keep when they are filled again.
    m_preferred = *shown;
    emit choiceChanged(*shown);
}

}  // namespace vessa
