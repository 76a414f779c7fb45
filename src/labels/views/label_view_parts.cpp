#include "labels/views/label_view_parts.h"

#include <QLabel>
#include <QPlainTextEdit>

#include "ui/theme.h"

namespace quelto::labels {

QLabel* plainTextLabel(const QString& text, const QFont& font, const QColor& color,
                       QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QString textBoxStyle(const ui::theme::Scheme& colors, const QColor& stroke)
{
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                          "border-radius: 6px; padding: 8px 12px; }")
        .arg(colors.bgSurface2.name(), colors.textPrimary.name(), stroke.name());
}

QPlainTextEdit* notesEditor(const ui::theme::Scheme& colors, QWidget* parent)
{
    auto* notes = new QPlainTextEdit(parent);
    notes->setFont(ui::theme::font12());
    notes->setMinimumHeight(62);
    notes->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px "
                                        "solid %3; border-radius: 6px; padding: 8px; }")
                             .arg(colors.bgSurface2.name(), colors.textPrimary.name(),
                                  colors.borderDefault.name()));
    return notes;
}

}  // namespace quelto::labels
