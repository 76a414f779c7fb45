#pragma once

class QWidget;

namespace quelto::ui {

// Keeps a decorative widget (a symbol, a dot, a label that only repeats a field's name) away
// from assistive technology: it is reported as invisible and nameless.
void hideFromAccessibility(QWidget* widget);
bool isHiddenFromAccessibility(const QWidget* widget);

}  // namespace quelto::ui
