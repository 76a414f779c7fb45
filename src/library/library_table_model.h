#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QItemSelection>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "library/displayed_edits.h"
#include "library/library_table_columns.h"
#include "library/library_table_state.h"

namespace quelto::library {

class TrackList;

// The status symbol of a title cell; the first that applies wins.
enum class RowStatusIcon { None, Playing, Paused, PermissionDenied, Unreachable, Failed };

// The rows of a track table: the first rowLimit() of the displayed tracks, in the columns of a
// column set (the Library's twenty unless another set is given).
// The displayed tracks are an id list handed in by the owner (filtered and sorted elsewhere),
// or, until one is given, every track of the list in its own order. Rows are found by id in
// the track list on each read, so a row never points at a track the list has let go.
//
// Changes of the track list are folded into one update per event-loop turn: a burst of
// single-track replacements gives one dataChanged per shown row that changed, inserts and
// removals one reset. Cell texts are made when a row is first read and kept until its track
// changes.
class LibraryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        TrackIdRole = Qt::UserRole + 1,
        MissingRole,        // bool: the value behind the cell is absent
        StatusIconRole,     // int RowStatusIcon (title column)
        IsCurrentRole,      // bool: the player's current track
        PermissionDeniedRole,
        PlayedRole,         // bool: played at least once
        OwnWorkRole,
        RatingRole,         // int 0...5
        ArtworkPathRole,    // QString, empty without artwork
        SentCountRole,      // int: live submissions of the track (Sent column)
        ArtworkVersionRole,  // quint64: the stored row's version (TrackList::rowVersion)
    };

    explicit LibraryTableModel(const TrackList& tracks, QObject* parent = nullptr);
    LibraryTableModel(const TrackList& tracks, const TableColumnSet& columns,
                      QObject* parent = nullptr);

    const TableColumnSet& columns() const { return m_columns; }
    // The kind of a model column.
    TableColumn columnKind(int column) const { return m_columns.at(column).column; }

    // --- what is shown ---
    // The displayed track ids in display order; ids the list does not hold are left out.
    // `allListed`: the caller vouches that every id is in the list or the deleted list (the
    // browser engine's ids, made from those lists as they are now), so they are taken without
    // a look-up each, which at 50,000 ids costs more than the rest of a change.
    // `change`: how the list came about (DisplayedChange); a sort, or changes in too many places
    // for rows to stay, is published as a reset of the rows without working out which could.
    void setDisplayedIds(const QStringList& ids, bool allListed = false,
                         DisplayedChange change = DisplayedChange::Any);
    // The owner of the ids handed in with `allListed` can say whether a track is among them
    // without a look at each (a filter's engine, from its rows): true or false, or none when it
    // can't say now. At 50,000 displayed ids that is what keeps a selection's check at the cost
    // of the selection.
    using DisplaysTrack = std::function<std::optional<bool>(const QString& trackId)>;
    void setDisplaysTrack(DisplaysTrack displays) { m_displaysTrack = std::move(displays); }
    // A few displayed ids came, went or moved and the rest stayed in order: the steps take the
    // last list handed in to `ids`. Only over a list handed in with `allListed` (the owner's list
    // as it was): false, and nothing changes, when the model shows no such list or the steps do
    // not fit it. Costs the ids behind each step a move, not a copy of the list.
    bool patchDisplayedIds(const DisplayedEdits& edits, const QStringList& ids);
    // A second list whose tracks may be displayed too (Recently Deleted); not owned, may be null.
    void setDeletedTracks(const TrackList* deleted);
    // Back to every track of the list, in its order.
    void showAllTracks();
    bool followsAllTracks() const { return !m_explicitIds.has_value(); }
    // All displayed ids (not only the rows) and their number.
    const QStringList& displayedIds() const { return m_displayed; }
    int displayedCount() const { return static_cast<int>(m_displayed.size()); }
    // The first position of the id in the displayed list, -1 when it is not displayed.
    int displayedPosition(const QString& trackId) const;

    int rowLimit() const { return m_rowLimit; }
    void setRowLimit(int limit);

    std::optional<QString> currentTrackId() const { return m_currentTrackId; }
    void setCurrentTrackId(const std::optional<QString>& trackId);
    bool isPlaying() const { return m_isPlaying; }
    void setPlaying(bool playing);

    // --- rows ---
    QString trackIdAt(int row) const { return m_rowIds.value(row); }
    // -1 when the id is not a row.
    int rowOf(const QString& trackId) const;
    // The track of a row, or null; valid until the list next changes.
    const storage::Track* trackAt(int row) const;
    // Those of `ids` that are displayed now, loaded as rows or not; none when every one is. A
    // selection is cut to this whenever the displayed list changes: a filter that hides a
    // selected track takes it out, so the row menus never act on tracks nobody sees, while the
    // row limit, which is no filter, takes nothing out.
    std::optional<QSet<QString>> displayedAmong(const QSet<QString>& ids) const;
    // The displayed tracks (live or deleted) that `ids` name, in display order, each once,
    // loaded as rows or not: what the row menus act on.
    std::vector<const storage::Track*> displayedTracks(const QStringList& ids) const;
    // The rows of these ids as whole-row ranges, neighbours merged into one range.
    QItemSelection selectionOf(const QSet<QString>& ids) const;
    // `marksPermissionDenied` off: a track the system keeps us from reading shows as the
    // unreachable or failed track it is.
    static RowStatusIcon statusIcon(const storage::Track& track, bool isCurrent, bool isPlaying,
                                    bool marksPermissionDenied = true);
    // The title cell's tooltip: the permission advice, the failure reason (or "Unreachable",
    // "Failed"), or empty.
    static QString titleTooltip(const storage::Track& track, bool marksPermissionDenied = true);
    // Applies the pending list changes now (tests; the view does it on the next turn).
    void flushPendingChanges();

    // --- QAbstractItemModel ---
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Rows are sorted by the owner of the displayed list: this only asks for it.
    void sort(int column, Qt::SortOrder order) override;

protected:
    // Whether rows of tracks the system denies us show that state (symbol, red title, advice).
    void setMarksPermissionDenied(bool marks) { m_marksPermissionDenied = marks; }
    // The Sent count of a track; only asked for tables with a Sent column.
    virtual int sentCount(const QString& trackId) const;
    // The Sent cell's tooltip.
    virtual QString sentSummary(const QString& trackId) const;
    // Drops what the rows keep of the Sent column and repaints it.
    void invalidateSentColumn();

Q_SIGNALS:
    // A header click asked for this order; the owner re-sorts and hands in new ids.
    void sortRequested(const QString& columnId, Qt::SortOrder order);
    // The displayed list, its length or the row limit changed (paging bar, count line).
    void displayedChanged();

private:
    struct RowTexts {
        std::array<QString, kTableColumnKinds> text;  // by model column
        quint32 missing = 0;  // bit per model column
        int sent = -1;        // -1: not asked yet
    };

    void rebuild();
    const QHash<QString, int>& displayedPositions() const;
    // The track of an id in the list, or else in the deleted list; null in neither.
    const storage::Track* findTrack(const QString& trackId) const;
    // m_displayed from the explicit ids (those listed) or the whole list; notes the lists'
    // structure numbers it was made at.
    void refreshDisplayed();
    quint64 deletedStructureVersion() const;
    void rebuildRows();
    // Brings the rows to the first rowLimit() displayed ids: as row removals and insertions
    // when the rows that stay keep their order (a track added, removed or moved by a change),
    // which keeps the current row, the scroll position and the row texts of the rows that
    // stay; else, or with `reset`, as a model reset. Without `tryMoves` any other rows reset.
    void publishRows(bool reset, bool tryMoves = true);
    bool moveRowsTo(const QStringList& next);
    // The rows follow the steps that changed the displayed list (cut at the row limit), then
    // are filled up to it: no look at the rows that stay, nor at their index. Steps that take
    // ids out or put ids in, none that does both.
    void followEdits(const DisplayedEdits& edits);
    void removeRowRange(qsizetype first, qsizetype last);
    void insertDisplayedRows(qsizetype first, qsizetype count);
    // The row index follows the rows lazily: a change notes from which row on it is stale, and
    // the next look-up brings it up to date once, however many runs of rows moved meanwhile.
    void indexRows() const;
    void forgetRowIndexFrom(qsizetype row) { m_indexedRows = std::min(m_indexedRows, row); }
    void scheduleFlush();
    void noteChangedRows(const QModelIndex& first, const QModelIndex& last);
    const RowTexts& textsOf(int row, const storage::Track& track) const;
    void emitRowChanged(int row);

    const TrackList& m_tracks;
    const TableColumnSet& m_columns;
    bool m_marksPermissionDenied = true;
    const TrackList* m_deletedTracks = nullptr;
    std::optional<QStringList> m_explicitIds;
    bool m_explicitIdsListed = false;  // see setDisplayedIds()
    DisplaysTrack m_displaysTrack;
    QStringList m_displayed;
    // Each displayed id's place, made when first asked for after the list changed.
    mutable std::optional<QHash<QString, int>> m_positions;
    QStringList m_rowIds;
    mutable QHash<QString, int> m_rowOfId;
    mutable qsizetype m_indexedRows = 0;  // rows before this one are indexed
    // Lookups that scanned the rows not indexed since the rows were last rebuilt.
    mutable int m_scannedLookups = 0;
    int m_rowLimit = kTablePageSize;
    std::optional<QString> m_currentTrackId;
    bool m_isPlaying = false;
    // Per row, made on first read; a pointer each, so that showing every row costs little.
    mutable std::vector<std::unique_ptr<RowTexts>> m_texts;

    bool m_flushScheduled = false;
    bool m_structureChanged = false;
    // A change the lists' structure numbers don't show (a deleted track's edit).
    bool m_rebuildAnyway = false;
    // The library list was replaced as a whole: the tracks behind the rows' ids may differ,
    // so the next publication resets the rows (and their texts).
    bool m_tracksReset = false;
    // The lists' structure numbers when the rows were last built: a structural change that
    // a rebuild has already taken in (the engine's, in the same turn) needs no second one.
    quint64 m_builtAtLive = ~quint64(0);
    quint64 m_builtAtDeleted = ~quint64(0);
    QSet<QString> m_changedIds;
    bool m_allRowsChanged = false;  // too many changed ids to note: every row repaints
    static constexpr qsizetype kFewChangedRows = 64;
};

}  // namespace quelto::library
