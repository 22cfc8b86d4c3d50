// SPDX-License-Identifier: MIT
#include "bevel_fill.h"

#include <qdrawutil.h>

#include <QPainter>

namespace launcher {

BevelFill::BevelFill(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void BevelFill::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // Sunken Windows panel: outer edge dark over light, inner edge shadow over midlight.
    qDrawWinPanel(&painter, rect(), palette(), /*sunken=*/true, /*fill=*/nullptr);
}

}  // namespace launcher
