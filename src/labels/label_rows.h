#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QAbstractTableModel>
#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVarLengthArray>

#include "labels/label_filters.h"
#include "labels/label_record.h"
#include "platform/values.h"
#include "storage/row_splice.h"
#include "storage/track_record.h"

namespace quelto::labels {

class LabelsViewModel;

// One row of the Labels table: a live label with the figures of the library tracks whose label
// text names it (trimmed, without regard to case). Identified by the label's id.
struct LabelRow {
    Label label;
    int trackCount = 0;
    int analysedCount = 0;  // completed tracks with an integrated loudness
    std::optional<double> lufsMin;
    std::optional<double> lufsMax;
    std::optional<double> avgLufs;
    std::optional<double> avgCrest;
    std::optional<double> avgRms;
    std::optional<double> bpmMin;
    std::optional<double> bpmMax;
    std::optional<double> avgBpm;
    QStringList aggregatedArtists;  // sorted without regard to case

    // Precomputed for search and sort: the name folded for search (foldCase), and
    // collation keys of the three text columns.
    QString searchName;
    std::optional<QCollatorSortKey> nameKey;
    std::optional<QCollatorSortKey> genresKey;
    std::optional<QCollatorSortKey> artistKey;

    const QString& id() const { return label.id.value; }

    static constexpr double kMissingLoudness = -1000.0;
    QString artistSortKey() const
    {
        return aggregatedArtists.isEmpty() ? QString() : foldCase(aggregatedArtists.first());
    }
    qint64 ratingSortKey() const { return label.rating; }
    double lufsMinSortKey() const { return lufsMin.value_or(kMissingLoudness); }
    double avgLufsSortKey() const { return avgLufs.value_or(kMissingLoudness); }
    double avgCrestSortKey() const { return avgCrest.value_or(kMissingLoudness); }
    double avgRmsSortKey() const { return avgRms.value_or(kMissingLoudness); }
    double bpmMinSortKey() const { return bpmMin.value_or(-std::numeric_limits<double>::infinity()); }
    double avgBpmSortKey() const { return avgBpm.value_or(-std::numeric_limits<double>::infinity()); }

    // "–", or the mean rounded half away from zero ("128").
    QString avgBpmText() const;
    // "–", one rounded bound when the bounds lie within 0.5 of each other, else "a to b".
    QString bpmRangeText() const;
    // "%.1f" of the mean loudness, "–" when missing; likewise RMS, and crest with two decimals.
    QString avgLufsText() const;
    // "–", one "%.1f" value when the bounds are equal, else "a to b".
    QString lufsRangeText() const;
    QString avgRmsText() const;
    QString avgCrestText() const;
};

// A whole BPM rounded half away from zero; "–" for a value that is not finite.
QString roundedBpmText(double bpm);

// The collation of the table's text sort keys: the locale's order without regard to case, runs
// of digits by their value. A process in the C locale orders as US English.
QCollator labelTextCollator();

// The figures of every label key, kept up to date one track at a time: it mirrors the rows of
// the track list (one entry per row, in the list's order), so a change names the rows it
// touches and only the keys of those rows are worked out again.
class LabelTrackIndex {
public:
    LabelTrackIndex();
    void reset(const std::vector<storage::Track>& tracks);
    // Works out ahead what the first readings after a reset need (the names' order, the
    // artist options), so an index built off the GUI thread arrives ready. The artist options
    // count as read then: who takes the index announces them.
    void prepareReadings() const;
    // Rows [first, last] of `tracks` were inserted there; adds the keys they touched.
    void insertRows(const std::vector<storage::Track>& tracks, int first, int last,
                    QSet<QString>& touchedKeys);
    // Row `row` of `tracks` replaced the row there. Its key is marked for settle() only when
    // what the track brings to the figures changed.
    void replaceRow(const std::vector<storage::Track>& tracks, int row);
    // Works out the figures of the keys marked since the last call; adds their keys.
    void settle(QSet<QString>& touchedKeys) { recomputeDirty(touchedKeys); }
    // Rows [first, last] are going; adds the keys they touched.
    void removeRows(int first, int last, QSet<QString>& touchedKeys);
    // The rows of `splice` went and came (`tracks` is the list after it); adds the keys they
    // touched.
    void spliceRows(const std::vector<storage::Track>& tracks, const storage::RowSplice& splice,
                    QSet<QString>& touchedKeys);
    // The number of rows mirrored.
    int size() const { return static_cast<int>(m_entries.size()); }

    // The row figures of the tracks under `key` (all absent when none).
    void fillFigures(const QString& key, LabelRow& row) const;

    // Every artist and remixer name of every track, sorted by code point.
    const QStringList& artistOptions() const;
    // Whether the set of names changed since artistOptions() was last read.
    bool artistOptionsDirty() const { return m_artistOptionsDirty; }

private:
    // What one track brings: its key and artist names as ids into the tables below.
    struct Entry {
        int key = -1;  // -1: no label
        std::optional<double> lufs, crest, rms, bpm;
        QVarLengthArray<int, 3> artists;  // artist and remixer names in list order

        // Whether both bring the same to every figure (NaN values count as changed).
        bool sameFiguresAs(const Entry& other) const;
    };
    struct Figures {
        int trackCount = 0;
        std::vector<double> lufs, crest, rms, bpm;
        std::vector<int> artists;  // distinct artist ids, ascending
    };
    // A plain hash of the UTF-16 text: much cheaper than qHash's seeded one on these tables,
    // which are looked up once per track and name on each reset.
    struct TextHash {
        size_t operator()(const QString& text) const noexcept;
    };
    using TextIds = std::unordered_map<QString, int, TextHash>;

    // The last text looked up, with what it gave.
    struct LabelMemo {
        QString text;
        int key = -1;
        bool valid = false;
    };
    struct NamesMemo {
        QString text;
        QVarLengthArray<int, 3> ids;
        bool valid = false;
    };

    Entry entryOf(const storage::Track& track);
    // The id of the key of a label text as stored; -1 for none.
    int keyIdOf(const std::optional<QString>& labelText);
    int lookUpKeyId(const QString& labelText);
    // Appends the ids of the names of a comma list.
    void appendArtistIds(const std::optional<QString>& list, NamesMemo& memo,
                         QVarLengthArray<int, 3>& ids);
    int artistIdOf(const QString& name);
    void countArtists(const Entry& entry, int delta);
    static void add(Figures& figures, const Entry& entry);
    static void clear(Figures& figures);
    // Works out the figures of the keys marked in m_dirtyKeys again, from the rows in order.
    void recomputeDirty(QSet<QString>& touchedKeys);
    void markDirty(int key);
    const QCollatorSortKey& artistSortKey(int artist) const;
    // The collation order of two names, ties by code point.
    bool artistBefore(int a, int b) const;
    // Gives the names added since the last call their place in the order of all names.
    void rankArtists() const;

    std::vector<Entry> m_entries;  // one per track row
    std::vector<int> m_rowKeys;    // the key id of each row, for scans
    // Keys: the label text trimmed and folded (labelKeyTrimmed), by id.
    std::vector<QString> m_keyTexts;
    std::vector<Figures> m_figures;
    TextIds m_keyIds;         // key -> id
    TextIds m_labelTextKeys;  // label text as stored -> key id
    LabelMemo m_lastLabel;
    NamesMemo m_lastArtists;
    NamesMemo m_lastRemixers;
    std::vector<int> m_dirtyKeys;
    std::vector<char> m_keyIsDirty;
    // Artist and remixer names, by id, with the number of times the rows name them.
    std::vector<QString> m_artistNames;
    std::vector<int> m_artistCounts;
    TextIds m_artistIds;
    mutable QStringList m_artistOptions;
    mutable bool m_artistOptionsDirty = true;
    QCollator m_artistCollator;
    mutable std::vector<std::optional<QCollatorSortKey>> m_artistSortKeys;
    mutable std::vector<int> m_artistRanks;      // by id: the place in m_artistOrder
    mutable std::vector<int> m_artistOrder;      // ids in collation order
    mutable std::vector<int> m_unrankedArtists;  // ids not in m_artistOrder yet
};

// Builds a track index of a whole track list, on any thread; the result is a LabelTrackIndex.
using TrackIndexJob = std::function<std::shared_ptr<void>(const std::vector<storage::Track>&)>;

// The sort of the table: one column and a direction.
enum class LabelColumn {
    Name, Genres, Artists, Tracks, Type, AvgBpm, BpmRange, AvgLufs, LufsRange, AvgRms,
    AvgCrest, Rating, ViewTracks,
};
inline constexpr int kLabelColumnCount = 13;
struct LabelSort {
    LabelColumn column = LabelColumn::Name;
    Qt::SortOrder order = Qt::AscendingOrder;
    bool operator==(const LabelSort&) const = default;
};
bool isSortable(LabelColumn column);

// What the list shows: the debounced search text, the filters and the sort.
struct LabelListQuery {
    QString search;
    LabelFilterState filters;
    LabelSort sort;
};

// The positions in `rows` of the rows to show, in display order: search, then the twelve
// filters (AND), then a stable sort. `submittedLabelIds` is read only for the submission filter.
std::vector<int> displayedRowPositions(const std::vector<LabelRow>& rows,
                                       const LabelListQuery& query,
                                       const QSet<QString>& submittedLabelIds);

// The Labels table's model: one row per live label with its figures, after search, filters and
// sort. Follows the track list's model signals one track at a time (a reset rebuilds all), the
// label store's labelsChanged, and the submissions' change hook.
class LabelRows final : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Sources {
        // Announces the changes of the track list below (reset, dataChanged, rows).
        const QAbstractItemModel* trackModel = nullptr;
        std::function<const std::vector<storage::Track>&()> tracks;
        // Optional: calls the visitor with each row of a dataChanged(first, last) that was
        // really replaced (a batch of scattered rows spans many it did not touch). Without
        // it, every row of the span is read again.
        std::function<void(int first, int last, const std::function<void(int)>& visit)>
            forEachChangedRow;
        // The label store; without it, labels come through setLabels().
        LabelsViewModel* store = nullptr;
        // The ids of the labels that live submissions went to; empty: none.
        std::function<QSet<QString>()> submittedLabelIds;
        // Optional, for a track list that has its listeners' data made ahead of a reset, off
        // the GUI thread: registers the maker of the job that builds the track index (a token
        // back), forgets it, and gives what the job made during the reset it was made for.
        std::function<int(std::function<TrackIndexJob()>)> addPreparer;
        std::function<void(int)> removePreparer;
        std::function<std::shared_ptr<void>(int)> preparedFor;
        // Optional: during a reset, the rows it removed and inserted when it carries them (then
        // the index follows them instead of being made again), else null.
        std::function<const storage::RowSplice*()> announcedSplice;
    };

    explicit LabelRows(Sources sources, QObject* parent = nullptr);
    ~LabelRows() override;

    // --- sources ---
    void setLabels(std::vector<Label> labels);
    // Behind another tab, a new set of labels or a whole new track list only marks the rows
    // stale (the track index still follows every change): publishing 2,000 labels into the
    // hidden tab's rows stalled the window just after its first rows at launch. Once the
    // changes pause for kAheadPauseMs, the rows are made ahead, at most kAheadRowsPerTurn and
    // kAheadBudgetNs a turn (a row is tens of microseconds: 200 of them held the window 24 ms
    // while analysis results came in), so that the tab's first showing finds them made; a
    // table that comes forward before then makes them at once.
    void setBehind(bool behind);
    static constexpr int kAheadPauseMs = 1'000;
    static constexpr int kAheadRowsPerTurn = 200;
    static constexpr qint64 kAheadBudgetNs = 3'000'000;
    bool isBehind() const { return m_behind; }
    // Whether rows wait to be made when the table comes forward.
    bool isStale() const { return m_pendingLabels.has_value() || m_figuresStale; }
    // Whether stale rows are being made ahead, behind another tab.
    bool isMakingRowsAhead() const { return m_ahead.has_value(); }
    // The submissions changed: the submitted set is read again when the filter needs it.
    void submissionsChanged();

    // --- query ---
    const LabelListQuery& query() const { return m_query; }
    void setSearch(const QString& text);
    void setFilters(const LabelFilterState& filters);
    void setSort(LabelSort sort);

    // --- reading ---
    const std::vector<Label>& labels() const { return m_labels; }
    // Every live label's row, in the store's order.
    const std::vector<LabelRow>& allRows() const { return m_rows; }
    int displayedCount() const { return static_cast<int>(m_displayed.size()); }
    const LabelRow& displayedRow(int row) const
    {
        return m_rows[static_cast<size_t>(m_displayed[static_cast<size_t>(row)])];
    }
    // The displayed label ids in display order.
    QStringList displayedIds() const;
    // The displayed row of a label id, -1 when hidden or unknown.
    int displayRowOf(const QString& labelId) const;
    const LabelRow* rowForId(const QString& labelId) const;
    // Genre tokens of every label, by code point; artists of every track, by code point.
    QStringList genreOptions() const;
    QStringList artistOptions() const { return m_index.artistOptions(); }

    // --- QAbstractItemModel ---
    enum Role { LabelIdRole = Qt::UserRole + 1, MissingRole, RatingRole };
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order) override;

Q_SIGNALS:
    // The displayed rows changed (membership, order or figures).
    void displayedRowsChanged();
    // The live labels changed (their number, ids or values).
    void labelsReplaced();
    void artistOptionsChanged();

private:
    void connectTracks();
    void tracksReset();
    void tracksChanged(int first, int last);
    void tracksInserted(int first, int last);
    void tracksAboutToBeRemoved(int first, int last);
    void afterTracksTouched(const QSet<QString>& keys);
    void applyLabels(std::vector<Label> labels);
    void rebuildRows();
    // The row of one label, with its figures and sort keys.
    LabelRow makeRow(const Label& label);
    // Behind another tab with stale rows: (again) the pause, then the rows made ahead.
    void scheduleAhead();
    // One turn's rows of the rows made ahead; once they are all made, they take the place of
    // the stale ones.
    void makeRowsAhead();
    // Every row's figures from the track index again.
    void refillFigures();
    void fillKeys(LabelRow& row);
    // Runs the pipeline; `changedRows` are positions in m_rows whose values changed.
    // `allChanged`: every row's values may have changed.
    void refreshDisplayed(const QSet<int>& changedRows = {}, bool forceReset = false,
                          bool allChanged = false);
    const QSet<QString>& submitted();
    // dataChanged for the displayed ones among these positions of m_rows.
    void announceChangedRows(const QSet<int>& positions);

    Sources m_sources;
    int m_preparerToken = 0;
    std::vector<Label> m_labels;
    std::vector<LabelRow> m_rows;
    QHash<QString, QList<int>> m_rowsByKey;  // labelKeyUntrimmed(name) -> positions
    std::vector<int> m_displayed;
    std::vector<int> m_displayRowOfPosition;  // -1 when hidden
    LabelTrackIndex m_index;
    LabelListQuery m_query;
    QCollator m_collator;
    QHash<QString, QCollatorSortKey> m_textKeys;
    QSet<QString> m_submitted;
    bool m_submittedStale = true;
    QSet<QString> m_pendingRemovedKeys;  // keys of rows about to be removed
    // Behind another tab: the labels not applied yet, whether the figures wait for a new
    // track list, and whether new artist options wait to be announced.
    bool m_behind = false;
    std::optional<std::vector<Label>> m_pendingLabels;
    bool m_figuresStale = false;
    bool m_artistOptionsOwed = false;
    // The rows being made ahead behind another tab (of the pending labels, else the shown
    // ones): the rows made so far and their positions by key, and the keys whose figures
    // changed meanwhile.
    struct AheadRows {
        std::vector<LabelRow> rows;
        QHash<QString, QList<int>> rowsByKey;
        QSet<QString> touched;
    };
    std::optional<AheadRows> m_ahead;
    QTimer m_aheadTimer;
};

}  // namespace quelto::labels
