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

// Where a line of outside text may break besides white space: a zero-width space.
inline constexpr char16_t kBreakOpportunity = 0x200B;
// A word (a run without white space) longer than this many characters gets break
// opportunities; so does each stretch of this many characters in it without one.
inline constexpr qsizetype kLongWord = 16;

// `text` with break opportunities in its long words: after each '/', '_' and '-' of a word of
// more than kLongWord characters, and after every kLongWord characters of such a word that
// come without one (never inside a character or before a combining mark). Text breaks between
// words, and a path, or a UUID whose hyphens come before digits, has no place of its own to
// break: wrapped text would be as wide as the whole run. Shorter words ("-14.5", "A&R") stay
// as written. What the user copies or stores is the text without them
// (withoutBreakOpportunities).
QString withBreakOpportunities(const QString& text);
QString withoutBreakOpportunities(QString text);

}  // namespace quelto::ui
