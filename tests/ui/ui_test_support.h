#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "ui/symbols.h"
#include "ui/theme_environment.h"

namespace quelto::ui::test {

// Base of the widget tests: the icon font loaded and Nocturne in place before and after.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        symbols::loadFont();
        setApplicationScheme(theme::nocturne());
    }
    void TearDown() override { setApplicationScheme(theme::nocturne()); }
};

// Shows the widget's window and makes it the active one.
inline bool showActive(QWidget* widget)
{
    QWidget* window = widget->window();
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) return false;
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// The widget as it is drawn now, at one pixel per unit.
inline QImage render(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Colours equal to within rounding of 8-bit compositing.
inline bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The contrast ratio of two opaque colours as readability guidelines define it: 1 (the same
// lightness) to 21 (black on white).
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast a pixel of `area` has against `background`: how readable the most
// solid part of what was drawn there is.
inline double strongestContrast(const QImage& image, const QRect& area, const QColor& background)
{
    double best = 1.0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            best = std::max(best, contrastRatio(image.pixelColor(x, y), background));
        }
    }
    return best;
}

// The button of `parent` (or a child of it) with that title; a test failure when there is none.
inline QAbstractButton* buttonTitled(QWidget* parent, const QString& title)
{
    for (QAbstractButton* candidate : parent->findChildren<QAbstractButton*>()) {
        if (candidate->text() == title) {
            return candidate;
        }
    }
    ADD_FAILURE() << "no button " << title.toStdString();
    return nullptr;
}

}  // namespace quelto::ui::test
