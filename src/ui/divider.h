#pragma once

#include <QWidget>

namespace quelto::ui {

// A one-pixel rule across (or, vertical, beside) its neighbours in the theme's divider colour
// (borderDefault). QFrame::HLine would paint in the palette's foreground: white in a dark theme.
class Divider final : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quelto::ui
