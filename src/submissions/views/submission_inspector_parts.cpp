/*
 * Builds two small controls for editing a submission: a row holding one optional date and an icon
 * button holding one optional link. In the row, the picker, the clear button and the set button
 * all go through store(), which keeps the value, redraws the row and then emits edited();
 * setValue() redraws without the signal. The link button changes its look and focus behaviour with
 * its URL but opens nothing itself, so its owner has to react to the click.
 */
#include "submissions/views/submission_inspector_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "platform/values.h"
#include "submissions/submission_rules.h"
#include "submissions/views/submission_view_texts.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/views/themed_widget.h"

namespace quelto::submissions {

MilestoneRow::MilestoneRow(const QString& label, QWidget* trailing, QWidget* parent)
    : QWidget(parent),
      m_label(new QLabel(label)),
      m_picker(new QDateEdit),
      m_clear(new QToolButton),
      m_setDate(new QPushButton(texts::kSetDate))
{
    m_label->setFont(ui::theme::font12());
    m_label->setFixedWidth(72);
    m_picker->setCalendarPopup(true);
    m_picker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    m_picker->setFont(ui::theme::font12());
    m_clear->setText(texts::kClear);
    m_clear->setAutoRaise(true);
    m_setDate->setFlat(true);
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(m_clear),
                                    static_cast<QAbstractButton*>(m_setDate)}) {
        button->setFont(ui::theme::font12());
        button->setCursor(Qt::PointingHandCursor);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    row->addWidget(m_picker, 0, Qt::AlignVCenter);
    row->addWidget(m_clear, 0, Qt::AlignVCenter);
    row->addWidget(m_setDate, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (trailing) {
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    // showValue() also moves the picker's date and so fires this signal; the m_showing test keeps
    // that from being stored as a user's edit.
    connect(m_picker, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (!m_showing && date.isValid()) {
            store(milestoneWithDate(m_value, date));
        }
    });
    connect(m_clear, &QToolButton::clicked, this, [this] { store(std::nullopt); });
    connect(m_setDate, &QPushButton::clicked, this, [this] { store(isoNow()); });
    showValue();
}

void MilestoneRow::setColors(const QColor& label, const QColor& accent, const QColor& clear)
{
    ui::setForeground(m_label, label);
    ui::setForeground(m_clear, clear);
    // HexArgb writes the alpha into the colour name; the plain form would drop the 0.1 and 0.3
    // opacities.
    m_setDate->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                       "border-radius: 6px; padding: 4px 12px; }")
            .arg(accent.name(QColor::HexArgb),
                 ui::theme::withOpacity(accent, 0.1).name(QColor::HexArgb),
                 ui::theme::withOpacity(accent, 0.3).name(QColor::HexArgb)));
}

void MilestoneRow::setValue(const std::optional<QString>& isoDate)
{
    m_value = isoDate;
    showValue();
}

// The value and the widgets are updated before the signal, so a slot that reads value() gets the
// new one.
void MilestoneRow::store(const std::optional<QString>& isoDate)
{
    m_value = isoDate;
    showValue();
    Q_EMIT edited(m_value);
}

// The picker has no empty state, so without a value it is hidden and keeps its old date. A later
// value overwrites that date here, still under the m_showing guard.
void MilestoneRow::showValue()
{
    m_showing = true;
    const bool dated = m_value.has_value();
    m_picker->setVisible(dated);
    m_clear->setVisible(dated);
    m_setDate->setVisible(!dated);
    if (dated) {
        m_picker->setDate(pickerDateTime(m_value).date());
    }
    m_showing = false;
}

LinkIconButton::LinkIconButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(22, 22);
    setLink(std::nullopt, QString());
}

// Without a link the button is disabled, the Tab key skips it and the help text is dropped, so
// nothing announces an action that cannot run.
void LinkIconButton::setLink(const std::optional<QUrl>& url, const QString& help)
{
    m_url = url;
    setEnabled(url.has_value());
    setToolTip(url ? help : QString());
    setAccessibleName(url ? help : QString());
    setFocusPolicy(url ? Qt::TabFocus : Qt::NoFocus);
    setCursor(url ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void LinkIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor accent = ui::schemeFor(this)->accent;
    ui::symbols::draw(painter, rect(), u"arrow.up.right.square",
                      m_url ? accent : ui::theme::withOpacity(accent, 0.25), 13);
}

}  // namespace quelto::submissions
