#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include "library/displayed_edits.h"
#include "library/library_filter_options.h"
#include "library/library_filter_state.h"
#include "library/library_table_state.h"
#include "library/track_filter.h"
#include "library/track_list.h"
#include "library/track_sort.h"

namespace quelto {
class MountWatcher;
class Preferences;
}  // namespace quelto

namespace quelto::library {

class LibraryViewModel;

// The Library tab's list: which tracks it shows and in which order, from the library model's
// published lists, the filter state and the sort. Publishes the displayed tracks as ids in
// display order, the first `tableRowLimit()` of them for the table, the filter menus' options,
// and keeps the filters and the sort in the settings when the user asks.
//
// Fast at 50,000 tracks: the values the filters compare and the text sort keys are worked out
// once per track change, the scope's list is sorted once per sort or list change (stably, so
// filtering that order equals filtering first), and a keystroke costs one pass over it.
// Republished rows are re-keyed and merged back into the order, coalesced per event-loop
// turn; inserted, removed and reset rows are taken at once. For a whole new list loaded by the
// library model, the keys, the option lists and the order are made on the loader's thread
// (see TrackList::addPreparer), so the GUI thread only swaps them in.
//
// Lives on the GUI thread. The track lists must outlive the engine.
class LibraryBrowserEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int kRowPage = 500;

    // Over two track lists; tags, playlists and submissions come through the setters.
    LibraryBrowserEngine(const TrackList& tracks, const TrackList& trashedTracks,
                         QObject* parent = nullptr);
    // Over the library model: follows its lists, tags and playlists.
    explicit LibraryBrowserEngine(LibraryViewModel& model, QObject* parent = nullptr);
    ~LibraryBrowserEngine() override;

    // --- inputs ---

    // The locale of the text sort order (the system's by default).
    void setCollationLocale(const QLocale& locale);
    const TextCollation& collation() const { return *m_collation; }
    // The mount table the volume filter reads. Not owned; may be null (no volumes).
    void setMountWatcher(const MountWatcher* mounts);
    // The library's tags: their ids prune the tag filter; the map says which track has which.
    void setTags(const QSet<QString>& tagIds, const QHash<QString, QSet<QString>>& trackTagMap);
    // The library's playlists: a scope on a playlist that is gone falls back to all tracks.
    void setPlaylists(const QSet<QString>& playlistIds,
                      const QHash<QString, QStringList>& playlistTrackMap);
    // The ids of the tracks a live submission refers to (empty until submissions exist).
    void setSubmittedTrackIds(const QSet<QString>& trackIds);
    // The settings store: takes the stored sort (when kept), saves the filters on each change
    // of the filter-state signature and the sort on each sort change. Not owned.
    void setPreferences(Preferences* preferences);

    // --- the filter state ---

    const LibraryFilterState& filterState() const { return m_state; }
    // A new state. A scope change sets the position order (on for a playlist); a change of
    // the signature saves the filters and, like a new search query, returns the row limit to
    // its first page.
    void setFilterState(const LibraryFilterState& state);
    void clearAllFilters();
    // Restores the stored filters, the first time only. True when it ran.
    bool restoreFilterStateOnce();
    void handleShowMissingTracksNotice(const QVariantMap& userInfo);
    void handleShowAddedTracksNotice(const QVariantMap& userInfo);
    void handleApplyActionFilterNotice(const QVariantMap& userInfo);

    // --- the sort ---

    const TrackSortOrder& sortOrder() const { return m_sortOrder; }
    // The user's new sort: position order off, the first comparator kept when the user asks.
    void setSortOrder(const TrackSortOrder& order);
    // While displayedTracksChanged is sent for a whole new list: how it came about. Reorder for a
    // new sort of the same tracks, Scattered for tracks that came and went in too many places
    // for a table to keep rows (comparing 50,000 rows to find that out costs more than it saves).
    DisplayedChange displayedChange() const { return m_change; }
    // Whether `after` holds the rows of `before`, each once, in any order.
    static bool sameRowsReordered(const std::vector<int>& before, const std::vector<int>& after,
                                  int listSize);

    // --- outputs ---

    // Every displayed track, in display order.
    const QStringList& displayedTrackIds() const { return m_displayedIds; }
    // While displayedTracksChanged is sent for a change of a few tracks (an analysis result, a
    // removal, a track whose sort value changed) with the rest in the same order: the steps
    // from the last published list to the new one, so that a listener holding the last list
    // can patch its copy instead of taking 50,000 ids again. Null for a new list.
    const DisplayedEdits* displayedEdits() const { return m_patch ? &*m_patch : nullptr; }
    int displayedCount() const { return static_cast<int>(m_displayedIds.size()); }
    // Whether the track is among the displayed ones, from the rows they were made of: the cost
    // of one look-up, however many are displayed. None when the list has changed since they
    // were published (the next recompute decides).
    std::optional<bool> displays(const QString& trackId) const;
    // The displayed track at `row`, or null; valid until the lists next change.
    const storage::Track* displayedTrack(int row) const;

    int tableRowLimit() const { return m_tableRowLimit; }
    void setTableRowLimit(int limit);
    // The paging bar: one more page, or everything, tracks listed later included.
    void loadMoreRows() { setTableRowLimit(m_tableRowLimit + kRowPage); }
    void showAllRows() { setTableRowLimit(kAllRowsLimit); }
    // The first tableRowLimit() displayed ids.
    QStringList rowLimitedTrackIds() const;

    // The filter menus' values. Kept as counts that each changed live track patches;
    // filterOptionsChanged is sent only when a list changed: for replaced rows once per
    // event-loop turn, for added, removed or reset rows at once.
    const LibraryFilterOptions& filterOptions();

    // The one selected track (in Recently Deleted when that is shown, else among the live
    // tracks, filtered out or not); null for no, several or unknown ids.
    const storage::Track* inspectedTrack(const QSet<QString>& selection) const;

Q_SIGNALS:
    void displayedTracksChanged();
    void tableRowLimitChanged();
    void filterStateChanged();
    void sortOrderChanged();
    void filterOptionsChanged();

public:
    // What the engine keeps about a whole list, made from it on any thread with the engine's
    // sort order and collation locale as they were when asked (see TrackList::prepare).
    struct PreparedIndex {
        std::vector<TrackFilterKeys> keys;
        TrackKeyPool textPool;
        std::vector<FilterOptionCounts::Values> optionValues;  // the live list only
        FilterOptionCounts optionCounts;
        LibraryFilterOptions options;
        // The collation the text keys were made with; they are dropped when the engine's
        // differs.
        QLocale collationLocale;
        bool usesCollator = false;
        std::map<TrackSortKey, std::vector<TextSortKey>> textKeys;
        bool orderValid = false;
        TrackSortOrder orderFor;
        std::vector<int> order;
    };
    // A long list is worked on in chunks on the machine's cores (see planChunks; tests pass
    // `rowsPerChunk` to cut small chunks). The result does not depend on the chunks.
    static std::shared_ptr<PreparedIndex> prepareIndex(const std::vector<storage::Track>& tracks,
                                                       bool isLive, const TrackSortOrder& order,
                                                       const QLocale& collationLocale,
                                                       bool usesCollator,
                                                       std::size_t rowsPerChunk = 0);

private:
    struct ListIndex;

    void connectList(ListIndex& index);
    bool adoptPrepared(ListIndex& index);
    // Patches what the index keeps per row by the splice the list announces with its reset.
    void followSplice(ListIndex& index, const TrackListSplice& splice);
    // Makes the order `ordered` (sorted) with `rows` (any order) merged in.
    void mergeIntoOrder(ListIndex& index, std::vector<int> ordered, std::vector<int> rows);
    ListIndex& sourceIndex();
    const TrackList* sourceList() const;
    // Drops what the index kept of its list.
    static void forget(ListIndex& index);
    void ensureBuilt(ListIndex& index);
    void ensureOrder(ListIndex& index);
    const std::vector<TextSortKey>& textKeys(ListIndex& index, TrackSortKey key);
    bool orderLess(ListIndex& index, int a, int b);
    void onReset(ListIndex& index);
    void onInserted(ListIndex& index, int first, int last);
    void onRemoved(ListIndex& index, int first, int last);
    void rowsAddedOrRemoved(ListIndex& index);
    void onDataChanged(ListIndex& index, int first, int last);
    void flushChangedRows();
    // Works out again the keys, the filter menus' values and the text sort keys of these rows.
    void rekeyRows(ListIndex& index, const std::vector<int>& rows);
    void liveTracksChanged();
    void followOptions();
    bool updateOptions();
    void applyState(LibraryFilterState state, bool resetRowLimit);
    void recompute();
    // Publishes the new rows as a patch of the displayed ids when only a few came or went, or
    // says why the list must go as a whole.
    enum class Patch {
        Published,  // the patch was sent
        NewList,    // too many ids or steps, or edits not kept: a whole new list goes
        Scattered,  // steps in so many places that a table keeps no rows: a new list too
    };
    Patch patchDisplayed(ListIndex& index, std::vector<int>& rows);
    // Brings the last recompute's verdicts (m_scratch.passes) over to the list as it is now,
    // testing only the rows inserted or changed since; false when they no longer hold (another
    // list, state or context, a reset) and every row must be tested.
    bool carryPasses(ListIndex& index, const TrackFilter& filter);
    TrackFilterContext& context();

    std::unique_ptr<ListIndex> m_live;
    std::unique_ptr<ListIndex> m_trash;
    std::unique_ptr<TextCollation> m_collation;
    QPointer<const MountWatcher> m_mounts;
    Preferences* m_preferences = nullptr;
    TrackFilterContext m_context;

    LibraryFilterState m_state;
    TrackSortOrder m_sortOrder{TrackComparator{}};
    bool m_restored = false;
    bool m_reordering = false;
    DisplayedChange m_change = DisplayedChange::Any;
    // Per row of the displayed list, whether it is displayed; made at the first question after
    // the rows change. With the list's structure number when they were published.
    mutable std::vector<char> m_shownRows;
    quint64 m_displayedStructure = 0;

    std::vector<int> m_displayedRows;  // rows of the source list
    // Room kept between recomputes for the lists each one makes over the whole library: an
    // analysis result while 50,000 rows show would otherwise take fresh memory for them, and
    // its first touch cost the window more than the work itself.
    struct Scratch {
        std::vector<int> rows;      // the next displayed rows
        std::vector<char> passes;   // whether each row passes the filter
        std::vector<int> candidates;  // the rows the search does not rule out at a glance
        std::vector<int> carried;   // the displayed rows carried over the list's edits
        std::vector<int> newPlace;  // per source row, its place in the new and the old rows
        std::vector<int> oldPlace;
    };
    Scratch m_scratch;
    // What the verdicts in m_scratch.passes were given for. A single analysis result while a
    // search stands would otherwise read the text of all 50,000 tracks again.
    struct PassesFor {
        const TrackList* list = nullptr;
        quint64 shape = 0;
        LibraryFilterState state;
        quint64 context = 0;
    };
    std::optional<PassesFor> m_passesFor;
    quint64 m_contextVersion = 0;   // counts the changes of m_context's inputs
    std::vector<int> m_retestRows;  // source rows changed since the last recompute
    const TrackList* m_displayedList = nullptr;  // that list, and its shape then
    quint64 m_displayedShape = 0;
    QStringList m_displayedIds;
    std::optional<DisplayedEdits> m_patch;  // while displayedTracksChanged announces one
    // A change past these many ids (or past this share of the displayed ones, when more), or in
    // more steps, goes as a new list.
    static constexpr std::size_t kMostPatchedIds = 256;
    static constexpr std::size_t kPatchedShare = 8;
    static constexpr std::size_t kMostPatchSteps = 16;
    // More steps than this: the rows that stay are too few runs for a table to keep.
    static constexpr std::size_t kScatteredSteps = 64;
    // Changed rows are keyed again in chunks of this many on the machine's cores: a row's keys
    // cost enough that a batch edit of a few thousand rows is worth cutting up.
    static constexpr std::size_t kRekeyRowsPerChunk = 256;
    int m_tableRowLimit = kRowPage;

    LibraryFilterOptions m_options;
    bool m_optionsUnannounced = false;  // m_options changed since filterOptionsChanged
    QTimer m_changedRowsTimer;  // coalesces single-row changes per event-loop turn
    QTimer m_optionsTimer;      // follows the live tracks' changes once per event-loop turn
};

}  // namespace quelto::library
