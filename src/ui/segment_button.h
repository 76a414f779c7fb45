#pragma once

#include <QAbstractButton>

namespace quelto::ui {

// One segment of a segmented control (use in a QButtonGroup): a checkable painted button. The
// chosen segment is filled with the accent and its title drawn in textOnAccent, the others sit
// on bgSurface2, so the choice reads at a glance.
class SegmentButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SegmentButton(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quelto::ui
