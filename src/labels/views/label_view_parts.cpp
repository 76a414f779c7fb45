/*
 * Wraps a label's plain text to a limited number of lines and paints it, and builds the style
 * sheets for text boxes and the notes editor. Height calculation and painting both take their
 * lines from linesFor(), so a layout reserves room for the same wrapping that is drawn. The
 * tooltip depends on text and width, and holds the whole text only while the shown lines cut it.
 */
#include "labels/views/label_view_parts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <algorithm>

#include "labels/views/cell_text_cache.h"
#include "ui/painting.h"
#include "ui/text_elide.h"
#include "ui/theme.h"
#include "ui/tool_tip_text.h"

namespace quelto::labels {

// A limit of zero or less becomes 1, so the wrapping box is at least one line high.
LineLimitedLabel::LineLimitedLabel(int maxLines, QWidget* parent)
    : QLabel(parent), m_maxLines(std::max(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QStringList LineLimitedLabel::linesFor(int width) const
{
    // Empty text and a width used up by the margins give no lines; heightForWidth() still counts
    // one.
    if (text().isEmpty() || width <= 0) {
        return {};
    }
    const int spacing = QFontMetrics(font()).lineSpacing();
    return CellTextCache::wrappedLines(text(), font(), QSize(width, spacing * m_maxLines),
                                       m_maxLines);
}

void LineLimitedLabel::setText(const QString& text)
{
    // The base must take the text first, because followText() reads it back through text().
    QLabel::setText(text);
    followText();
}

bool LineLimitedLabel::isShortened() const
{
    // The lines are the text broken at spaces, the last one cut with an ellipsis when the text
    // goes on: only a cut makes them differ from the text once spaces are left out.
    const auto withoutSpaces = [](const QString& text) {
        QString out;
        out.reserve(text.size());
        for (const QChar c : text) {
            if (!c.isSpace()) {
                out.append(c);
            }
        }
        return out;
    };
    // "Deep Blue" wrapped as "Deep" and "Blue" gives "DeepBlue" on both sides; cut to "Deep B…" it
    // gives "DeepB…", which differs.
    return !text().isEmpty() && withoutSpaces(shownLines().join(QString())) != withoutSpaces(text());
}

void LineLimitedLabel::followText()
{
    // Outside text (names, titles), shown whole and wrapped.
    const QString tip = isShortened() ? ui::plainToolTip(text()) : QString();
    if (tip != toolTip()) {
        setToolTip(tip);
    }
}

bool LineLimitedLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // Has to run before QLabel::event(), which shows whatever toolTip() holds by then.
        followText();  // QLabel::setText through a base pointer does not pass here
    }
    return QLabel::event(event);
}

void LineLimitedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    followText();
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const auto lines = static_cast<int>(
        std::max<qsizetype>(1, linesFor(width - margins.left() - margins.right()).size()));
    // With a line spacing of 15, margins of 2 above and below and two lines, this is 2 * 15 + 4 =
    // 34.
    return lines * QFontMetrics(font()).lineSpacing() + margins.top() + margins.bottom();
}

QSize LineLimitedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // The margins added here are taken off again in heightForWidth(), so the text is wrapped at
    // its full measured width.
    const int width = ui::painting::textWidth(font(), text()) + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    // Any width will do: the text wraps and is cut to it.
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(),
            QFontMetrics(font()).lineSpacing() + margins.top() + margins.bottom()};
}

void LineLimitedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const int spacing = QFontMetrics(font()).lineSpacing();
    int top = area.top();
    // The contents width equals the width less both margins, as heightForWidth() computes it.
    for (const QString& line : linesFor(area.width())) {
        painter.drawText(QRect(area.left(), top, area.width(), spacing),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += spacing;
    }
}

QString textBoxStyle(const ui::theme::Scheme& colors, const QColor& stroke)
{
    // QColor::name() writes #rrggbb without alpha, so a translucent stroke comes out opaque.
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                          "border-radius: 6px; padding: 8px 12px; }")
        .arg(colors.bgSurface2.name(), colors.textPrimary.name(), stroke.name());
}

QString notesEditorStyle(const ui::theme::Scheme& colors)
{
    return QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                          "border-radius: 6px; padding: 8px; }")
        .arg(colors.bgSurface2.name(), colors.textPrimary.name(), colors.borderDefault.name());
}

QPlainTextEdit* notesEditor(const ui::theme::Scheme& colors, QWidget* parent)
{
    auto* notes = new QPlainTextEdit(parent);
    notes->setFont(ui::theme::font12());
    notes->setMinimumHeight(62);
    // The colours are copied into the sheet, so a scheme change needs notesEditorStyle() applied
    // again.
    notes->setStyleSheet(notesEditorStyle(colors));
    return notes;
}

}  // namespace quelto::labels
