#pragma once

#include <QFont>

// The platform text styles that the screens name (title 2, headline, callout, footnote,
// caption, caption 2), as fonts of the theme's system font at the desktop sizes of those
// styles, in device-independent pixels.
namespace quelto::ui::text_styles {

QFont title2(QFont::Weight weight = QFont::Normal);  // 17
QFont headline();                                    // 13, semibold
QFont callout(QFont::Weight weight = QFont::Normal); // 12
QFont footnote();                                    // 10
QFont caption(QFont::Weight weight = QFont::Normal); // 10
QFont caption2();                                    // 10
QFont caption2Monospaced();                          // 10, the theme's monospaced font

}  // namespace quelto::ui::text_styles
