#pragma once

#include <mutex>

#include <QAccessible>

class QWidget;

namespace quelto::ui {

// Keeps a decorative widget (a symbol, a dot, a label that only repeats a field's name) away
// from assistive technology: it is reported as invisible and nameless.
void hideFromAccessibility(QWidget* widget);
bool isHiddenFromAccessibility(const QWidget* widget);

// Makes assistive technology see every widget of type Widget through a new Accessible(widget).
// Installs the factory once per process however often it is called.
template <class Widget, class Accessible>
void installAccessibleFactory()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            auto* widget = qobject_cast<Widget*>(object);
            return widget != nullptr ? new Accessible(widget) : nullptr;
        });
    });
}

}  // namespace quelto::ui
