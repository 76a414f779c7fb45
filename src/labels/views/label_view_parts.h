#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QWidget;

namespace quelto::ui::theme {
struct Scheme;
}

// Small pieces the label inspector and the New Label sheet share.
namespace quelto::labels {

// A label showing `text` as written (names and notes are never markup), in `font` and `color`.
QLabel* plainTextLabel(const QString& text, const QFont& font, const QColor& color,
                       QWidget* parent);

// The text box look of the sheet's and the inspector's fields, as a style sheet for a
// QLineEdit: font-12 text in textPrimary, padded 8 above and below and 12 at the sides, on a
// rounded (6) bgSurface2 box inside a 1-pixel outline in `stroke`.
QString textBoxStyle(const ui::theme::Scheme& colors, const QColor& stroke);

// The notes editor: font 12, 8 pixels of inset, a rounded surface with a 1-pixel border.
QPlainTextEdit* notesEditor(const ui::theme::Scheme& colors, QWidget* parent);

}  // namespace quelto::labels
