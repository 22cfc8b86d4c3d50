// SPDX-License-Identifier: MIT
#include "bevel_fill.h"

#include <QImage>
#include <QtTest>

using namespace launcher;

// Renders a BevelFill over a small window and compares single pixels with palette colours,
// covering both bevel edges and the unfilled middle.
class BevelFillTest : public QObject {
    Q_OBJECT

private slots:
    void drawsSunkenDoubleEdgeAndNoFill()
    {
        QWidget window;
        QPalette colours = window.palette();
        colours.setColor(QPalette::Window,
                         QColor(10, 200, 30));  // shows whether the fill lets it through
        window.setPalette(colours);
        window.setAutoFillBackground(true);
        window.resize(100, 50);
        BevelFill fill(&window);
        fill.setGeometry(window.rect());

        // Grabbing the window, not the fill, paints the window's background first and the child
        // over it, as on screen.
        const QImage image = window.grab().toImage();
        const QPalette& p = fill.palette();
        QCOMPARE(image.pixel(0, 0), p.color(QPalette::Dark).rgb());  // outer edge, lowered
        // In a 100 by 50 window the last pixel is (99, 49); the inner edge lies one pixel further
        // in, at (98, 48).
        QCOMPARE(image.pixel(99, 49), p.color(QPalette::Light).rgb());
        QCOMPARE(image.pixel(1, 1), p.color(QPalette::Shadow).rgb());  // inner edge, lowered
        QCOMPARE(image.pixel(98, 48), p.color(QPalette::Midlight).rgb());
        QCOMPARE(image.pixel(50, 25), QColor(10, 200, 30).rgb());
        QVERIFY(fill.testAttribute(Qt::WA_TransparentForMouseEvents));
    }
};

QTEST_MAIN(BevelFillTest)
#include "bevel_fill_test.moc"
