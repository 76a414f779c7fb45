/*
 * Builds the shared widgets of the settings pages: themed texts, titled cards, rows, rules, a
 * switch and a chromeless button. Colours are held as pointers to members of the scheme and
 * resolved through schemeFor() for the widget, so most widgets follow a new scheme at their next
 * repaint; ThemedLabel alone copies the colour into its palette. A page stacks sections in one
 * scrolling column, a section stacks content in its card, and the layouts take ownership of what
 * is added. Texts that can be cut report the whole text as their size hint and a small minimum,
 * then work out the cut from the width they really get.
 */
#include "settings/views/settings_widgets.h"

#include <cmath>

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include "ui/painting.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/theme_environment.h"
#include "ui/tool_tip_text.h"
#include "ui/wheel_guard.h"
#include "ui/views/confirmation_alert.h"

namespace quelto::settings::views {

using ui::schemeFor;
namespace theme = ui::theme;

namespace {

constexpr int kCardRadius = 10;
// Includes the padding of 12 above and 12 below: SettingsRow asks its layout for 38 - 24 = 14
// pixels of content height.
constexpr int kRowMinHeight = 38;
// The least room between a row's leading text and its trailing control.
constexpr int kRowMinGap = 8;
constexpr int kFooterLineSpacing = 4;
// The narrowest a cut text gets: its first letter, the ellipsis and a last letter.
constexpr int kElidedMinimumWidth = 32;

// The card of a section: rounded fill and border; the content's own corners stay inside it.
class SectionCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const theme::Scheme& s = *schemeFor(this);
        ui::painting::roundedBox(painter, QRectF(rect()), kCardRadius, s.bgSurface, s.borderDefault);
    }
};

}  // namespace

ThemedLabel::ThemedLabel(const QString& text, const QFont& font, ColorToken color, QWidget* parent)
    : QLabel(parent), m_color(color)
{
    // With Qt's default format, a name that looks like markup would be rendered as rich text
    // instead of showing its characters.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    applyColor();
}

void ThemedLabel::setColorToken(ColorToken color)
{
    m_color = color;
    applyColor();
}

// Copies the scheme's colour into the palette and returns whether that changed anything. The early
// return is what ends the recursion: setPalette() raises a PaletteChange, changeEvent() calls back
// here, and the second call finds the colours equal. It also keeps paintEvent() from asking for a
// new repaint on each paint.
bool ThemedLabel::applyColor()
{
    const QColor wanted = (*schemeFor(this)).*m_color;
    if (palette().color(QPalette::WindowText) == wanted) {
        return false;
    }
    QPalette p = palette();
    p.setColor(QPalette::WindowText, wanted);
    p.setColor(QPalette::Text, wanted);
    setPalette(p);
    return true;
}

// A cut text is a single line, so word wrap goes off with it; going back to Qt::ElideNone does not
// turn wrap on again. Both size hints depend on the mode, hence updateGeometry().
void ThemedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    if (mode != Qt::ElideNone) {
        setWordWrap(false);
    }
    updateGeometry();
    update();
}

// Measures against contentsRect(), the same rectangle paintEvent() draws in, so margins never hide
// part of the ellipsis. Without a cut mode it returns the whole text, even where QLabel wraps it.
QString ThemedLabel::shownText() const
{
    if (m_elide == Qt::ElideNone) {
        return text();
    }
    return QFontMetricsF(font()).elidedText(text(), m_elide, contentsRect().width());
}

QSize ThemedLabel::sizeHint() const
{
    if (m_elide == Qt::ElideNone) {
        return QLabel::sizeHint();
    }
    // Measured as shownText() cuts, so a label at its hint shows the whole text.
    const QMargins margins = contentsMargins();
    return {ui::painting::textWidth(font(), text()) + margins.left() + margins.right(),
            QFontMetrics(font()).height() + margins.top() + margins.bottom()};
}

// A text hinting 200 wide may shrink to 32, while one hinting 20 keeps 20, so the minimum never
// exceeds the hint.
QSize ThemedLabel::minimumSizeHint() const
{
    if (m_elide == Qt::ElideNone) {
        return QLabel::minimumSizeHint();
    }
    const QSize hint = sizeHint();
    return {std::min(hint.width(), kElidedMinimumWidth), hint.height()};
}

// A label is often built without a parent and placed later. As the scheme is looked up from the
// widget, the colour chosen in the constructor is checked again once the parent changes.
void ThemedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        applyColor();
    }
}

void ThemedLabel::paintEvent(QPaintEvent* event)
{
    // A scheme published without a palette change (a gallery, a test) is picked up here.
    applyColor();
    if (m_elide == Qt::ElideNone) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // The flags are fixed here, so the label's own alignment() has no effect while a cut mode is
    // on.
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

WrappedText::WrappedText(const QString& text, const QFont& font, ColorToken color, int lineSpacing,
                         QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color), m_lineSpacing(lineSpacing)
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Together with hasHeightForWidth(), this makes a parent layout ask for the height at the
    // width it gives, instead of relying on the size hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The one place where lines are broken: lineCount(), heightForWidth() and paintEvent() all go
// through it, so the height reserved matches what is drawn. The extra spacing goes between lines
// only: three lines of 15 with spacing 4 and no margins end at 15, 34 and 53, which is 3 * 15 + 2
// * 4.
qreal WrappedText::layOut(QTextLayout& layout, int width) const
{
    const QMargins margins = contentsMargins();
    // Stays at least 1 when the margins use up the whole width.
    const qreal lineWidth = std::max(1, width - margins.left() - margins.right());
    QTextOption option(Qt::AlignLeft);
    // Breaks between words where possible, and inside a word too long for a line, so that it does
    // not run past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setText(m_text);
    layout.setFont(font());
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = margins.top();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (line.lineNumber() > 0) {
            y += m_lineSpacing;
        }
        // The width has to come first: it decides where this line ends, and so both its height and
        // where the next createLine() starts.
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(margins.left(), y));
        y += line.height();
    }
    layout.endLayout();
    return y + margins.bottom();
}

int WrappedText::lineCount(int width) const
{
    QTextLayout layout;
    layOut(layout, width);
    return layout.lineCount();
}

int WrappedText::heightForWidth(int width) const
{
    QTextLayout layout;
    // Rounded up, as 53.2 cut to 53 could clip the bottom of the last line.
    return static_cast<int>(std::ceil(layOut(layout, width)));
}

QSize WrappedText::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // The height is asked for this same width, so both halves of the hint describe one layout.
    const int width = ui::painting::textWidth(font(), m_text) + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize WrappedText::minimumSizeHint() const
{
    // Narrow and one line high: the layout asks heightForWidth for the width it really gives.
    const QSize hint = sizeHint();
    return {std::min(hint.width(), kElidedMinimumWidth), hint.height()};
}

void WrappedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen((*schemeFor(this)).*m_color);
    QTextLayout layout;
    layOut(layout, width());
    // The line positions already include the margins; an offset here would add them twice.
    layout.draw(&painter, QPointF(0, 0));
}

SettingsSection::SettingsSection(const QString& title, const std::optional<QString>& footer,
                                 QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The heading and the footer are created without a parent; adding them to the layout makes
    // them children of the section, which then deletes them.
    auto* heading = new ThemedLabel(title, theme::font13Semibold(), &theme::Scheme::textPrimary);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    layout->addWidget(heading);
    m_card = new SectionCard(this);
    m_card->setObjectName(QStringLiteral("sectionCard"));
    m_content = new QVBoxLayout(m_card);
    m_content->setContentsMargins(1, 1, 1, 1);  // the border stays uncovered
    m_content->setSpacing(0);
    layout->addWidget(m_card);
    // Tests whether a footer was given, not whether it has text: an empty string still adds the
    // widget and the 6-pixel gap above it.
    if (footer) {
        auto* text = new WrappedText(*footer, theme::font12(), &theme::Scheme::textTertiary,
                                     kFooterLineSpacing);
        text->setObjectName(QStringLiteral("sectionFooter"));
        text->setContentsMargins(2, 0, 2, 0);
        layout->addWidget(text);
    }
}

// Appends below what is already there. The column has no spacing, so any line or gap between rows
// has to be added as content too.
void SettingsSection::addContent(QWidget* widget) { m_content->addWidget(widget); }

SettingsRow::SettingsRow(QWidget* leading, QWidget* trailing, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(0);
    if (leading) {
        layout->addWidget(leading, 0, Qt::AlignVCenter);
    }
    if (leading && trailing) {
        // However long the leading text, it stops short of the trailing control.
        layout->addSpacing(kRowMinGap);
    }
    // Takes up the spare width, which pushes the trailing part to the right edge even when there
    // is no leading part, and keeps a lone leading part at the left.
    layout->addStretch(1);
    if (trailing) {
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    // At least 38 high with the padding; taller parts grow the row. (A minimum height set on
    // the widget would override the layout's and squeeze taller parts inside a scroll area.)
    layout->addStrut(kRowMinHeight - 24);
}

RowSeparator::RowSeparator(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RowSeparator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::withOpacity(schemeFor(this)->borderDefault, 0.6));
}

SettingsPage::SettingsPage(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The inner widget follows the viewport's width, so wrapped texts reflow when the window is
    // resized. This matters because the horizontal scroll bar is off.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(20);
    // Soaks up the height left below the sections, so a short page keeps them at the top instead
    // of spreading them out.
    m_column->addStretch(1);
    setWidget(inner);
    viewport()->setAutoFillBackground(false);
    ui::keepWheelForScrolling(this);
}

// Inserts in front of the closing stretch, which must stay the last item: with two sections the
// column counts 3 items, so the new one goes to index 2. A widget appended through column() would
// land below the stretch and upset this order.
void SettingsPage::addSection(QWidget* section)
{
    m_column->insertWidget(m_column->count() - 1, section);
}

void SettingsPage::paintEvent(QPaintEvent* event)
{
    // A scroll area receives the paint events of its viewport here, so the painter has to be
    // opened on the viewport and not on the page itself.
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), schemeFor(this)->bgCanvas);
    painter.end();
    QScrollArea::paintEvent(event);
}

SettingsSwitch::SettingsSwitch(const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setAccessibleName(accessibleName);
    // Tab reaches the switch but a click does not focus it, so using the mouse does not bring up
    // the focus ring that paintEvent() draws for hasFocus().
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui::addPointingHandCursor(this);
}

QSize SettingsSwitch::sizeHint() const { return {32, 18}; }

void SettingsSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const theme::Scheme& s = *schemeFor(this);
    // Inset by half a pixel so that a one-pixel line along the edge stays inside the widget. At 32
    // × 18 the track is 31 × 17.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool on = isChecked();
    ui::painting::roundedBox(painter, track, track.height() / 2.0, on ? s.accent : s.bgSurface2,
                             on ? std::optional<QColor>() : std::optional<QColor>(s.borderStrong));
    // The knob keeps 2 pixels of track around it. With a track 17 high it is 13 across, and its
    // left edge moves from 0.5 + 2 = 2.5 when off to 31.5 - 2 - 13 = 16.5 when on.
    const qreal knob = track.height() - 4;
    const qreal x = on ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(theme::withOpacity(s.accent, 0.5), 2));
        painter.drawRoundedRect(track, track.height() / 2.0, track.height() / 2.0);
    }
    if (!isEnabled()) {
        // Comes last, so it dims the track and knob already drawn.
        painter.fillRect(rect(), theme::withOpacity(s.bgCanvas, 0.5));
    }
}

PlainButton::PlainButton(const QString& title, const QFont& font, ColorToken color, QWidget* parent)
    : ui::PaintedButton(parent), m_font(font), m_color(color)
{
    setText(title);
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// No padding is added, so the title lines up with neighbouring text; the font measured is the one
// paintEvent() draws with.
QSize PlainButton::sizeHint() const
{
    return {ui::painting::textWidth(m_font, text()), QFontMetrics(m_font).height()};
}

QSize PlainButton::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    return m_elides ? QSize(std::min(hint.width(), kElidedMinimumWidth), hint.height()) : hint;
}

void PlainButton::setElidesTitle(bool elides)
{
    m_elides = elides;
    // A fixed policy would hold the button at its hint; Preferred lets a layout shrink it down to
    // minimumSizeHint().
    setSizePolicy(elides ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

void PlainButton::setTitleAroundName(const QString& title, const QString& name)
{
    m_name = name;
    setText(title);
    updateGeometry();
    // A new title need not resize the button, so resizeEvent() cannot be relied on to refresh the
    // tooltip.
    updateToolTip();
    update();
}

// The name matters only while the button may be cut and the title really contains it; otherwise
// the end of the title is cut. The test for an empty name is needed because contains() is true for
// an empty string.
QString PlainButton::shownTitle() const
{
    if (!m_elides) {
        return text();
    }
    if (!m_name.isEmpty() && text().contains(m_name)) {
        return ui::fitTitleAroundName(m_font, text(), m_name, width());
    }
    return QFontMetricsF(m_font).elidedText(text(), Qt::ElideRight, width());
}

void PlainButton::resizeEvent(QResizeEvent* event)
{
    ui::PaintedButton::resizeEvent(event);
    updateToolTip();
}

void PlainButton::updateToolTip()
{
    // An empty string removes the tooltip again once the button is wide enough for its title.
    setToolTip(shownTitle() != text() ? ui::plainToolTip(text()) : QString());
}

void PlainButton::setColorToken(ColorToken color)
{
    m_color = color;
    update();
}

void PlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    painter.setFont(m_font);
    const QColor color = (*schemeFor(this)).*m_color;
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle());
    if (showsFocusRing()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme::withOpacity(color, 0.6), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
}

// Returns a stack without a parent, to be owned by whatever the caller adds it to; the widgets
// passed in become its children. Only extra may be null.
QWidget* twoLineStack(QWidget* first, QWidget* second, QWidget* extra)
{
    auto* stack = new QWidget;
    auto* layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(first);
    layout->addWidget(second);
    if (extra) {
        layout->addWidget(extra);
    }
    return stack;
}

ThemedLabel* rowLabel(const QString& text)
{
    return new ThemedLabel(text, theme::font13(), &theme::Scheme::textPrimary);
}

VerticalRule::VerticalRule(QWidget* parent) : QWidget(parent)
{
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void VerticalRule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), schemeFor(this)->borderDefault);
}

// The caller owns the returned page, and the section and text belong to it. The text wraps because
// the page cannot scroll sideways.
QWidget* placeholderPane(const QString& title, const QString& line)
{
    auto* page = new SettingsPage;
    auto* section = new SettingsSection(title, std::nullopt);
    auto* text = new ThemedLabel(line, theme::font13(), &theme::Scheme::textSecondary);
    text->setWordWrap(true);
    text->setContentsMargins(16, 16, 16, 16);
    section->addContent(text);
    page->addSection(section);
    return page;
}

}  // namespace quelto::settings::views
