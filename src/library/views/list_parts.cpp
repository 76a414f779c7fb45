/*
 * Paints two widgets straight from the colour scheme, which is looked up anew in each paint: a row
 * with an optional fill and bottom line, and a symbol, title and detail line above a button. The
 * three texts are not labels. An empty child holds their place in the layout, and the parent
 * paints into that child's geometry.
 */
#include "library/views/list_parts.h"

#include <QPainter>
#include <QVBoxLayout>

#include "library/library_table_texts.h"
#include "ui/action_button.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme_environment.h"

namespace quelto::library {

namespace {

constexpr int kSpacing = 10;
constexpr double kSymbolSize = 32;

QFont titleFont()
{
    QFont font = ui::theme::font14();
    font.setWeight(QFont::Medium);
    return font;
}

// Adds up the same fonts and gaps that NoMatchState::paintEvent stacks, so a change in one needs
// the same change in the other, or the detail line leaves the reserved area.
int textsHeight()
{
    return QFontMetrics(ui::symbols::font(kSymbolSize)).height() + kSpacing +
           QFontMetrics(titleFont()).height() + kSpacing +
           QFontMetrics(ui::theme::font12()).height();
}

}  // namespace

FilledRow::FilledRow(Token fill, Token bottomLine, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_bottomLine(bottomLine)
{
}

void FilledRow::paintEvent(QPaintEvent*)
{
    const ui::SchemePtr scheme = ui::schemeFor(this);
    QPainter painter(this);
    // A token is a pointer to a scheme member; null paints nothing.
    if (m_fill) {
        painter.fillRect(rect(), scheme.get()->*m_fill);
    }
    // Comes after the fill, which would cover it. In a row 24 high the line is at y = 23.
    if (m_bottomLine) {
        painter.fillRect(QRect(0, height() - 1, width(), 1), scheme.get()->*m_bottomLine);
    }
}

NoMatchState::NoMatchState(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    // Equal stretches above and below centre the block vertically.
    column->addStretch(1);
    m_texts = new QWidget(this);
    column->addWidget(m_texts);
    m_button = new ui::SecondaryActionButton(table_texts::kClearAllFilters, std::nullopt, this);
    ui::addPointingHandCursor(m_button);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    column->setSpacing(kSpacing);
    m_texts->setFixedHeight(textsHeight());
}

void NoMatchState::setDetail(const QString& detail)
{
    // One line is reserved whatever the text, so a repaint is enough.
    m_detail = detail;
    update();
}

void NoMatchState::paintEvent(QPaintEvent*)
{
    const ui::SchemePtr scheme = ui::schemeFor(this);
    QPainter painter(this);
    const QRect area = m_texts->geometry();
    const int symbolHeight = QFontMetrics(ui::symbols::font(kSymbolSize)).height();
    ui::symbols::draw(painter, QRectF(area.left(), area.top(), area.width(), symbolHeight),
                      u"line.3.horizontal.decrease.circle", scheme->textTertiary, kSymbolSize);
    int y = area.top() + symbolHeight + kSpacing;
    painter.setFont(titleFont());
    painter.setPen(scheme->textSecondary);
    const int titleHeight = QFontMetrics(titleFont()).height();
    painter.drawText(QRect(area.left(), y, area.width(), titleHeight), Qt::AlignCenter,
                     table_texts::kNoMatches);
    y += titleHeight + kSpacing;
    painter.setFont(ui::theme::font12());
    painter.setPen(scheme->textTertiary);
    // Without a word wrap flag, a long detail is not broken to fit the width.
    painter.drawText(QRect(area.left(), y, area.width(), QFontMetrics(ui::theme::font12()).height()),
                     Qt::AlignCenter, m_detail);
}

}  // namespace quelto::library
