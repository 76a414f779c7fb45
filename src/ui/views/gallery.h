#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QWidget>

#include "ui/theme.h"

// The gallery: one page that shows every shared control (the theme's buttons, filters, chips,
// form rows, ratings, artwork and waveform, empty state, text styles, alerts) in the states a
// screen shows them, so a change to a control or a scheme can be looked at in one place. The
// widget tests lay it out per scheme and quelto-gallery writes it to PNG files. A new shared
// control gets its sample here.
namespace quelto::ui::gallery {

// Width the page is laid out at; its height follows from its content.
inline constexpr int kPageWidth = 640;

// The page drawn in `scheme` (an override on the page), sized to its content. The caller owns
// it; the page owns what its samples need (the artwork they show).
std::unique_ptr<QWidget> buildPage(const theme::Scheme& scheme);

// Sets the page's height to what its content needs at its width. The page fits when built;
// call it again once the page is shown, when the style has given every control its final size.
void fitHeight(QWidget* page);

struct Page {
    QString schemeId;
    std::unique_ptr<QWidget> widget;
};

// One page per built-in scheme, in the order the scheme picker lists them.
std::vector<Page> buildPages();

}  // namespace quelto::ui::gallery
