/*
 * Implements the small widgets that the inspector's sections are put together from. Those that
 * paint with theme colours look them up at each paint, while the title bar's labels hold theirs in
 * palettes, so tint() has to run again when the scheme changes. The title bar also drives the
 * hover help: its event filter watches the icon and calls showHelp(), which colours the icon, then
 * places the popover or hides it.
 */
#include "inspector/views/inspector_parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "inspector/track_form.h"
#include "ui/painting.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/section_header_dot.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"

namespace quelto::inspector {

DottedSeparator::DottedSeparator(QColor color, QWidget* parent) : QWidget(parent), m_color(color)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DottedSeparator::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void DottedSeparator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An unset colour is resolved at each paint, not stored, so the default rule follows a change
    // of theme.
    QPen pen(m_color.isValid() ? m_color : ui::schemeFor(this)->borderDefault, 0.75);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Qt counts dashes in pen widths.
    pen.setDashPattern({1.5 / 0.75, 3.0 / 0.75});
    painter.setPen(pen);
    // 0.5 at the fixed height of 1: the middle of the only pixel row.
    const qreal y = height() / 2.0;
    painter.drawLine(QPointF(0, y), QPointF(width(), y));
}

StatusBadge::StatusBadge(const QString& text, QColor foreground, QColor background, QWidget* parent)
    : QWidget(parent), m_text(text), m_foreground(foreground), m_background(background)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

// The size policy is fixed, so a layout gives the badge exactly its size hint. updateGeometry()
// makes it ask again for the new text; update() covers a change of colours alone.
void StatusBadge::setBadge(const QString& text, QColor foreground, QColor background)
{
    m_text = text;
    m_foreground = foreground;
    m_background = background;
    setAccessibleName(text);
    updateGeometry();
    update();
}

namespace {
// Shared by sizeHint() and paintEvent(): measuring with one font and drawing with another would
// cut the text or leave it loose.
QFont badgeFont()
{
    return ui::theme::monospacedFont(10, QFont::Medium);
}
}  // namespace

QSize StatusBadge::sizeHint() const
{
    const QFontMetrics metrics(badgeFont());
    // 8 pixels at each side and 2 above and below. A text 40 wide and 13 high makes a badge of 56
    // by 17.
    return {metrics.horizontalAdvance(m_text) + 16, metrics.height() + 4};
}

void StatusBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::painting::roundedBox(painter, QRectF(rect()), 6, m_background, std::nullopt);
    painter.setFont(badgeFont());
    painter.setPen(m_foreground);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

HelpPopover::HelpPopover(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

// The width is given and the height follows from the wrapped text. With a width of 200 the text
// wraps at 184, and a block 42 high makes a window 58 high. The 16 must stay twice the inset of 8
// in paintEvent(), or the last line may be cut. The final update() repaints a popover that is
// already visible and only changes its text.
void HelpPopover::showText(const QString& text, const QPoint& globalTopLeft, int width)
{
    m_text = text;
    const QSize block = ui::painting::textBlockSize(ui::theme::font11(), text, width - 16);
    setFixedSize(width, block.height() + 16);
    move(globalTopLeft);
    show();
    raise();
    update();
}

void HelpPopover::paintEvent(QPaintEvent*)
{
    const auto scheme = ui::schemeFor(parentWidget() ? parentWidget() : this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::painting::roundedBox(painter, QRectF(rect()), 6, scheme->bgSurface2, scheme->borderDefault);
    painter.setFont(ui::theme::font11());
    painter.setPen(scheme->textPrimary);
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     m_text);
}

SectionTitleBar::SectionTitleBar(const QString& title, const QString& help, QWidget* trailing,
                                 QWidget* parent)
    : QWidget(parent), m_help(help)
{
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    row->addWidget(new ui::SectionHeaderDot(8, this));
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = ui::theme::font13();
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    row->addWidget(m_title);
    m_icon = new QLabel(ui::symbols::glyph(u"questionmark.circle"), this);
    m_icon->setFont(ui::symbols::font(13));
    m_icon->setAccessibleName(help);
    m_icon->setAttribute(Qt::WA_Hover);
    m_icon->installEventFilter(this);
    row->addWidget(m_icon);
    row->addStretch(1);
    row->addSpacing(8);
    // The bar takes ownership of the trailing widget, so a caller may create it without a parent.
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing);
    }
    // m_popover has no value before this, so showHelp() and tint()'s scheme callback may only come
    // after it.
    m_popover = new HelpPopover(this);
    m_popover->hide();
    showHelp(false);
    ui::followApplicationScheme(this, [this] { tint(m_popover->isVisible()); });
}

bool SectionTitleBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_icon) {
        if (event->type() == QEvent::Enter) {
            showHelp(true);
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
            // Hiding the icon counts as leaving it: the popover is a window of its own and does
            // not disappear with the icon.
            showHelp(false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Takes the state as an argument because showHelp() calls it before the popover is shown or
// hidden. Only the scheme callback asks the popover itself.
void SectionTitleBar::tint(bool helpShown)
{
    const auto scheme = ui::schemeFor(this);
    QPalette palette = m_icon->palette();
    palette.setColor(QPalette::WindowText, helpShown ? scheme->textSecondary : scheme->textTertiary);
    m_icon->setPalette(palette);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, scheme->textPrimary);
    m_title->setPalette(titlePalette);
}

void SectionTitleBar::showHelp(bool shown)
{
    tint(shown);
    if (!shown) {
        m_popover->hide();
        return;
    }
    const QRect icon = m_icon->geometry();
    // The placement is worked out in the bar's coordinates and then mapped to the screen, as the
    // popover is a separate window. QRect's bottom() is the last row inside, hence the + 1: an
    // icon at 12 with a height of 16 has its bottom at 27, and 28 is the first row below.
    const HelpPopoverPlacement placement = helpPopoverPlacement(width(), icon.left(), icon.bottom() + 1);
    m_popover->showText(m_help, mapToGlobal(QPoint(int(placement.x), int(placement.y))),
                        int(placement.width));
}

void SectionTitleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::theme::withOpacity(ui::schemeFor(this)->textPrimary, 0.05));
}

// The help text is also the accessible name, as the symbol alone would tell a screen reader
// nothing. The button takes focus by Tab but not by a click.
QToolButton* makeSymbolButton(const QString& symbol, double pixelSize, const QString& help,
                              QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setText(ui::symbols::glyph(symbol));
    button->setFont(ui::symbols::font(pixelSize));
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setFocusPolicy(Qt::TabFocus);
    ui::addPointingHandCursor(button);
    return button;
}

}  // namespace quelto::inspector
