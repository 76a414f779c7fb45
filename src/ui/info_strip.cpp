/*
 * Paints a tinted strip with a symbol and one or two lines of text, and lets a layout place the
 * buttons beside them. The painted part is unknown to the layout, so a spacer stands in for it:
 * relayoutText measures the text and resizes the spacer, and paintEvent works out the same
 * positions from the same fonts and constants. A change to the measures in one must be made in the
 * other.
 */
#include "ui/info_strip.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>

#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

namespace {

constexpr double kFillOpacity = 0.10;
constexpr double kBottomLineOpacity = 0.35;
constexpr int kSpacing = 10;
constexpr int kPadH = 12;
constexpr int kPadV = 8;
constexpr int kLineGap = 2;
constexpr double kSymbolSize = 14;

QFont textFont()
{
    QFont font = theme::font12();
    font.setWeight(QFont::Medium);
    return font;
}

// The symbol gets a column as wide as its font is high, whatever the width of the glyph.
int symbolWidth() { return QFontMetrics(symbols::font(kSymbolSize)).height(); }

}  // namespace

// The colour is kept as a pointer to a member of the scheme and looked up at each paint, so the
// strip follows a change of scheme.
InfoStrip::InfoStrip(const QString& symbol, QColor theme::Scheme::*color, const QString& text,
                     QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_color(color), m_text(text)
{
    setAccessibleName(text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadH, kPadV, kPadH, kPadV);
    row->setSpacing(kSpacing);
    // The symbol and the text are painted; this keeps their place in the row.
    m_textSpace = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->addSpacerItem(m_textSpace);
    row->addStretch(1);
    relayoutText();
}

QAbstractButton* InfoStrip::addButton(const QString& title)
{
    auto* button = new QPushButton(title, this);
    button->setFont(theme::font12());
    addPointingHandCursor(button);
    // Added after the stretch, so buttons stand at the right end in the order of the calls.
    layout()->addWidget(button);
    return button;
}

void InfoStrip::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(text);
    relayoutText();
}

void InfoStrip::setSecondLine(const QString& text)
{
    // An empty text takes the second line away again and the strip's minimum height shrinks with
    // it.
    m_secondLine = text;
    relayoutText();
}

void InfoStrip::setBottomLine(bool shown)
{
    m_bottomLine = shown;
    update();
}

void InfoStrip::relayoutText()
{
    const QFontMetrics first(textFont());
    const QFontMetrics second(theme::font11());
    int width = first.horizontalAdvance(m_text);
    int height = first.height();
    if (!m_secondLine.isEmpty()) {
        width = std::max(width, second.horizontalAdvance(m_secondLine));
        height += kLineGap + second.height();
    }
    m_textSpace->changeSize(symbolWidth() + kSpacing + width, height, QSizePolicy::Fixed,
                            QSizePolicy::Fixed);
    // A layout does not notice changeSize on its spacer; without this it would go on using the old
    // size.
    layout()->invalidate();
    setMinimumHeight(height + 2 * kPadV);
    update();
}

void InfoStrip::paintEvent(QPaintEvent*)
{
    const SchemePtr scheme = schemeFor(this);
    const QColor color = scheme.get()->*m_color;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), theme::withOpacity(color, kFillOpacity));
    if (m_bottomLine) {
        painter.fillRect(QRectF(0, height() - 1, width(), 1),
                         theme::withOpacity(color, kBottomLineOpacity));
    }

    const QRectF symbolRect(kPadH, 0, symbolWidth(), height());
    symbols::draw(painter, symbolRect, m_symbol, color, kSymbolSize);
    // The left padding, the symbol's width and one spacing: the text starts where the spacer has
    // left room for it.
    const qreal left = symbolRect.right() + kSpacing;
    const QFontMetrics first(textFont());
    if (m_secondLine.isEmpty()) {
        painter.setFont(textFont());
        painter.setPen(scheme->textPrimary);
        painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         m_text);
        return;
    }
    const QFontMetrics second(theme::font11());
    // Centres the two lines as one block: in a strip 46 pixels high, lines of 15 and 13 give (46 -
    // 15 - 2 - 13) / 2 = 8, the vertical padding.
    const qreal top = (height() - first.height() - kLineGap - second.height()) / 2.0;
    painter.setFont(textFont());
    painter.setPen(scheme->textPrimary);
    painter.drawText(QRectF(left, top, width() - left, first.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_text);
    painter.setFont(theme::font11());
    painter.setPen(scheme->textSecondary);
    painter.drawText(QRectF(left, top + first.height() + kLineGap, width() - left, second.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_secondLine);
}

}  // namespace quelto::ui
