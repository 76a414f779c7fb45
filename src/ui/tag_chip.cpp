/*
 * Builds a chip from a widget that paints the capsule and leading symbol, and child buttons that
 * paint the label and the remove symbol. The children ask the chip for its style each time they
 * paint, so they hold no copy that could go stale. There is no QLayout: layoutChildren() places
 * the buttons by hand on construction, style change and resize. It relies on the same paddings and
 * runs as the size hints, so these must change together.
 */
#include "ui/tag_chip.h"

#include <QAbstractButton>
#include <QLayout>
#include <QPainter>

#include "ui/painting.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

namespace {

// The gap between the label and a symbol on either side of it. The trailing padding has no
// constant here because it depends on the style; see trailingPadding().
constexpr int kSpacing = 6;
constexpr int kPadV = 4;
constexpr int kPadLeading = 12;

QFont labelFont()
{
    // Shared by measuring and painting, so the width asked for in sizeHint() matches the text that
    // is drawn.
    static const QFont font = theme::systemFont(12, QFont::Medium);
    return font;
}

}  // namespace

// The label: plain text in the chip's text colour, cut at its end when short of room.
class ChipLabelButton final : public QAbstractButton {
public:
    ChipLabelButton(TagChip* chip, const QString& label) : QAbstractButton(chip), m_chip(chip)
    {
        // A button reads '&' as the mark of a shortcut key, so "R&B" is set as "R&&B". The
        // unescaped m_label is what gets measured and painted.
        QString shown = label;
        setText(shown.replace(u'&', QStringLiteral("&&")));
        m_label = label;
        setFocusPolicy(Qt::TabFocus);
        addPointingHandCursor(this);
    }
    QSize sizeHint() const override
    {
        return {painting::textWidth(labelFont(), m_label), QFontMetrics(labelFont()).height()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(labelFont());
        p.setPen(TagChip::colorsFor(*schemeFor(this), m_chip->style()).text);
        const QFontMetrics fm(labelFont());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fm.elidedText(m_label, Qt::ElideRight, width()));
    }

private:
    TagChip* m_chip;
    QString m_label;
};

// The remove symbol, always at its own size.
class ChipRemoveButton final : public QAbstractButton {
public:
    ChipRemoveButton(TagChip* chip, int extent) : QAbstractButton(chip), m_chip(chip)
    {
        setFixedSize(extent, extent);
        setFocusPolicy(Qt::TabFocus);
        // Includes the label so that the remove buttons of neighbouring chips can be told apart
        // without seeing them.
        setAccessibleName(TagChip::tr("Remove %1").arg(chip->label()));
        addPointingHandCursor(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const auto colors = TagChip::colorsFor(*schemeFor(this), m_chip->style());
        symbols::draw(p, rect(), m_chip->removeSymbol(), colors.removeTint, width());
    }

private:
    TagChip* m_chip;
};

TagChip::TagChip(const QString& label, Style style, const std::optional<QString>& icon,
                 Action onTap, Action onRemove, QWidget* parent)
    : QWidget(parent),
      m_label(label),
      m_style(style),
      m_icon(icon),
      m_onTap(std::move(onTap)),
      m_onRemove(std::move(onRemove)),
      m_labelButton(new ChipLabelButton(this, label))
{
    // Without an action the label ignores clicks. It stays enabled for Qt, which would
    // otherwise hide the pointing hand over it, but it takes no keyboard focus.
    if (!m_onTap) {
        m_labelButton->setFocusPolicy(Qt::NoFocus);
    }
    // Connected even when there is no action, hence the check; calling an empty std::function
    // would throw.
    connect(m_labelButton, &QAbstractButton::clicked, this, [this] {
        if (m_onTap) m_onTap();
    });
    if (m_onRemove) {
        // The chip is the parent and deletes the button. The button's constructor reads label(),
        // which the initialiser list has set by now.
        m_removeButton = new ChipRemoveButton(this, removeExtent());
        connect(m_removeButton, &QAbstractButton::clicked, this, [this] { m_onRemove(); });
    }
    // The chip may shrink from its size hint to minimumSizeHint() but does not grow wider; its
    // height is fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    layoutChildren();
}

void TagChip::setStyle(Style style)
{
    m_style = style;
    // A style can add or drop the leading symbol and change the trailing padding, so the parent
    // layout must ask for the size again. The children are also placed directly, because no resize
    // event comes if the size stays the same.
    updateGeometry();
    layoutChildren();
    update();
}

bool TagChip::showsSymbol() const
{
    return m_style == Style::ActiveFilter && m_icon.has_value() && !m_icon->isEmpty();
}

QString TagChip::removeSymbol() const
{
    return m_style == Style::Selected ? QStringLiteral("xmark.circle.fill")
                                      : QStringLiteral("xmark");
}

int TagChip::trailingPadding() const
{
    return (m_style == Style::ActiveFilter && m_onRemove) ? 8 : 12;
}

TagChip::Colors TagChip::colorsFor(const theme::Scheme& s, Style style)
{
    switch (style) {
    case Style::Neutral:
        // Values follow the member order of Colors: fill, text, border, remove tint, symbol tint.
        return {s.bgSurface2, s.textSecondary, s.borderDefault, s.textSecondary, s.accent};
    case Style::ActiveFilter:
        return {s.accentMuted, s.textPrimary, theme::withOpacity(s.accent, 0.45), s.accent,
                s.accent};
    case Style::Selected:
        return {theme::withOpacity(s.accent, 0.1), s.accent, theme::withOpacity(s.accent, 0.3),
                s.accent, s.accent};
    }
    return {};
}

QWidget* TagChip::labelButton() const
{
    return m_labelButton;
}

QWidget* TagChip::removeButton() const
{
    return m_removeButton;
}

int TagChip::symbolExtent() const
{
    // For the 10 px font, 10 * 1.25 = 12.5 rounds to 13; removeExtent() gets 11 from 9 px in the
    // same way.
    return qRound(symbols::pixelSizeFor(theme::systemFont(10)));
}

int TagChip::removeExtent() const
{
    return qRound(symbols::pixelSizeFor(theme::font9Semibold()));
}

int TagChip::leadingRun() const
{
    return showsSymbol() ? symbolExtent() + kSpacing : 0;
}

int TagChip::trailingRun() const
{
    return m_onRemove ? kSpacing + removeExtent() : 0;
}

QSize TagChip::sizeHint() const
{
    const QSize label = m_labelButton->sizeHint();
    const int content = std::max({label.height(), showsSymbol() ? symbolExtent() : 0,
                                  m_onRemove ? removeExtent() : 0});
    // An active filter with icon, remove button and a label 50 px wide asks for 12 + (13 + 6) + 50
    // + (6 + 11) + 8 = 106 px.
    return {kPadLeading + leadingRun() + label.width() + trailingRun() + trailingPadding(),
            content + 2 * kPadV};
}

QSize TagChip::minimumSizeHint() const
{
    // Only the label gives way, down to an ellipsis. The min() covers labels narrower than an
    // ellipsis, whose minimum must not exceed their hint.
    const int ellipsis = painting::textWidth(labelFont(), QStringLiteral("…"));
    const QSize hint = sizeHint();
    return {std::min(hint.width(),
                     kPadLeading + leadingRun() + ellipsis + trailingRun() + trailingPadding()),
            hint.height()};
}

void TagChip::layoutChildren()
{
    // With the 106 px chip from sizeHint(), x0 is 31, removeX 87 and labelRight 81, so the label
    // gets its full 50 px. At 90 px wide, removeX is 71 and labelRight 65, which leaves the label
    // 34 px and puts the remove button at 31 + 34 + 6 = 71.
    const int x0 = kPadLeading + leadingRun();
    const int removeX = width() - trailingPadding() - (m_onRemove ? removeExtent() : 0);
    const int labelRight = m_onRemove ? removeX - kSpacing : width() - trailingPadding();
    const int labelHeight = m_labelButton->sizeHint().height();
    const int labelWidth =
        std::max(0, std::min(labelRight - x0, m_labelButton->sizeHint().width()));
    m_labelButton->setGeometry(x0, (height() - labelHeight) / 2, labelWidth, labelHeight);
    if (m_removeButton != nullptr) {
        // Directly after the label, which is narrower than its room only when the chip is
        // wider than it asked to be.
        const int x = x0 + labelWidth + kSpacing;
        m_removeButton->move(x, (height() - removeExtent()) / 2);
    }
}

void TagChip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void TagChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Colors c = colorsFor(*schemeFor(this), m_style);
    const QRectF box = rect();
    painting::roundedBox(painter, box, painting::capsuleRadius(box), c.fill, c.border);
    if (showsSymbol()) {
        const int e = symbolExtent();
        symbols::draw(painter, QRectF(kPadLeading, (height() - e) / 2.0, e, e), *m_icon,
                      c.symbolTint, e);
    }
}

QList<RowEntry> chipEntries(const QLayout* flow)
{
    QList<RowEntry> entries;
    for (int i = 0; flow != nullptr && i < flow->count(); ++i) {
        // Spacers have no widget, and qobject_cast gives null for a null pointer or another class,
        // so both are skipped. A null `flow` yields an empty list.
        if (const auto* chip = qobject_cast<const TagChip*>(flow->itemAt(i)->widget())) {
            entries.append({chip->label(), chip->removeButton(), chip->labelButton()});
        }
    }
    return entries;
}

}  // namespace quelto::ui
