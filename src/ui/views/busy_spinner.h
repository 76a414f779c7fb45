#pragma once

#include <QTimer>
#include <QWidget>

namespace quelto::ui {

// A small indeterminate progress spinner: spokes of fading opacity that turn while the
// spinner is visible, in the palette's window text colour.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(int size, QWidget* parent = nullptr);

    bool isSpinning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};

}  // namespace quelto::ui
