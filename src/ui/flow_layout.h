#pragma once

#include <limits>
#include <optional>

#include <QLayout>
#include <QList>
#include <QSize>

namespace quelto::ui {

// Places its items left to right in their order and starts a new row whenever the next item
// would not fit the width it is given. Rows start at the left edge; an item's top lies on its
// row's top. `spacing` is both the gap between items of a row and between rows. Nothing is
// cached: every measuring and placing asks the items again. Hidden widgets take no place.
class FlowLayout final : public QLayout {
    Q_OBJECT
public:
    struct Row {
        QList<QSize> sizes;  // the size each item is given, in item order
        int width = 0;       // sizes plus spacing between neighbours
        int height = 0;      // the tallest size
    };

    explicit FlowLayout(int spacing = 6, QWidget* parent = nullptr);
    ~FlowLayout() override;

    // The rows for a width limit; no limit puts every item in one row. An item wider than the
    // limit is asked again at the limit and gets a row of its own.
    QList<Row> computeRows(std::optional<int> widthLimit) const;
    // The size the layout wants under an optional proposed width: the widest row (never more
    // than the proposal) by the rows' heights plus spacing. Margins excluded.
    QSize sizeThatFits(std::optional<int> proposedWidth) const;

    int spacing() const override;
    void setSpacing(int spacing) override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> visibleItems() const;
    QSize marginsSize() const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
};

}  // namespace quelto::ui
