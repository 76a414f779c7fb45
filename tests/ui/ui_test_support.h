#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <algorithm>
#include <cmath>

#include "ui/row_tint.h"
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

// Closes the widget's window as the window system does (the title bar's close button, Alt+F4):
// a spontaneous close event to its platform window, where QWidget::close() sends the program's
// own. Returns whether the window took the close.
inline bool closeFromWindowSystem(QWidget* widget)
{
    QWindow* window = widget->window()->windowHandle();
    if (window == nullptr) {
        ADD_FAILURE() << "the window has no platform window";
        return false;
    }
    QCloseEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(window, &event);
    return event.isAccepted();
}

// The widget as it is drawn now, at one pixel per unit.
inline QImage render(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Sharp renders draw at this many pixels per unit: a thin glyph (an en dash, a hairline of a
// symbol) then covers whole pixels, and its colour can be read from them.
inline constexpr int kSharpScale = 3;

// The widget drawn at kSharpScale pixels per unit.
inline QImage renderSharp(QWidget* widget)
{
    QImage image(widget->size() * kSharpScale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kSharpScale);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    image.setDevicePixelRatio(1);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A rectangle in widget units as the pixels of a sharp render.
inline QRect sharp(const QRect& rect)
{
    return {rect.topLeft() * kSharpScale, rect.size() * kSharpScale};
}

// Colours equal to within rounding of 8-bit compositing.
inline bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Whether `color` still shows the hue `degrees`: its own hue within 15 degrees of it, and at
// least a quarter of the full colour (chroma: the largest channel less the smallest, over 255),
// so neither a white with a blush of it ((252, 241, 241) has 0.04) nor all but black.
inline bool showsHue(const QColor& color, double degrees)
{
    const QColor c = color.toRgb();
    const double hue = std::max(0.0, double(c.hsvHueF()) * 360.0);
    const double apart = std::fmod(std::abs(hue - degrees), 360.0);
    const int chroma = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
    return std::min(apart, 360.0 - apart) <= 15.0 && chroma >= 0.25 * 255;
}

// Whether `color` reads as a red (an error) at a glance.
inline bool visiblyRed(const QColor& color) { return showsHue(color, 0.0); }

// The contrast ratio of two opaque colours (ui::contrastRatio, 1 to 21).
inline double contrastRatio(const QColor& a, const QColor& b)
{
    return ui::contrastRatio(a, b);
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

// The pixel of `area` that stands out most from `background`: the colour a glyph was drawn in,
// where it covers whole pixels.
inline QColor strongestInk(const QImage& image, const QRect& area, const QColor& background)
{
    QColor ink = background;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (contrastRatio(pixel, background) > contrastRatio(ink, background)) {
                ink = pixel;
            }
        }
    }
    return ink;
}

// The button of `parent` (or a child of it) with that title; a test failure when there is none.
// The text a tooltip shows: a rich-text tooltip read as plain text, a plain one as it is.
inline QString toolTipText(const QString& toolTip)
{
    return Qt::mightBeRichText(toolTip) ? QTextDocumentFragment::fromHtml(toolTip).toPlainText()
                                        : toolTip;
}

// The text of a tooltip for a text without line breaks of its own: the breaks the tooltip puts
// into a word too wide for its line taken out again.
inline QString toolTipOneLine(const QString& toolTip)
{
    return toolTipText(toolTip).remove(u'\n');
}

// The tooltip `view` shows when the pointer rests over `index`: its label, or null when none
// shows.
inline QLabel* toolTipOver(QAbstractItemView* view, const QModelIndex& index)
{
    const QPoint at = view->visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("qtooltip_label") && window->isVisible()) {
            return qobject_cast<QLabel*>(window);
        }
    }
    return nullptr;
}

// Hides the tooltip and waits until it has gone (a hidden tooltip deletes itself).
inline bool hideToolTip(QLabel* tip)
{
    const QPointer<QLabel> shown(tip);
    QToolTip::hideText();
    return QTest::qWaitFor([&] { return shown.isNull() || !shown->isVisible(); });
}

// How many lines a shown label's text takes at its width. The label's row can be taller than its
// text (an alert's icon beside it), and a line of the fallback font can be taller than its line
// spacing: the count is the text's height at the label's width over its height on one unbroken
// line.
inline int linesAtWidth(const QLabel* label)
{
    const int oneLine = label->heightForWidth(QWIDGETSIZE_MAX);
    return oneLine > 0 ? label->heightForWidth(label->width()) / oneLine : 0;
}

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
