/*
 * Hides decorative widgets from assistive technology by marking them with a dynamic property,
 * which a factory installed once per process reads to answer with an interface that has no role,
 * text or children.
 */
#include "ui/accessibility.h"

#include <mutex>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace quelto::ui {

namespace {

constexpr const char* kHiddenProperty = "_quelto_a11y_hidden";

class HiddenAccessible final : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::NoRole) {}
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget != nullptr && isHiddenFromAccessibility(widget)) {
        return new HiddenAccessible(widget);
    }
    // Null passes the object on, so an unmarked widget keeps the interface that Qt or another
    // factory gives it.
    return nullptr;
}

}  // namespace

void hideFromAccessibility(QWidget* widget)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(factory); });
    // Qt caches the interface it builds for a widget, so the mark has to be set before the first
    // query.
    widget->setProperty(kHiddenProperty, true);
}

bool isHiddenFromAccessibility(const QWidget* widget)
{
    return widget->property(kHiddenProperty).toBool();
}

}  // namespace quelto::ui
