#pragma once

#include <QFont>
#include <QString>

namespace quelto::ui {

// The widest a user's name (a playlist's, a label's, an artist's, a genre's, a tag's) may run on
// one line wherever it names a choice, in pixels: a menu entry, a filter's face, a pill or a
// chip. A longer one is cut with an ellipsis and shown whole on hover (boundName), so that
// menus and faces stay on the screen and a pill keeps its remove button and the row's "Clear
// All" in reach.
inline constexpr double kNameWidth = 320.0;

// `text` cut with an ellipsis to fit `width`, measured as painting::textWidth measures (the
// fractional advance): a text laid out at its textWidth is never cut. Elision by QFontMetrics
// with a width rounded the other way cuts texts that fit.
QString elidedText(const QFont& font, const QString& text, double width,
                   Qt::TextElideMode mode = Qt::ElideRight);

// A name as it shows where its room is bound: `shown`, cut at its end to `width` as `font`
// measures it (elidedText), and the hover help for it, the whole name as plainToolTip (ui/tool_tip_text.h) when
// it was cut, else empty.
struct BoundName {
    QString shown;
    QString toolTip;
    bool isCut() const { return !toolTip.isEmpty(); }
};
BoundName boundName(const QFont& font, const QString& name, double width = kNameWidth);

}  // namespace quelto::ui
