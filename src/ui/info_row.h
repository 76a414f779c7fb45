#pragma once

#include <QWidget>

class QLineEdit;

namespace quelto::ui {

class InputBox;
class RowLabel;

// A labelled one-line text field of the inspectors: a label column of fixed width, the field in
// its input box taking the rest, and an optional trailing widget (such as a small link button)
// 8 pixels after it. The field is announced by the label. Edits are reported as they happen.
class InfoRow final : public QWidget {
    Q_OBJECT
public:
    InfoRow(const QString& label, int labelWidth, QWidget* trailing = nullptr,
            QWidget* parent = nullptr);

    QString text() const;
    // Shows a value set by the caller; does not emit textEdited.
    void setText(const QString& text);
    QLineEdit* lineEdit() const;
    InputBox* inputBox() const { return m_box; }

Q_SIGNALS:
    // Every change the user makes in the field.
    void textEdited(const QString& text);

private:
    RowLabel* m_label;
    InputBox* m_box;
};

}  // namespace quelto::ui
