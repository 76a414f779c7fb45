#pragma once

#include <QAbstractButton>

namespace quelto::ui {

// "Clear All" at the end of a row of active-filter pills: plain text in font11 and textTertiary,
// no bezel, the pointing-hand cursor; as tall as a pill row (24).
class ClearAllButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ClearAllButton(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quelto::ui
