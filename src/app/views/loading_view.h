#pragma once

#include <QWidget>

namespace quelto::ui {
class BusySpinner;
}

namespace quelto::app {

// "Opening Library…" under a spinning indicator, at least 500 × 360. Emits appeared() once,
// after it has been shown and painted, so that slow work started then does not keep the
// window blank.
class LoadingView : public QWidget {
    Q_OBJECT
public:
    explicit LoadingView(QWidget* parent = nullptr);

Q_SIGNALS:
    void appeared();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void announceAppearance();

    ui::BusySpinner* m_spinner = nullptr;
    bool m_announced = false;
};

}  // namespace quelto::app
