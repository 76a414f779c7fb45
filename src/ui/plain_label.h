#pragma once

#include <QString>

class QColor;
class QFont;
class QLabel;
class QWidget;

namespace quelto::ui {

// A label of `text` in `font` that shows it as written: a name, a path or a tool's failure text
// is never read as markup (Qt's automatic format takes "<b>Drop</b>" for rich text and swallows
// what follows "a <i").
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);
// The like in `color` (the palette's window text).
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);

}  // namespace quelto::ui
