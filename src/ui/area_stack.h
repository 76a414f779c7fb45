#pragma once

#include <QStackedWidget>

namespace quelto::ui {

// Pages stacked in an area whose size the window gives it (a tab, a pane's body). The area's
// height never follows its width, so it says so: otherwise every layout pass of the window
// asks each page, shown or not, how tall its wrapped texts are at a width, through every
// level of nested boxes — on each search keystroke, that alone took longer than a frame.
class AreaStack final : public QStackedWidget {
public:
    using QStackedWidget::QStackedWidget;
    bool hasHeightForWidth() const override { return false; }
};

}  // namespace quelto::ui
