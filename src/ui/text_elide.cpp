/*
 * Cuts names to a pixel width and puts zero-width spaces into long words so that wrapped text can
 * break there. boundName() adds a tool tip only when elidedText() changed the name.
 * withBreakOpportunities() returns its input unless it finds a long word.
 * withoutBreakOpportunities() removes each zero-width space, including those the text had before.
 */
#include "ui/text_elide.h"

#include <QFontMetricsF>

#include "ui/tool_tip_text.h"

namespace quelto::ui {

QString elidedText(const QFont& font, const QString& text, double width, Qt::TextElideMode mode)
{
    return QFontMetricsF(font).elidedText(text, mode, width);
}

BoundName boundName(const QFont& font, const QString& name, double width)
{
    QString shown = elidedText(font, name, width);
    if (shown == name) {
        return {std::move(shown), {}};
    }
    return {std::move(shown), plainToolTip(name)};
}

namespace {

bool breaksAfter(QChar c)
{
    return c == u'/' || c == u'_' || c == u'-';
}

// Whether a break may come between `before` and `after`: not inside a character (a surrogate
// pair) or a joined sequence, and not before a mark that belongs to the character before it.
bool mayBreakBetween(QChar before, QChar after)
{
    constexpr char16_t kZeroWidthJoiner = 0x200D;
    return !after.isLowSurrogate() && !after.isMark() && before != kZeroWidthJoiner &&
           after != kZeroWidthJoiner;
}

}  // namespace

QString withBreakOpportunities(const QString& text)
{
    // Stays empty until the first long word, when the text before it is copied in; from then on
    // each word and space is appended.
    QString out;
    qsizetype wordStart = 0;
    // Goes one step past the end, so that the last word is handled without a space after it.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text[i].isSpace()) {
            continue;
        }
        const QStringView word = QStringView(text).mid(wordStart, i - wordStart);
        if (word.size() > kLongWord) {
            if (out.isEmpty()) {
                out.reserve(text.size() + text.size() / kLongWord + 1);
                out.append(QStringView(text).left(wordStart));
            }
            qsizetype run = 0;  // characters since the last break opportunity
            for (qsizetype k = 0; k < word.size(); ++k) {
                out.append(word[k]);
                ++run;
                const bool last = k + 1 == word.size();
                // A plain word of 20 letters gets one break, after the 16th. Where a break is not
                // allowed, `run` keeps growing and the next allowed place takes it.
                if (!last && (breaksAfter(word[k]) || run >= kLongWord) &&
                    mayBreakBetween(word[k], word[k + 1])) {
                    out.append(QChar(kBreakOpportunity));
                    run = 0;
                }
            }
        } else if (!out.isEmpty()) {
            out.append(word);
        }
        if (!out.isEmpty() && i < text.size()) {
            out.append(text[i]);
        }
        wordStart = i + 1;
    }
    return out.isEmpty() ? text : out;
}

QString withoutBreakOpportunities(QString text)
{
    text.remove(QChar(kBreakOpportunity));
    return text;
}

}  // namespace quelto::ui
