// SPDX-License-Identifier: MIT
#include "shape_button.h"

#include <QEnterEvent>
#include <QImage>
#include <QtTest>

using namespace launcher;

namespace {

// Drives a ShapeButton with synthetic enter and leave events, then checks its state, geometry and
// rendered pixels. The events are sent directly to the button, so its handlers have run by the
// time hover returns and no real pointer is involved. Each test starts from a fresh button of
// known size and font.
void hover(ShapeButton& button, bool over)
{
    if (over) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&button, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
    }
}

// Whether any pixel right of the circle is exactly `colour`: where the caption is drawn.
bool captionHas(const ShapeButton& button, const QImage& image, QColor colour)
{
    // Starting past the circle keeps the face and bevel colours out of the search. The match is
    // exact, so blended pixels at glyph edges do not count.
    for (int y = 0; y < image.height(); ++y)
        for (int x = button.circleBounds().right() + 1; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}

}  // namespace

class ShapeButtonTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // QtTest calls init before every test function, so a hover, press or resize does not carry
        // over.
        m_button = std::make_unique<ShapeButton>("&Profile Screen");
        QFont font;
        font.setPixelSize(13);
        m_button->setFont(font);
        m_button->resize(241, 33);
    }

    void startsUpAndNeverTakesFocus()
    {
        QVERIFY(!m_button->isUnderMouse());
        QCOMPARE(m_button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(m_button->faceColor(), QColor(255, 0, 0));
        QCOMPARE(m_button->captionColor(), m_button->palette().color(QPalette::WindowText));
    }

    void circleIsAsLargeAsTheSmallerSideAndCentred()
    {
        // The side is min(241, 33) = 33 and the button's centre is x = 120, so the square starts
        // at 120 - 16 = 104.
        QCOMPARE(m_button->circleBounds(), QRect(104, 0, 33, 33));
        m_button->resize(40, 90);
        // Now the width limits the side to 40. The centre is y = 44, and 44 - 19 gives a top of
        // 25.
        QCOMPARE(m_button->circleBounds(), QRect(0, 25, 40, 40));
    }

    void mouseOverAndPressTurnFaceMaroonAndCaptionBlue()
    {
        hover(*m_button, true);
        QVERIFY(m_button->isUnderMouse());
        QCOMPARE(m_button->faceColor(), QColor(128, 0, 0));
        QCOMPARE(m_button->captionColor(), QColor(0, 0, 255));

        hover(*m_button, false);
        QCOMPARE(m_button->faceColor(), QColor(255, 0, 0));
        // The mouse has left by now, so the pressed state alone must switch the colours.
        m_button->setDown(true);
        QCOMPARE(m_button->faceColor(), QColor(128, 0, 0));
        QCOMPARE(m_button->captionColor(), QColor(0, 0, 255));
    }

    void drawsFaceOnWindowColourWithCaptionRightOfIt()
    {
        const QPoint centre = m_button->circleBounds().center();
        const QColor window = m_button->palette().color(QPalette::Window);

        QImage up = m_button->grab().toImage();
        QCOMPARE(up.pixelColor(centre), QColor(255, 0, 0));
        QCOMPARE(up.pixelColor(0, 0), window);
        // One pixel left of the circle's square: neither the bevel nor the right-aligned caption
        // may reach it.
        QCOMPARE(up.pixelColor(m_button->circleBounds().left() - 1, centre.y()), window);
        // Blue must be absent here for finding it after the hover below to prove anything.
        QVERIFY(!captionHas(*m_button, up, QColor(0, 0, 255)));
        QVERIFY(captionHas(*m_button, up, m_button->palette().color(QPalette::WindowText)));
        // The caption keeps its spacing from the right edge.
        for (int x = m_button->width() - ShapeButton::kCaptionSpacing; x < m_button->width(); ++x)
            for (int y = 0; y < up.height(); ++y) QCOMPARE(up.pixelColor(x, y), window);

        // The first image is a separate copy, so the button has to be grabbed again to see the new
        // colours.
        hover(*m_button, true);
        QImage over = m_button->grab().toImage();
        QCOMPARE(over.pixelColor(centre), QColor(128, 0, 0));
        QVERIFY(captionHas(*m_button, over, QColor(0, 0, 255)));
    }

private:
    std::unique_ptr<ShapeButton> m_button;
};

QTEST_MAIN(ShapeButtonTest)
#include "shape_button_test.moc"
