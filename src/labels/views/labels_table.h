#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <array>

#include "labels/label_columns.h"
#include "ui/selection_anchor.h"

namespace quelto::labels {

class LabelRows;

// The Labels table: thirteen columns over the displayed label rows, the selection as a set of
// label ids painted by the delegate (the view's own selection is off), a header whose menu hides
// and shows columns, and the "View Tracks" button painted in the last column, which stays last
// at 90 to 110 pixels. A row is kRowHeight high unless its Artists cell (up to four lines) or
// Genres cell (up to two) needs more at the column's width; heights follow the rows, the
// columns' widths and their visibility.
class LabelsTable final : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 44;
    // Space above and below the lines of a row that outgrows kRowHeight.
    static constexpr int kWrappedRowPadding = 6;
    // While the Artists or Genres column is being resized only the rows in view are fitted at
    // each step; the others once the widths have held still this long.
    static constexpr int kRefitDelayMs = 100;
    // Rows fitted per event-loop turn when many rows change at once (a reset of thousands of
    // labels): the rows in view at once, the others a chunk per turn, each chunk stopping early
    // once it has measured for kFitSliceMs (long wrapped lists measure slowly).
    static constexpr int kFitChunkRows = 200;
    static constexpr int kFitSliceMs = 6;

    explicit LabelsTable(LabelRows& rows, QWidget* parent = nullptr);

    LabelRows& rows() const { return m_rows; }

    const QSet<QString>& selectedIds() const { return m_selected; }
    // A selection set from outside; emits nothing. The anchor of a shift-click follows it.
    void setSelectedIds(const QSet<QString>& ids);
    // The row a shift-click extends from; -1 for none.
    int anchorRow() const;
    bool isRowSelected(int row) const;

    LabelColumnLayout columnLayout() const;
    void applyColumnLayout(const LabelColumnLayout& layout);
    void setSortIndicator(LabelSort sort);

    // Where the "View Tracks" button of a row is drawn, in viewport coordinates.
    QRect viewTracksButtonRect(int row) const;

    // The height the displayed row needs for its wrapped cells at the current column widths.
    int fittedRowHeight(int row) const;

Q_SIGNALS:
    // The user changed the selection.
    void selectionEdited(const QSet<QString>& ids);
    // The row menu for these ids (the clicked row, or the selection holding it; may be empty).
    void rowMenuRequested(const QSet<QString>& ids, const QPoint& globalPos);
    void viewTracksClicked(const QString& labelId);
    void columnLayoutEdited(const QString& encoded);

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString idAt(int row) const;
    ui::SelectionAnchor::RowOf rowOfId() const;
    void editSelection(QSet<QString> ids);
    void selectRange(int from, int to, bool keepOthers);
    void onSectionResized(int logical, int oldSize, int newSize);
    void onSectionMoved();
    void onSortIndicatorChanged(int logical, Qt::SortOrder order);
    void showColumnMenu(const QPoint& pos);
    void saveLayout();
    // Returns the last row fitted: `last`, or an earlier one once `until` has passed.
    int fitRowHeights(int first, int last, QDeadlineTimer until = QDeadlineTimer(QDeadlineTimer::Forever));
    void fitAllRowHeights();
    // Fits the rows from the top of the viewport down to its bottom.
    void fitRowHeightsInView();
    // Fits every row, keeping the row at the top of the viewport where it is.
    void fitAllRowHeightsInPlace();
    // Fits rows first...last: the ones in view (or the first chunk) now, the rest a chunk per
    // event-loop turn, each keeping the row at the top of the viewport where it is.
    void fitRowHeightsInSteps(int first, int last);
    // Rows first..last join the rows still to fit.
    void notePendingFit(int first, int last);
    void fitNextRowChunk();

    // The width a wrapped column's text has in its cells; 0 while the column is hidden.
    int wrapWidth(LabelColumn column) const;

    // The fitted height of each label's row, with the texts it was worked out for, while the
    // wrapped columns keep their widths: the model resets on every search, filter and sort
    // change, and the rows are fitted again from here without laying out their texts.
    struct FittedHeight {
        QStringList artists;
        QString genres;
        int height = 0;
    };
    mutable QHash<QString, FittedHeight> m_fitted;
    mutable int m_fittedArtistsWidth = -1;
    mutable int m_fittedGenresWidth = -1;

    LabelRows& m_rows;
    QSet<QString> m_selected;
    ui::SelectionAnchor m_anchor;
    int m_pressRow = -1;
    bool m_narrowOnRelease = false;
    bool m_applying = false;
    bool m_applyingLayout = false;
    LabelSort m_sort;
    std::array<int, kLabelColumnCount> m_widths{};
    QTimer m_refitTimer;
    QTimer m_fitChunkTimer;
    int m_fitPendingFirst = 0;  // rows still to fit; none while first > last
    int m_fitPendingLast = -1;
};

}  // namespace quelto::labels
