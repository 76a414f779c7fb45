/*
 * Draws the parts of a text field: a rounded box around a frameless line edit, a label that is cut
 * short to its width, and a list of suggestions. The list paints its items itself and lays
 * invisible buttons over them for the clicks; rowRect gives both the same places, and a click
 * comes out as activated with the item's index. Colours are read from the scheme when painting,
 * except the line edit's, which are put in its palette and renewed when the palette changes.
 */
#include "ui/input_box.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include "ui/accessibility.h"
#include "ui/painting.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

namespace {

constexpr qreal kRadius = 6;
constexpr int kRowPadV = 5;
constexpr int kRowPadH = 8;

// A transparent hit target over one suggestion row.
class SuggestionRow final : public QAbstractButton {
public:
    SuggestionRow(const QString& text, QWidget* parent) : QAbstractButton(parent)
    {
        QString shown = text;
        // A button takes "&" as the mark of a shortcut letter, so "Drum & Bass" is stored as "Drum
        // && Bass". The doubled sign does not show, as the list paints its own items.
        setText(shown.replace(u'&', QStringLiteral("&&")));
        // Lets the click's focus go on to the list and so to its field, instead of stopping at the
        // row.
        setFocusPolicy(Qt::NoFocus);
        addPointingHandCursor(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

InputBox::InputBox(QWidget* parent) : QWidget(parent), m_edit(new QLineEdit(this))
{
    m_edit->setFrame(false);
    m_edit->setFont(theme::font12());
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(m_edit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Giving the box the focus gives it to the line edit.
    setFocusProxy(m_edit);
    applyTextColour();
}

void InputBox::applyTextColour()
{
    const theme::Scheme& s = *schemeFor(this);
    QPalette p = m_edit->palette();
    // A see-through base lets the box painted by the parent show behind the text.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, s.textPrimary);
    p.setColor(QPalette::PlaceholderText, s.textTertiary);
    m_edit->setPalette(p);
}

void InputBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        applyTextColour();
    }
    QWidget::changeEvent(event);
}

void InputBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const theme::Scheme& s = *schemeFor(this);
    painting::roundedBox(painter, rect(), kRadius, s.bgSurface2, s.borderDefault);
}

RowLabel::RowLabel(const QString& text, int width, QWidget* parent)
    : QWidget(parent), m_text(text)
{
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The label is only painted; InfoRow gives its text to the field as the accessible name
    // instead.
    hideFromAccessibility(this);
}

QSize RowLabel::sizeHint() const
{
    return {width(), QFontMetrics(theme::font12()).height()};
}

void RowLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(theme::font12());
    painter.setPen(schemeFor(this)->textSecondary);
    const QFontMetrics fm(theme::font12());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fm.elidedText(m_text, Qt::ElideRight, width()));
}

SuggestionList::SuggestionList(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag layouts would not ask heightForWidth, and wrapped items would not get
    // their full height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SuggestionList::setField(QWidget* field)
{
    // Qt's click focus goes up from the row to the first parent that takes it, and stops at one
    // whose focus proxy has the focus.
    setFocusProxy(field);
}

void SuggestionList::setItems(const QStringList& items, std::optional<int> highlighted)
{
    // Taken over even when the items are the same, so moving the highlight only repaints and keeps
    // the row buttons.
    m_highlighted = highlighted;
    if (items != m_items) {
        m_items = items;
        // A click on a row changes the items while the row still handles the click.
        for (QWidget* row : std::as_const(m_rows)) {
            row->hide();
            row->deleteLater();
        }
        m_rows.clear();
        for (int i = 0; i < m_items.size(); ++i) {
            auto* row = new SuggestionRow(m_items[i], this);
            connect(row, &QAbstractButton::clicked, this, [this, i] { Q_EMIT activated(i); });
            // A child added to a parent that is already visible stays hidden until it is shown.
            row->show();
            m_rows.append(row);
        }
        layoutRows();
        updateGeometry();
    }
    update();
}

QList<int> SuggestionList::rowHeights(int width) const
{
    QList<int> heights;
    for (const QString& item : m_items) {
        // Measured at the width left between the side paddings, as the text wraps there;
        // paintEvent insets the text by the same amounts.
        heights.append(painting::textBlockSize(theme::font12(), item, width - 2 * kRowPadH).height() +
                       2 * kRowPadV);
    }
    return heights;
}

int SuggestionList::heightForWidth(int width) const
{
    int total = 0;
    for (int h : rowHeights(width)) total += h;
    // Three rows of 22 pixels need 66 + 2 = 68. The maximum keeps an empty list at 0 instead of
    // -1.
    return total + std::max<int>(0, int(m_items.size()) - 1);  // 1-pixel separators
}

QSize SuggestionList::sizeHint() const
{
    const int w = std::max(width(), 120);
    return {w, heightForWidth(w)};
}

QRect SuggestionList::rowRect(int index) const
{
    const QList<int> heights = rowHeights(width());
    int y = 0;
    // Each row before adds its height and the separator: with rows of 22 pixels, the third starts
    // at 46. The index must not exceed the number of items, as heights[i] is not checked.
    for (int i = 0; i < index; ++i) y += heights[i] + 1;
    return {0, y, width(), heights.value(index)};
}

void SuggestionList::layoutRows()
{
    for (int i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setGeometry(rowRect(i));
    }
}

void SuggestionList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width can wrap the items differently, which moves the rows below them.
    layoutRows();
}

void SuggestionList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const theme::Scheme& s = *schemeFor(this);
    painting::roundedBox(painter, rect(), kRadius, s.bgSurface2, std::nullopt);
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // Keeps the highlight of the first or last row inside the rounded corners.
    painter.setClipPath(clip);
    painter.setFont(theme::font12());
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect row = rowRect(i);
        // Without a highlight the optional equals no index, so no row is lit.
        const bool lit = m_highlighted == i;
        if (lit) painter.fillRect(row, s.accent);
        painter.setPen(lit ? s.textOnAccent : s.textPrimary);
        painter.drawText(row.adjusted(kRowPadH, kRowPadV, -kRowPadH, -kRowPadV),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_items[i]);
        if (i + 1 < m_items.size()) {
            // QRect's bottom is the last pixel inside: a row at 0 with height 22 ends at 21, its
            // separator lies at 22 and the next row starts at 23.
            painter.fillRect(QRect(0, row.bottom() + 1, width(), 1),
                             theme::withOpacity(s.borderDefault, 0.5));
        }
    }
    painter.restore();
    // The border comes last and outside the clip, so that a lit row does not paint over it.
    painting::roundedBox(painter, rect(), kRadius, Qt::transparent, s.borderDefault);
}

}  // namespace quelto::ui
