/*
 * Gives a widget the hand cursor through a child object that filters the widget's events and
 * passes them all on. The child's object name is also the marker that later calls look for, which
 * keeps it to one per widget.
 */
#include "ui/pointing_hand_cursor.h"

#include <QEvent>
#include <QWidget>

namespace quelto::ui {

namespace {

// Follows the activation of the widget's window: the hand while it is active, else whatever
// the widget's parents show.
class PointingHandCursor final : public QObject {
public:
    explicit PointingHandCursor(QWidget* widget) : QObject(widget), m_widget(widget)
    {
        setObjectName(QStringLiteral("_quelto_pointing_hand"));
        widget->installEventFilter(this);
        sync();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::Show:
        // A new parent may sit in another window, with its own activation state.
        case QEvent::ParentChange:
            sync();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void sync()
    {
        if (m_widget->isActiveWindow()) {
            m_widget->setCursor(Qt::PointingHandCursor);
        } else {
            m_widget->unsetCursor();
        }
    }

    QWidget* m_widget;
};

}  // namespace

void addPointingHandCursor(QWidget* widget)
{
    if (!hasPointingHandCursor(widget)) {
        // The widget owns the filter as its QObject parent and deletes it.
        new PointingHandCursor(widget);
    }
}

bool hasPointingHandCursor(const QWidget* widget)
{
    // Direct children only: a marker deeper down belongs to a child widget, not to this one.
    return widget->findChild<QObject*>(QStringLiteral("_quelto_pointing_hand"),
                                       Qt::FindDirectChildrenOnly) != nullptr;
}

}  // namespace quelto::ui
