#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QWidget>

#include "ui/theme.h"

// The gallery: one page that shows every shared control (the theme's buttons, filters, chips,
// form rows, ratings, artwork and waveform, empty state, text styles, alerts) in the states a
// screen shows them, so a change to a control or a scheme can be looked at in one place. The
// widget tests lay it out per scheme and quelto-gallery writes it to PNG files. A new shared
// control gets its sample here; the widgets of the views above this layer come in as sections.
namespace quelto::ui::gallery {

// Samples of a view's own widgets, appended under their caption after the shared controls.
struct Section {
    QString title;
    std::function<QWidget*(const theme::Scheme& scheme)> build;
};

// Width the page is laid out at; its height follows from its content.
inline constexpr int kPageWidth = 640;

// The page drawn in `scheme` (an override on the page), sized to its content. The caller owns
// it; the page owns what its samples need (the artwork they show).
std::unique_ptr<QWidget> buildPage(const theme::Scheme& scheme,
                                   const std::vector<Section>& sections = {});

// Sets the page's height to what its content needs at its width. The page fits when built;
// call it again once the page is shown, when the style has given every control its final size.
void fitHeight(QWidget* page);

struct Page {
    QString schemeId;
    std::unique_ptr<QWidget> widget;
};

// One page per built-in scheme, in the order the scheme picker lists them.
std::vector<Page> buildPages(const std::vector<Section>& sections = {});

}  // namespace quelto::ui::gallery
