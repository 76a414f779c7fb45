#pragma once

class QAbstractScrollArea;
class QWidget;

namespace quelto::ui {

// Keeps the mouse wheel for scrolling `area`. A picker (QComboBox), a number or date field
// (QAbstractSpinBox) or a slider inside it takes the wheel only while it has the keyboard focus;
// otherwise the wheel scrolls the area, so passing over a field on the way down a panel changes
// nothing the user did not choose. The wheel no longer gives those widgets the focus either
// (Qt::WheelFocus becomes Qt::StrongFocus). Covers every such widget the area holds now and any
// added to it later; the guard lives as long as the area.
void keepWheelForScrolling(QAbstractScrollArea* area);

// Whether `widget` is of a kind that keepWheelForScrolling keeps from the wheel while it has no
// focus: a picker, a number or date field, or a slider other than a scroll bar.
bool takesWheelOnlyWithFocus(const QWidget* widget);

}  // namespace quelto::ui
