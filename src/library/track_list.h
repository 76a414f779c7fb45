#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "storage/row_splice.h"
#include "storage/track_record.h"

namespace quelto::library {

// What a listener of a list makes of a whole new list (keys, indexes, ordered options), worked
// out before the list is published. The listener knows the type behind it.
using PreparedData = std::shared_ptr<void>;
// Runs off the GUI thread over the new list, at the same time as the other listeners' jobs;
// must touch nothing that lives on the GUI thread or that another job touches (it works with
// copies and its own collators).
using PrepareJob = std::function<PreparedData(const std::vector<storage::Track>&)>;
// The jobs of a list's listeners for one load, taken on the GUI thread as the load starts.
using PrepareJobs = std::vector<std::pair<int, PrepareJob>>;

// A whole new list made ready off the GUI thread: the tracks without repeated ids, their row
// index, their content hashes, and each listener's prepared data by its token.
struct PreparedTracks {
    std::vector<storage::Track> tracks;
    QHash<QString, int> rows;
    std::vector<quint64> hashes;  // Track::contentHash() of each row
    std::vector<std::pair<int, PreparedData>> derived;
};

// What a list held at one moment, for reading it again off the GUI thread: each row's id and
// content hash, and the number of the list's changes until then.
struct TrackListSnapshot {
    QStringList ids;
    std::vector<quint64> hashes;
    quint64 changes = 0;
};

// The steps from a snapshot's list to the list as read again (TrackListReread::steps), for
// TrackList::applySteps. Tracks that stayed as they were are not in them.
struct TrackListSteps {
    quint64 fromChanges = 0;
    std::vector<int> removedRows;            // rows of the old list that go, ascending
    std::vector<storage::Track> replaced;    // changed tracks that keep their place
    // Rows that come, by their place in the new list, ascending: a track read again (new or
    // changed), or the old row of a track that is unchanged but moved.
    struct Coming {
        int place = 0;
        int oldRow = -1;
        std::optional<storage::Track> track;
        quint64 hash = 0;
    };
    std::vector<Coming> inserted;
    std::size_t insertedDone = 0;  // the first of `inserted` that TrackList::applyStepsInPart took
};

// Many rows removed and inserted at once, wherever they lie: the list announces them as one
// reset, during which its listeners can ask for this (TrackList::announcedSplice) and patch what
// they keep per row in one pass (storage::spliceRows) instead of making it again.
using TrackListSplice = storage::RowSplice;
using storage::spliceRows;

// Of the places of a new list (`oldRowAt`: the row its track had in the old list of `oldRows`
// rows, -1 for a track that was not there), those whose rows stay where they are: the longest
// run of old rows the new list keeps in their order. Every other old row goes, and every other
// place takes a row that comes. Marks them in `placeStays` (per place) and `rowStays` (per old
// row).
void keptInOrder(const std::vector<int>& oldRowAt, std::size_t oldRows, std::vector<char>& placeStays,
                 std::vector<char>& rowStays);

// The rows of a list read again (on the reader's threads), compared with a snapshot of the
// list as they come: an unchanged row costs its comparison and is not kept, so a reload that
// finds few changes never holds a second copy of the library.
class TrackListReread {
public:
    // Keeps at most `mostChanged` rows that came or changed; past that steps() gives none.
    TrackListReread(TrackListSnapshot snapshot, std::size_t mostChanged);
    // The number of rows read, before the first take().
    void count(std::size_t rows);
    // The row at `place` of the new list; calls for different places may come at the same time.
    void take(std::size_t place, storage::Track&& track);
    // The steps, when they are few enough to announce as row changes (at most `mostChanged`
    // rows, at most TrackList::kMaxAnnouncedRuns runs of removed and of inserted rows).
    std::optional<TrackListSteps> steps();

private:
    TrackListSnapshot m_from;
    std::size_t m_mostChanged;
    std::unordered_map<quint64, int> m_rowOfHash;
    QHash<QString, int> m_rowOfId;
    std::vector<int> m_oldRowAt;   // per new place: the old row of its id, -1 for a new id
    std::vector<char> m_unchanged; // per new place: its track is that old row's, as it was
    std::mutex m_mutex;            // guards the rest
    std::vector<std::pair<int, storage::Track>> m_read;  // places whose track was kept
    std::vector<std::pair<int, quint64>> m_readHashes;
    bool m_tooMany = false;
};

// One published list of tracks (the library list, Recently Deleted), as an item model on the
// GUI thread. Rows are tracks, at most one per id; a lookup by id is a hash probe.
//
// Changes are announced exactly: a whole new list resets the model; one replaced track emits
// dataChanged for its row alone, an added or removed track the matching row insertion or
// removal. So a view over 50,000 tracks follows one analysis result without a rebuild.
//
// A batch (a multi-row edit, a run of analysis results) is announced as one change: replaced
// tracks as one dataChanged over the rows they span, whose listeners ask forEachChangedRow()
// for the rows really replaced, so scattered rows cost no more than the rows themselves.
class TrackList : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        TrackIdRole = Qt::UserRole + 1,  // the id text
        StatusRole,                      // the analysis status text
    };

    explicit TrackList(QObject* parent = nullptr);

    // --- reading ---
    int size() const { return static_cast<int>(m_tracks.size()); }
    bool isEmpty() const { return m_tracks.empty(); }
    const std::vector<storage::Track>& tracks() const { return m_tracks; }
    // How many rows the list holds before an append moves its rows to larger storage: a whole
    // list comes with room for the tracks appended after it (analysis results, an import).
    std::size_t rowCapacity() const { return std::min(m_tracks.capacity(), m_hashes.capacity()); }
    const storage::Track& at(int row) const { return m_tracks[static_cast<size_t>(row)]; }
    // -1 when no track has that id.
    int rowOf(const QString& trackId) const { return m_rows.value(trackId, -1); }
    bool contains(const QString& trackId) const { return m_rows.contains(trackId); }
    // The track with that id, or null. The pointer is valid until the list next changes.
    const storage::Track* find(const QString& trackId) const;
    // Changes with each reset, insertion, removal or move, before any listener hears of it: a
    // listener that read the list at this number needs not read it again.
    quint64 structureVersion() const { return m_structureVersion; }
    // The version of the stored row behind the track with that id: it changes whenever the
    // row enters the list, whenever its update time or artwork path changes, and for every
    // row when the whole list is replaced. Numbers are unique across the process's lists, so a
    // view keys what it derives from the stored row (the artwork thumbnail) by it, whichever
    // path wrote the row. Any number for an id the list does not hold.
    quint64 rowVersion(const QString& trackId) const
    {
        return m_rowVersions.value(trackId, m_listVersion);
    }

    // --- changing; each emits its own model signals ---

    // Takes the whole list. Tracks after the first with the same id are dropped.
    void replaceAll(std::vector<storage::Track> tracks);
    // Takes a whole list made ready by prepare(): on the GUI thread only the swap and the
    // reset remain; listeners take their data with preparedFor() while the reset is announced.
    void replaceAllPrepared(PreparedTracks prepared);

    // --- work on whole lists ahead of their publication ---

    // A listener that rebuilds what it keeps on each reset registers a preparer: asked on the
    // GUI thread when a load starts, it returns the job that makes the listener's data from
    // the new list on the loader's thread. The token names the listener's data.
    // Registering is listening: it works on a list the listener only reads.
    int addPreparer(std::function<PrepareJob()> preparer) const;
    void removePreparer(int token) const;
    // The current listeners' jobs; on the GUI thread, as a load starts.
    PrepareJobs prepareJobs() const;
    // On any thread: drops repeated ids (the first stays), indexes the rows and runs the jobs
    // (side by side on the machine's cores).
    static PreparedTracks prepare(std::vector<storage::Track> tracks, const PrepareJobs& jobs);
    // While replaceAllPrepared() announces its reset: the data of the listener with that
    // token (the listener may take it), else null (a reset of another kind, or no job ran).
    PreparedData preparedFor(int token) const;
    // --- reading again what the list holds ---

    // Counts every change of the rows.
    quint64 changeCount() const { return m_changes; }

    // The list as it is, for a TrackListReread.
    TrackListSnapshot snapshot();
    // Takes the steps read from a snapshot of this list; false (and nothing changes) when the
    // list changed since that snapshot. Removed rows are announced as removeMany announces
    // them, replaced ones as replaceMany does, inserted ones run by run from the top. Removed
    // rows in more than kMaxAnnouncedRuns runs, or inserted rows in more than
    // kMostInsertedRunsOneByOne runs, are moved in place and announced together as one reset
    // that carries the splice (announcedSplice), however many and wherever they are.
    bool applySteps(TrackListSteps steps);
    // As applySteps, but rows inserted in few runs (not a splice) go in at most `mostRows` at a
    // time: applies the removals, the replacements and the next `mostRows` inserted rows, and
    // leaves `steps` ready for the next call (fromChanges the list's count now, insertedDone
    // past the rows taken), so that thousands of rows can come over several event-loop turns.
    // Done when insertedDone reaches inserted.size(). False (and nothing changes) when the
    // list changed since the steps were read or last applied.
    bool applyStepsInPart(TrackListSteps& steps, std::size_t mostRows);
    // While applySteps() or a removal announces its reset: the rows it removed and inserted,
    // else null (a reset of another kind).
    const TrackListSplice* announcedSplice() const { return m_announcedSplice; }

    // Replaces the track with track.id; false (and nothing changes) when there is none.
    bool replace(const storage::Track& track);
    void append(const storage::Track& track);
    void prepend(const storage::Track& track);
    // Tracks the list does not hold yet, as one row insertion at the end or at the top (in the
    // given order).
    void appendMany(const std::vector<storage::Track>& tracks);
    void prependMany(const std::vector<storage::Track>& tracks);
    // Removes the track with that id; false when there is none.
    bool remove(const QString& trackId);

    // Many tracks at once, for actions on a large selection. Ids the list does not hold are
    // skipped. Replaced tracks are announced as one change over the rows they span. Removed
    // tracks: one contiguous run as its removal, tracks in two runs or more as one reset that
    // carries the splice (announcedSplice), so that listeners patch what they keep in one pass
    // instead of one per run. The number replaced or removed.
    int replaceMany(std::vector<storage::Track> tracks);
    // Changes the listed tracks with these ids where they lie, as replaceMany would replace
    // them with changed copies (announced the same way) without copying them. `patch` must
    // leave each track's id as it is. The number changed.
    int patchMany(const QStringList& trackIds, const std::function<void(storage::Track&)>& patch);
    int removeMany(const QStringList& trackIds);
    // Above this many runs of inserted rows (or of removed ones) a reread gives no steps, and
    // applied steps are announced as a splice.
    static constexpr int kMaxAnnouncedRuns = 16;
    // Above this many runs of inserted rows applied steps are announced as a splice. Run by run,
    // each run moved every row below it and every listener went over its rows again, about
    // 12 ms a run at 50,000 tracks: a cancel's 500 settled rows in 16 runs held the window
    // 160-200 ms, where the splice is one pass.
    static constexpr int kMostInsertedRunsOneByOne = 4;

    // For listeners of dataChanged(first, last): calls `visit(row)` for each row of first...last
    // that was replaced. While replaceMany announces scattered rows these are only its rows,
    // otherwise every row of the range.
    template <class Visit>
    void forEachChangedRow(int first, int last, Visit&& visit) const
    {
        if (m_announcedRows) {
            for (int row : *m_announcedRows) {
                if (row >= first && row <= last) {
                    visit(row);
                }
            }
            return;
        }
        for (int row = std::max(first, 0); row <= last && row < size(); ++row) {
            visit(row);
        }
    }

    // --- QAbstractItemModel ---
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void reindexFrom(int row);
    // After the tracks from row `from` on moved by `by` rows: their index entries follow (ids
    // inserted meanwhile are indexed by the caller).
    void shiftIndex(int from, int by);
    // Removes these rows (ascending, no repeats): one run as its removal, more as a splice.
    void removeRows(const std::vector<int>& rows);
    // Inserts the tracks of `coming` (each with its track, moved from) at `row`, as one
    // insertion.
    void insertRows(int row, std::span<TrackListSteps::Coming> coming);
    // Removes and inserts the rows of `steps` (each coming with its track, moved from) in
    // place, as one reset that carries the splice.
    void spliceInPlace(TrackListSteps& steps);
    // Announces the replaced rows (any order, repeats allowed) as one dataChanged; their count.
    int announceReplaced(std::vector<int> rows);
    // The row with that id was written or entered the list: a new version.
    void renewRow(const QString& trackId);
    // renewRow() when `fresh` differs from `stored` where a write shows.
    void renewIfRewritten(const storage::Track& stored, const storage::Track& fresh);

    std::vector<storage::Track> m_tracks;
    QHash<QString, int> m_rows;  // id -> row
    // Each row's Track::contentHash(), 0 where the row changed since it was last known.
    std::vector<quint64> m_hashes;
    quint64 m_changes = 0;  // every change of the rows counts one
    quint64 m_structureVersion = 0;
    quint64 m_listVersion;                  // the version of every row not in m_rowVersions
    QHash<QString, quint64> m_rowVersions;  // rows renewed since the whole list was replaced
    mutable std::vector<std::pair<int, std::function<PrepareJob()>>> m_preparers;
    mutable int m_nextPreparerToken = 1;
    const std::vector<std::pair<int, PreparedData>>* m_announcedPrepared = nullptr;
    const std::vector<int>* m_announcedRows = nullptr;  // sorted; set while replaceMany announces
    const TrackListSplice* m_announcedSplice = nullptr;  // set while applySteps announces a splice
};

}  // namespace quelto::library
