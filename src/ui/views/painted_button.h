#pragma once

#include <QAbstractButton>

namespace quelto::ui {

// A button that paints itself, with the pointing-hand cursor and a focus ring only when focus
// came from the keyboard (a click or the window opening shows none).
class PaintedButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PaintedButton(QWidget* parent = nullptr);

protected:
    bool showsFocusRing() const { return m_keyboardFocus && hasFocus(); }
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_keyboardFocus = false;
};

}  // namespace quelto::ui
