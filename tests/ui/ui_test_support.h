#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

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
