/*
 * Puts a painted label, an input box that takes the spare width and an optional trailing widget in
 * one row, and passes the line edit's text and user edits through.
 */
#include "ui/info_row.h"

#include <QHBoxLayout>
#include <QLineEdit>

#include "ui/input_box.h"

namespace quelto::ui {

InfoRow::InfoRow(const QString& label, int labelWidth, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_label(new RowLabel(label, labelWidth)), m_box(new InputBox)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_label);
    layout->addWidget(m_box, 1);
    if (trailing != nullptr) {
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    lineEdit()->setAccessibleName(label);
    // QLineEdit emits textEdited for the user's changes but not for setText, which keeps setText
    // silent.
    connect(lineEdit(), &QLineEdit::textEdited, this, &InfoRow::textEdited);
}

QString InfoRow::text() const
{
    return lineEdit()->text();
}

void InfoRow::setText(const QString& text)
{
    // Setting an equal text again would move the cursor to the end while the user types.
    if (text != lineEdit()->text()) {
        lineEdit()->setText(text);
    }
}

QLineEdit* InfoRow::lineEdit() const
{
    return m_box->lineEdit();
}

}  // namespace quelto::ui
