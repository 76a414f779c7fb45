/*
 * A menu button whose size and face come from filter_face instead of QToolButton's own drawing.
 * The setters store the label and the count and do nothing when the value is unchanged; painting
 * reads both.
 */
#include "ui/more_filters_label.h"

#include <QPainter>

#include "ui/filter_face.h"
#include "ui/theme_environment.h"
#include "ui/ui_strings.h"

namespace quelto::ui {

namespace {
const QString kSymbol = QStringLiteral("line.3.horizontal.decrease");
}

MoreFiltersLabel::MoreFiltersLabel(const QString& label, int activeCount, QWidget* parent)
    : QToolButton(parent), m_activeCount(activeCount)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setLabel(label);
}

void MoreFiltersLabel::setLabel(const QString& label)
{
    // Set again at every change of the filters (each key typed into a search field).
    if (label == m_label) {
        return;
    }
    m_label = label;
    QString shown = label;
    // Only the button's own text gets doubled ampersands ("R&B" becomes "R&&B"); sizes and
    // painting use m_label as given.
    setText(shown.replace(u'&', QStringLiteral("&&")));
    updateGeometry();
    update();
}

void MoreFiltersLabel::setActiveCount(int count)
{
    if (count == m_activeCount) {
        return;
    }
    m_activeCount = count;
    // A repaint is enough, since neither size hint depends on the count.
    update();
}

QSize MoreFiltersLabel::sizeHint() const
{
    return filter_face::sizeFor(kSymbol, m_label);
}

QSize MoreFiltersLabel::minimumSizeHint() const
{
    // Room for the symbol and an ellipsis alone, so a layout may squeeze the button below its
    // label's width.
    return filter_face::sizeFor(kSymbol, QString::fromUtf16(strings::kEllipsis));
}

void MoreFiltersLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    filter_face::paint(painter, rect(), *schemeFor(this), kSymbol, m_label, isActive());
}

}  // namespace quelto::ui
