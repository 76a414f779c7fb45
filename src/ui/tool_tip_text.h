#pragma once

#include <QString>

class QHelpEvent;
class QWidget;

namespace quelto::ui {

// `text` (outside text: a name, a path, a failure reason, a summary of them) as a tooltip: shown
// as written, never read as markup, and wrapped at a readable width where one line would run
// across the screen. Its line breaks are kept. An empty text gives an empty tooltip (none shown).
QString plainToolTip(const QString& text);

// Answers a view's tooltip help event at its position with plainToolTip(`text`), or hides the
// tooltip when `text` is empty. What an item delegate's helpEvent returns.
bool showPlainToolTip(const QHelpEvent* event, QWidget* view, const QString& text);

}  // namespace quelto::ui
