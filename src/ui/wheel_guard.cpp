#include "ui/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace quelto::ui {

namespace {

// The scroll area whose viewport holds `widget`, the nearest one first.
QAbstractScrollArea* enclosingScrollArea(QWidget* widget)
{
    for (QWidget* ancestor = widget->parentWidget(); ancestor != nullptr;
         ancestor = ancestor->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(ancestor);
        if (area != nullptr && area->viewport()->isAncestorOf(widget)) {
            return area;
        }
        if (ancestor->isWindow()) {
            break;
        }
    }
    return nullptr;
}

// Watches every widget under the area: the guarded kinds for their wheel and polish events,
// every widget for the children added to it later (a field section built when a record loads).
class WheelGuard final : public QObject {
public:
    static constexpr const char* kName = "queltoWheelGuard";

    explicit WheelGuard(QAbstractScrollArea* area) : QObject(area)
    {
        setObjectName(QString::fromLatin1(kName));
        watchTree(area);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded: {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType()) {
                // Possibly still being built: its kind is known by its polish event.
                watchTree(static_cast<QWidget*>(child));
            }
            break;
        }
        case QEvent::Polish:
            restrictFocus(static_cast<QWidget*>(watched));
            break;
        case QEvent::Wheel: {
            auto* widget = static_cast<QWidget*>(watched);
            if (takesWheelOnlyWithFocus(widget) && !widget->hasFocus()) {
                scrollInstead(widget, static_cast<QWheelEvent*>(event));
                return true;
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    void watchTree(QWidget* root)
    {
        watch(root);
        const QList<QWidget*> below = root->findChildren<QWidget*>();
        for (QWidget* widget : below) {
            watch(widget);
        }
    }

    void watch(QWidget* widget)
    {
        widget->installEventFilter(this);  // once: installing again only moves it to the front
        restrictFocus(widget);
    }

    static void restrictFocus(QWidget* widget)
    {
        if (takesWheelOnlyWithFocus(widget) && widget->focusPolicy() == Qt::WheelFocus) {
            widget->setFocusPolicy(Qt::StrongFocus);
        }
    }

    // Hands the wheel to the scroll area around `widget`, as if the widget were not there. The
    // event is delivered there directly, because a wheel event sent by the program does not
    // travel up to the parents by itself.
    static void scrollInstead(QWidget* widget, QWheelEvent* wheel)
    {
        QAbstractScrollArea* area = enclosingScrollArea(widget);
        if (area == nullptr) {
            wheel->ignore();  // a spontaneous event goes on to the parents
            return;
        }
        QWidget* viewport = area->viewport();
        QWheelEvent forwarded(widget->mapTo(viewport, wheel->position()),
                              wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                              wheel->buttons(), wheel->modifiers(), wheel->phase(),
                              wheel->inverted(), wheel->source(), wheel->pointingDevice());
        forwarded.setTimestamp(wheel->timestamp());
        QCoreApplication::sendEvent(viewport, &forwarded);
        // At the end of its range the area leaves the wheel to an area around it.
        wheel->setAccepted(forwarded.isAccepted());
    }
};

}  // namespace

bool takesWheelOnlyWithFocus(const QWidget* widget)
{
    if (qobject_cast<const QComboBox*>(widget) != nullptr ||
        qobject_cast<const QAbstractSpinBox*>(widget) != nullptr) {
        return true;
    }
    return qobject_cast<const QAbstractSlider*>(widget) != nullptr &&
           qobject_cast<const QScrollBar*>(widget) == nullptr;
}

void keepWheelForScrolling(QAbstractScrollArea* area)
{
    if (area == nullptr || area->findChild<QObject*>(QString::fromLatin1(WheelGuard::kName),
                                                     Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    new WheelGuard(area);
}

}  // namespace quelto::ui
