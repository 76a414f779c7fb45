#include "ui/pill_row.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QScrollBar>
#include <QWheelEvent>

#include "ui/active_filter_pill.h"
#include "ui/clear_all_button.h"
#include "ui/focus_handover.h"

namespace quelto::ui {

PillRow::PillRow(const QString& clearAllTitle, std::function<void()> clearAll, QWidget* parent)
    : QScrollArea(parent), m_clearAllTitle(clearAllTitle), m_clearAllAction(std::move(clearAll))
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setFixedHeight(kHeight);
    // The row only lays the pills out: a click in it (a pill's remove button takes no click
    // focus) leaves the focus where the user had it, rather than on a row that takes no typing.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setPills({});
}

namespace {

QList<RowEntry> entriesOf(const QList<ActiveFilterPill*>& pills)
{
    QList<RowEntry> entries;
    for (const ActiveFilterPill* pill : pills) {
        entries.append({pill->icon().value_or(QString()) + QLatin1Char('\n') + pill->label(),
                        pill->removeButton(), nullptr});
    }
    return entries;
}

}  // namespace

void PillRow::setPills(const std::vector<Pill>& pills)
{
    // The same pills again (each key of a search, the first one showing the row): the row keeps
    // its widgets and each pill takes its new action. Made anew, the row was laid out, polished
    // and drawn again, and everything under it moved twice.
    const QList<ActiveFilterPill*> shown = this->pills();
    if (widget() != nullptr && shown.size() == static_cast<qsizetype>(pills.size()) &&
        std::equal(pills.cbegin(), pills.cend(), shown.cbegin(),
                   [](const Pill& pill, const ActiveFilterPill* widget) {
                       return pill.icon == widget->icon() && pill.label == widget->label();
                   })) {
        for (qsizetype i = 0; i < shown.size(); ++i) {
            shown[i]->setOnRemove(pills[static_cast<std::size_t>(i)].remove);
        }
        return;
    }
    const RowFocus focus(this, entriesOf(shown));
    if (QWidget* old = takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    auto* line = new QWidget;
    line->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (const Pill& pill : pills) {
        row->addWidget(new ActiveFilterPill(pill.icon, pill.label, pill.remove, line));
    }
    auto* clearAll = new ClearAllButton(m_clearAllTitle, line);
    connect(clearAll, &QAbstractButton::clicked, this, [this] {
        // The row goes with the filters; the user goes on typing where the successor is (the
        // tab's search field), whatever held the keyboard before: a click gives this button no
        // focus, so a focus left elsewhere (or nowhere) would stay there.
        if (m_successor != nullptr) {
            m_successor->setFocus(Qt::OtherFocusReason);
        }
        if (m_clearAllAction) {
            // The action may fill the row again, which deletes this button later.
            const std::function<void()> action = m_clearAllAction;
            action();
        }
    });
    row->addWidget(clearAll);
    row->addStretch(1);
    m_clearAll = clearAll;
    setWidget(line);
    focus.handOn(entriesOf(this->pills()), m_successor);
}

QList<ActiveFilterPill*> PillRow::pills() const
{
    return widget() != nullptr
               ? widget()->findChildren<ActiveFilterPill*>(Qt::FindDirectChildrenOnly)
               : QList<ActiveFilterPill*>();
}

QStringList PillRow::pillLabels() const
{
    QStringList labels;
    for (const ActiveFilterPill* pill : pills()) {
        labels << pill->label();
    }
    return labels;
}

void PillRow::hideEvent(QHideEvent* event)
{
    // Hidden itself (not with what holds it), before Qt hands the focus along the focus chain.
    if (isHidden() && m_successor != nullptr) {
        passFocusFrom({this}, m_successor);
    }
    QScrollArea::hideEvent(event);
}

void PillRow::wheelEvent(QWheelEvent* event)
{
    // One line: either wheel scrolls it sideways.
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    int delta = 0;
    if (!pixels.isNull()) {
        delta = pixels.y() != 0 ? pixels.y() : pixels.x();
    } else {
        delta = (angle.y() != 0 ? angle.y() : angle.x()) / 2;
    }
    QScrollBar* bar = horizontalScrollBar();
    const int before = bar->value();
    bar->setValue(before - delta);
    // At an end the wheel goes on to what holds the row.
    event->setAccepted(bar->value() != before);
}

}  // namespace quelto::ui
