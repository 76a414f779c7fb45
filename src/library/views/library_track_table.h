#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QMimeData>
#include <QPoint>
#include <QSet>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <vector>
#include <optional>

#include "library/library_table_columns.h"
#include "ui/selection_anchor.h"

namespace quelto::analysis {
class WaveformPeaksCache;
}

namespace quelto::library {

class ArtworkLoader;
class LibraryTableModel;

// The track table of the Library and My Tracks tabs over a LibraryTableModel (in the model's
// column set): fixed-height rows painted by one delegate, the selection kept as a set of track
// ids (painting never asks the view's selection model, so a large scattered selection costs one
// hash lookup per painted cell; on request the selection model mirrors the set in row ranges),
// a column layout stored as JSON by column id, and rows dragged out as their audio files.
//
// The table changes nothing itself: selection edits, header sort requests, layout changes and
// drags go out through signals and the drag function.
class LibraryTrackTable final : public QTableView {
    Q_OBJECT
public:
    // The files to offer for a drag of these track ids (in row order); empty offers nothing.
    using DragFiles = std::function<QStringList(const QStringList& trackIds)>;

    explicit LibraryTrackTable(LibraryTableModel& model, QWidget* parent = nullptr);
    ~LibraryTrackTable() override;

    LibraryTableModel& tableModel() const { return m_model; }

    // --- selection: track ids ---
    const QSet<QString>& selectedIds() const { return m_selected; }
    // Takes the owner's set (no selectionEdited()); the anchor of a shift-click follows it.
    void setSelectedIds(const QSet<QString>& ids);
    // The row a shift-click extends from; -1 for none.
    int anchorRow() const;
    bool isRowSelected(int row) const;
    // Whether the table has the column and shows it.
    bool isShown(TableColumn column) const;
    // Whether the view's selection model carries the id set too (merged row ranges, rebuilt
    // after each reset), for accessibility and for code that asks the view. Off by default: a
    // scattered selection over many rows makes every painted cell walk its ranges.
    void setMirrorsSelection(bool mirrors);
    bool mirrorsSelection() const { return m_mirrorsSelection; }

    // --- columns ---
    ColumnLayout columnLayout() const;
    void applyColumnLayout(const ColumnLayout& layout);
    // Shows the restored sort indicator without asking for a sort; the column id "" clears it.
    void setSortIndicator(const QString& columnId, Qt::SortOrder order);

    // --- cells ---
    // A finished decode repaints the rows of its track.
    void setArtworkLoader(ArtworkLoader* loader);
    ArtworkLoader* artworkLoader() const { return m_artwork; }
    // The process's peaks cache, which the library model clears for a track whose sound it
    // republishes. Not owned (it must outlive the table, or be unset first); null: the Waveform
    // cells show the placeholder.
    void setPeaksCache(analysis::WaveformPeaksCache* cache);
    // The peaks the table shows for a track, asked of the cache for the rows on screen when
    // scrolling comes to rest and when rows are republished, and again whenever the cache has
    // dropped the track's peaks since (until the answer comes, the earlier ones stay); null
    // while it has none (the cell shows the placeholder).
    const QByteArray* peaksOf(const QString& trackId) const;
    void requestVisibleCells();
    // Repaints the row of the track, if it is one.
    void updateRowOf(const QString& trackId);

    // --- drag ---
    void setDragFiles(DragFiles files) { m_dragFiles = std::move(files); }
    const DragFiles& dragFiles() const { return m_dragFiles; }
    // The ids a drag from `row` carries: the selection in row order when the row is selected,
    // else the row alone.
    QStringList dragIdsFrom(int row) const;
    // A drag of rows carries their files as URLs and, under this type, their ids (one a line),
    // so that a drop target of the app knows its own rows: a row dropped back on a list is no
    // import.
    static constexpr const char* kRowDragType = "application/x-quelto-track-ids";
    static bool isRowDrag(const QMimeData& data) { return data.hasFormat(QLatin1String(kRowDragType)); }

    // Centres the row of the track (animated); nothing when the id is not a row.
    void scrollToRowOf(const QString& trackId);

    // --- row actions ---
    // The ids a row menu or a double click on `row` acts on (display order); none for -1.
    QStringList actionIdsAt(int row) const;
    // A right click: the ids it acts on and where. Unset: no row menu.
    void setRowMenuHandler(std::function<void(const QStringList& ids, const QPoint& globalPos)> handler)
    {
        m_rowMenu = std::move(handler);
    }
    // A double click on a row: the ids it acts on, the clicked one first.
    void setPrimaryAction(std::function<void(const QStringList& ids)> action)
    {
        m_primary = std::move(action);
    }
    // Space, before the view's own handling; false passes the key on.
    void setSpaceHandler(std::function<bool()> handler) { m_space = std::move(handler); }

Q_SIGNALS:
    // The user changed the selection: the new id set.
    void selectionEdited(const QSet<QString>& ids);
    void sortRequested(const QString& columnId, Qt::SortOrder order);
    void columnLayoutEdited(const QString& json);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    ui::SelectionAnchor::RowOf rowOfId() const;
    void editSelection(QSet<QString> ids);
    void selectRange(int from, int to, bool keepOthers);
    void onSectionResized(int logical, int oldSize, int newSize);
    void onSortIndicatorChanged(int logical, Qt::SortOrder order);
    void saveLayout();
    void showColumnMenu(const QPoint& pos);
    void startRowDrag(int row);
    // Rows first..last came (inserted) or went: the rows kept by number follow them.
    void afterRowsMoved(int first, int last, bool inserted);
    void afterReset();
    void rowsRepublished(const QModelIndex& first, const QModelIndex& last);
    void mirrorSelection();

    LibraryTableModel& m_model;
    QSet<QString> m_selected;
    ui::SelectionAnchor m_anchor;
    ArtworkLoader* m_artwork = nullptr;
    // What a track's cell shows: the peaks read at the cache's generation `generation` (or
    // still those of an earlier one while `request` is unanswered). Kept for rows near the
    // screen only.
    struct HeldPeaks {
        quint64 generation = 0;
        quint64 request = 0;  // the latest read asked for; 0 when answered
        bool asked = false;
        std::optional<QByteArray> peaks;
    };
    void requestPeaks(const QString& trackId);
    // The cache dropped the track's peaks (every track's for an empty id).
    void peaksDropped(const QString& trackId);
    analysis::WaveformPeaksCache* m_peaksCache = nullptr;
    int m_peaksObserver = 0;
    QHash<QString, HeldPeaks> m_peaks;
    quint64 m_peaksRequests = 0;
    QTimer m_restTimer;  // fires when scrolling has come to rest
    DragFiles m_dragFiles;
    std::function<void(const QStringList&, const QPoint&)> m_rowMenu;
    std::function<void(const QStringList&)> m_primary;
    std::function<bool()> m_space;

    // A press on a selected row without modifiers narrows the selection on release, unless a
    // drag starts in between.
    QPoint m_pressPos;
    int m_pressRow = -1;
    bool m_narrowOnRelease = false;

    std::vector<int> m_widths;  // by model column; kept while a column is hidden
    bool m_mirrorsSelection = false;
    bool m_paintedRows = false;  // the first paint with rows has been logged
    bool m_applyingLayout = false;
    bool m_applyingIndicator = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

}  // namespace quelto::library
