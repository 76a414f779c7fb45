#pragma once

#include <QWidget>

class QTimer;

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
    void hideEvent(QHideEvent* event) override;

private:
    void announceAppearance();

    QTimer* m_spin = nullptr;
    int m_step = 0;
    bool m_announced = false;
};

}  // namespace quelto::app
