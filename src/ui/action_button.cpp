/*
 * Sizes, paints and announces the themed command buttons. look() derives fonts, paddings and
 * colours from the kind, size, enabled state and current scheme, and both the size hints and
 * paintEvent() start from it, so layout and drawing agree. A click reaches triggered() only
 * through the handler connected in the constructor, which checks enabledState() first. Setters
 * that change the content must call updateGeometry() as well as update(), because the hints depend
 * on the title, symbol and size.
 */
#include "ui/action_button.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QRegularExpression>

#include "ui/accessibility.h"
#include "ui/painting.h"
#include "ui/symbols.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

namespace {

constexpr int kSymbolGap = 4;

// Announces the button by its title and as unavailable whenever it would ignore a click.
class ActionButtonAccessible final : public QAccessibleWidget {
public:
    explicit ActionButtonAccessible(ActionButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString explicitName = widget()->accessibleName();
            return explicitName.isEmpty() ? button()->title() : explicitName;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The base state follows Qt's enabled flag, which stays on for a primary, secondary or
        // neutral button whose action flag is off, so it is replaced here.
        s.disabled = !button()->respondsToInteraction();
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        if (name == pressAction()) {
            // Only Qt's flag is checked: with just the action flag off the click still goes
            // through, and the clicked handler drops it.
            if (button()->isEnabled()) {
                button()->click();
            }
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    // The factory builds this interface only for objects that qobject_cast to ActionButton, so the
    // static cast holds.
    ActionButton* button() const { return static_cast<ActionButton*>(widget()); }
};

// The secondary and destructive looks: the colour on a faint fill of itself, faded while off.
void tint(ActionButton::Look& l, const QColor& color, bool actionEnabled)
{
    l.foreground = color;
    l.fill = theme::withOpacity(color, 0.1);
    l.outline = theme::withOpacity(color, 0.3);
    // Applied to the whole painter, on top of the alphas above: while off, an opaque colour's
    // outline ends at 0.3 × 0.5 = 0.15.
    l.opacity = actionEnabled ? 1.0 : 0.5;
}

}  // namespace

ActionButton::ActionButton(Kind kind, const QString& title,
                           const std::optional<QString>& systemImage, Size size, QWidget* parent)
    : PaintedButton(parent), m_kind(kind), m_size(size), m_systemImage(systemImage)
{
    installAccessibleFactory<ActionButton, ActionButtonAccessible>();

    setText(title);
    // Maximum makes the one-line size hint the upper limit while still letting a layout squeeze
    // the button until its title wraps; Expanding lets the destructive row fill the width.
    QSizePolicy policy(kind == Kind::Destructive ? QSizePolicy::Expanding : QSizePolicy::Maximum,
                       QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (enabledState()) {
            Q_EMIT triggered();
        }
    });
}

void ActionButton::setTitle(const QString& title)
{
    setText(title);
    updateGeometry();
    update();
}

void ActionButton::setSystemImage(const std::optional<QString>& name)
{
    // An empty name counts as no symbol, just like nullopt, and also removes the gap from the
    // width.
    m_systemImage = name;
    updateGeometry();
    update();
}

void ActionButton::setButtonSize(Size size)
{
    m_size = size;
    updateGeometry();
    update();
}

void ActionButton::setActionEnabled(bool enabled)
{
    // Toolbars set it again at every change of what they follow (each key typed into a search
    // field): the same state paints nothing.
    if (enabled == m_actionEnabled) {
        return;
    }
    m_actionEnabled = enabled;
    if (m_kind == Kind::Destructive) {
        // This raises EnabledChange, which changeEvent() answers with a new layout pass and a
        // repaint.
        setEnabled(enabled);  // clicks and shortcuts no longer reach it
    }
    update();
}

// Secondary and destructive buttons follow their flag alone, so they keep their full colour inside
// a disabled parent, where Qt itself withholds the clicks.
bool ActionButton::enabledState() const
{
    switch (m_kind) {
    case Kind::Primary:
    case Kind::Neutral:
        return m_actionEnabled && isEnabled();
    case Kind::Secondary:
    case Kind::Destructive:
        return m_actionEnabled;
    }
    return m_actionEnabled;
}

bool ActionButton::respondsToInteraction() const
{
    // isEnabled() also counts disabled ancestors, which enabledState() leaves out for the
    // destructive kind.
    return m_kind == Kind::Destructive ? isEnabled() : enabledState();
}

ActionButton::Look ActionButton::look() const
{
    // Looked up on every call and never stored, so the next paint after a scheme change uses the
    // new colours. The pointer is dereferenced unchecked: schemeFor() has to return a scheme.
    const theme::Scheme& s = *schemeFor(this);
    Look l;
    const bool on = enabledState();
    switch (m_kind) {
    case Kind::Primary:
        l.font = m_size == Size::Compact ? theme::font12() : theme::font13Semibold();
        l.paddingVertical = 8;
        l.paddingHorizontal = m_size == Size::Compact ? 12 : 16;
        l.cornerRadius = 6;
        l.foreground = on ? s.textOnAccent : s.textSecondary;
        l.fill = on ? s.accent : s.bgSurface2;
        // An active primary button has no outline; the others have one in both states.
        if (!on) l.outline = s.borderDefault;
        break;
    case Kind::Secondary:
        l.font = theme::font12();
        l.paddingVertical = 8;
        l.paddingHorizontal = 12;
        l.cornerRadius = 6;
        tint(l, s.accent, m_actionEnabled);
        break;
    case Kind::Neutral:
        l.font = theme::font12();
        l.paddingVertical = 8;
        l.paddingHorizontal = 12;
        l.cornerRadius = 6;
        l.foreground = on ? s.textPrimary : s.textSecondary;
        l.fill = s.bgSurface2;
        l.outline = s.borderDefault;
        break;
    case Kind::Destructive:
        l.font = theme::font13();
        l.paddingVertical = 12;
        l.paddingHorizontal = 16;
        l.cornerRadius = 8;
        tint(l, s.error, m_actionEnabled);
        break;
    }
    return l;
}

int ActionButton::symbolExtent(const QFont& font) const
{
    return qRound(symbols::pixelSizeFor(font));
}

int ActionButton::symbolRun(const QFont& font) const
{
    return hasSymbol() ? symbolExtent(font) + kSymbolGap : 0;
}

int ActionButton::textHeight(const QFont& font, int textWidth) const
{
    // Layouts ask for the same widths many times in one pass; laying out the title is the
    // costly part, so the heights are kept until the title or the font changes.
    if (text() != m_textHeightsTitle || font != m_textHeightsFont ||
        m_textHeights.size() >= kTextHeightsKept) {
        // The limit is tested before the lookup, so once 64 widths are held the next call empties
        // the cache and measures again, even for a width it had.
        m_textHeights.clear();
        m_textHeightsTitle = text();
        m_textHeightsFont = font;
    }
    auto found = m_textHeights.constFind(textWidth);
    if (found == m_textHeights.cend()) {
        found = m_textHeights.insert(textWidth,
                                     painting::textBlockSize(font, text(), textWidth).height());
    }
    return *found;
}

QSize ActionButton::sizeHint() const
{
    const Look l = look();
    // No width limit, so this is the unwrapped title. With padding 16, a 13-pixel symbol and an
    // 80-pixel title the width is 32 + (13 + 4) + 80 = 129.
    const QSize text = painting::textBlockSize(l.font, this->text(), std::nullopt);
    const int contentHeight = std::max(text.height(), hasSymbol() ? symbolExtent(l.font) : 0);
    return {2 * l.paddingHorizontal + symbolRun(l.font) + text.width(),
            2 * l.paddingVertical + contentHeight};
}

QSize ActionButton::minimumSizeHint() const
{
    // Narrow enough to wrap the title down to its longest word.
    const Look l = look();
    int longestWord = 0;
    for (const QString& word : text().split(QRegularExpression(QStringLiteral("\\s+")))) {
        longestWord = std::max(longestWord, painting::textWidth(l.font, word));
    }
    // heightForWidth() subtracts the same padding and symbol run again, which leaves exactly
    // longestWord for the text.
    const int width = 2 * l.paddingHorizontal + symbolRun(l.font) + longestWord;
    return {width, heightForWidth(width)};
}

int ActionButton::heightForWidth(int width) const
{
    const Look l = look();
    const int textWidth = width - 2 * l.paddingHorizontal - symbolRun(l.font);
    const int content =
        std::max(textHeight(l.font, textWidth), hasSymbol() ? symbolExtent(l.font) : 0);
    return 2 * l.paddingVertical + content;
}

void ActionButton::paintEvent(QPaintEvent*)
{
    const Look l = look();
    QPainter painter(this);
    painter.setOpacity(l.opacity);
    const QRectF box = rect();
    painting::roundedBox(painter, box, l.cornerRadius, l.fill, l.outline);

    const QRect content = rect().adjusted(l.paddingHorizontal, l.paddingVertical,
                                          -l.paddingHorizontal, -l.paddingVertical);
    const int run = symbolRun(l.font);
    const int textWidth = std::max(0, content.width() - run);
    // Measured as wrapped at textWidth, so a title on several lines is centred by the width it
    // really takes.
    const int naturalText =
        std::min(textWidth, painting::textBlockSize(l.font, text(), textWidth).width());
    // The row is centred, except on the destructive button, whose content keeps to the
    // leading edge of the full width.
    int x = content.left();
    if (m_kind != Kind::Destructive) {
        // With 200 pixels of content, a run of 17 and 83 of text, the row starts (200 - 17 - 83) /
        // 2 = 50 pixels in and the title at 67.
        x += std::max(0, (content.width() - run - naturalText) / 2);
    }
    if (hasSymbol()) {
        const int extent = symbolExtent(l.font);
        // QRect::center() gives whole pixels, hence the 0.5: in a content height of 21 starting at
        // 0 the centre is 10, and a 12-pixel symbol starts at 4.5, leaving 4.5 above and below.
        const QRectF symbolRect(x, content.center().y() - extent / 2.0 + 0.5, extent, extent);
        symbols::draw(painter, symbolRect, *m_systemImage, l.foreground, extent);
        x += run;
    }
    painter.setFont(l.font);
    painter.setPen(l.foreground);
    // Uses the full textWidth that was measured, not naturalText, so the lines break where the
    // measurement broke them.
    painter.drawText(QRect(x, content.top(), textWidth, content.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());

    // Drawn last to lie over the fill and outline, with a transparent fill that leaves the title
    // visible. The painter's opacity still applies, so the ring fades with a button that is off.
    if (showsFocusRing()) {
        painting::roundedBox(painter, box, l.cornerRadius, Qt::transparent,
                             schemeFor(this)->accent, 2);
    }
}

void ActionButton::changeEvent(QEvent* event)
{
    // Disabling an ancestor arrives here too, without setActionEnabled() being called, and changes
    // the look of primary and neutral buttons.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    PaintedButton::changeEvent(event);
}

}  // namespace quelto::ui
