#pragma once

#include <QStackedWidget>

namespace quelto::ui {

// Pages stacked in an area whose size the window gives it (a tab, a pane's body). The area's
// height never follows its width, so it says so: otherwise every layout pass of the window
// asks each page, shown or not, how tall its wrapped texts are at a width, through every
// level of nested boxes — on each search keystroke, that alone took longer than a frame.
//
// Its least size is that of the page it shows: a hidden page (the Library's first-run page)
// does not keep the shown one (the table with its count line) taller than it needs, nor the
// window from fitting a small screen.
class AreaStack final : public QStackedWidget {
public:
    explicit AreaStack(QWidget* parent = nullptr) : QStackedWidget(parent)
    {
        connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
    }

    bool hasHeightForWidth() const override { return false; }

    QSize minimumSizeHint() const override
    {
        const QWidget* page = currentWidget();
        if (!page) {
            return QStackedWidget::minimumSizeHint();
        }
        QSize least = page->minimumSizeHint().expandedTo(page->minimumSize());
        if (page->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) least.setWidth(0);
        if (page->sizePolicy().verticalPolicy() == QSizePolicy::Ignored) least.setHeight(0);
        const QMargins margins = contentsMargins();
        return least.expandedTo(QSize(0, 0)).grownBy(margins);
    }
};

}  // namespace quelto::ui
