#include "library/library_browser_engine.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <iterator>
#include <numeric>
#include <limits>
#include <span>
#include <utility>

#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>

#include "library/library_filter_persistence.h"
#include "library/library_view_model.h"
#include "platform/mount_watcher.h"
#include "platform/parallel_chunks.h"
#include "storage/list_capacity.h"

namespace quelto::library {

using storage::Track;

namespace {

using ResolvedTextKeys = std::vector<const std::vector<TextSortKey>*>;

// The filter keys of rows [begin, end) into their places of `keys` (sized for every row), and
// for the live list what each gives the filter menus into `optionValues`, counted into
// `optionCounts` when given.
void buildRowKeys(const std::vector<Track>& tracks, std::size_t begin, std::size_t end, bool isLive,
                  TrackKeyPool& pool, std::vector<TrackFilterKeys>& keys,
                  std::vector<FilterOptionCounts::Values>& optionValues,
                  FilterOptionCounts* optionCounts)
{
    for (std::size_t row = begin; row < end; ++row) {
        keys[row] = TrackFilterKeys::of(tracks[row], &pool);
        if (isLive) {
            optionValues[row] = FilterOptionCounts::valuesOf(tracks[row], keys[row]);
            if (optionCounts) {
                optionCounts->add(optionValues[row]);
            }
        }
    }
}

// The text keys of rows [begin, end) into their places of `keys` (sized for every row).
void fillTextKeys(const std::vector<Track>& tracks, std::size_t begin, std::size_t end,
                  TrackSortKey key, const TextCollation& collation, std::vector<TextSortKey>& keys)
{
    for (std::size_t row = begin; row < end; ++row) {
        keys[row] = collation.sortKey(sortText(tracks[row], key));
    }
}

// Row a before row b under `order`, ties by row; `resolved` holds the text keys of order's
// text comparators (null for numeric ones).
bool rowLess(const std::vector<Track>& tracks, const TrackSortOrder& order,
             const ResolvedTextKeys& resolved, int a, int b)
{
    for (size_t i = 0; i < order.size(); ++i) {
        const TrackComparator& c = order[i];
        int result = 0;
        if (const std::vector<TextSortKey>* keys = resolved[i]) {
            result = (*keys)[static_cast<size_t>(a)].compare((*keys)[static_cast<size_t>(b)]);
        } else if (sortKeyKind(c.key) == SortKeyKind::Integer) {
            const qint64 x = sortInteger(tracks[static_cast<size_t>(a)], c.key);
            const qint64 y = sortInteger(tracks[static_cast<size_t>(b)], c.key);
            result = x < y ? -1 : (y < x ? 1 : 0);
        } else {
            const double x = sortReal(tracks[static_cast<size_t>(a)], c.key);
            const double y = sortReal(tracks[static_cast<size_t>(b)], c.key);
            result = x < y ? -1 : (y < x ? 1 : 0);
        }
        if (result != 0) {
            return c.direction == SortDirection::Forward ? result < 0 : result > 0;
        }
    }
    return a < b;
}

// The values rows sort by under `order`, read from the tracks once into flat arrays (the text
// comparators use their keys), so that the comparisons of a sort and of its merges do not
// wander through the tracks' records. Compares as rowLess does.
class RowSortValues {
public:
    RowSortValues(TrackSortOrder order, ResolvedTextKeys resolved, std::size_t rows)
        : m_order(std::move(order)), m_resolved(std::move(resolved)), m_reals(m_order.size()),
          m_integers(m_order.size())
    {
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            if (m_resolved[i]) {
                continue;
            }
            if (sortKeyKind(m_order[i].key) == SortKeyKind::Integer) {
                m_integers[i].resize(rows);
            } else {
                m_reals[i].resize(rows);
            }
        }
    }
    // Reads rows [begin, end); chunks that read other rows may run at the same time.
    void read(const std::vector<Track>& tracks, std::size_t begin, std::size_t end)
    {
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            const TrackSortKey key = m_order[i].key;
            for (std::size_t row = begin; row < end; ++row) {
                if (!m_integers[i].empty()) {
                    m_integers[i][row] = sortInteger(tracks[row], key);
                } else if (!m_reals[i].empty()) {
                    m_reals[i][row] = sortReal(tracks[row], key);
                }
            }
        }
    }
    bool less(int a, int b) const
    {
        const auto ia = static_cast<std::size_t>(a);
        const auto ib = static_cast<std::size_t>(b);
        const auto compare = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            int result = 0;
            if (const std::vector<TextSortKey>* keys = m_resolved[i]) {
                result = (*keys)[ia].compare((*keys)[ib]);
            } else if (!m_integers[i].empty()) {
                result = compare(m_integers[i][ia], m_integers[i][ib]);
            } else {
                result = compare(m_reals[i][ia], m_reals[i][ib]);
            }
            if (result != 0) {
                return m_order[i].direction == SortDirection::Forward ? result < 0 : result > 0;
            }
        }
        return a < b;
    }

private:
    TrackSortOrder m_order;
    ResolvedTextKeys m_resolved;
    std::vector<std::vector<double>> m_reals;
    std::vector<std::vector<qint64>> m_integers;
};

// Rows [begin, end) ordered by the values, whose rows in that range have been read.
std::vector<int> sortedRows(const RowSortValues& values, std::size_t begin, std::size_t end)
{
    std::vector<int> rows(end - begin);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = static_cast<int>(begin + i);
    }
    std::sort(rows.begin(), rows.end(), [&values](int a, int b) { return values.less(a, b); });
    return rows;
}

// Whether text keys made under one collation compare correctly with keys of `collation`.
bool sameCollation(const TextCollation& collation, bool usesCollator, const QLocale& locale)
{
    return collation.usesCollator() == usesCollator &&
           (!usesCollator || collation.locale() == locale);
}

// How many of the first `count` elements of merging `a` and `b` (std::merge's order: a strict
// order, no two elements equal) come from `a`.
template <class Less>
std::size_t mergeSplit(const std::vector<int>& a, const std::vector<int>& b, std::size_t count,
                       const Less& less)
{
    std::size_t low = count > b.size() ? count - b.size() : 0;
    std::size_t high = std::min(count, a.size());
    while (low < high) {
        const std::size_t i = low + (high - low) / 2;
        if (less(a[i], b[count - i - 1])) {
            low = i + 1;
        } else {
            high = i;
        }
    }
    return low;
}

// Sorted runs of rows (no row twice) as one sorted sequence, merged pairwise. Each pair's
// merge is cut into pieces that merge on their own, all of a round's pieces on the machine's
// cores: one merge of 50,000 rows on one thread held the window longest in a sort.
template <class Less>
std::vector<int> mergedRuns(std::vector<std::vector<int>> runs, const Less& less)
{
    const auto cores = static_cast<std::size_t>(std::max(1, QThread::idealThreadCount()));
    while (runs.size() > 1) {
        const std::size_t pairs = runs.size() / 2;
        std::vector<std::vector<int>> merged(pairs + runs.size() % 2);
        struct Piece {
            std::size_t pair;
            std::size_t aBegin, aEnd, bBegin, bEnd, out;
        };
        std::vector<Piece> pieces;
        for (std::size_t p = 0; p < pairs; ++p) {
            const std::vector<int>& a = runs[2 * p];
            const std::vector<int>& b = runs[2 * p + 1];
            const std::size_t total = a.size() + b.size();
            merged[p].resize(total);
            const std::size_t cuts =
                std::clamp<std::size_t>(total / kMinChunkRows, 1, std::max<std::size_t>(1, cores / pairs));
            std::size_t fromA = 0;
            std::size_t out = 0;
            for (std::size_t k = 1; k <= cuts; ++k) {
                const std::size_t end = total * k / cuts;
                const std::size_t endA = k == cuts ? a.size() : mergeSplit(a, b, end, less);
                pieces.push_back({p, fromA, endA, out - fromA, end - endA, out});
                fromA = endA;
                out = end;
            }
        }
        runChunks(static_cast<int>(pieces.size()), [&](int i) {
            const Piece& piece = pieces[static_cast<std::size_t>(i)];
            const std::vector<int>& a = runs[2 * piece.pair];
            const std::vector<int>& b = runs[2 * piece.pair + 1];
            std::merge(a.begin() + static_cast<std::ptrdiff_t>(piece.aBegin),
                       a.begin() + static_cast<std::ptrdiff_t>(piece.aEnd),
                       b.begin() + static_cast<std::ptrdiff_t>(piece.bBegin),
                       b.begin() + static_cast<std::ptrdiff_t>(piece.bEnd),
                       merged[piece.pair].begin() + static_cast<std::ptrdiff_t>(piece.out), less);
        });
        if (runs.size() % 2 != 0) {
            merged.back() = std::move(runs.back());
        }
        runs = std::move(merged);
    }
    return runs.empty() ? std::vector<int>{} : std::move(runs.front());
}

// Every row of `tracks` ordered by `order`: runs sorted on every core, then merged.
std::vector<int> orderedRows(const std::vector<Track>& tracks, const TrackSortOrder& order,
                             const ResolvedTextKeys& resolved)
{
    RowSortValues values(order, resolved, tracks.size());
    const ChunkPlan plan = planChunks(tracks.size());
    std::vector<std::vector<int>> runs(static_cast<std::size_t>(plan.count));
    runChunks(plan.count, [&](int c) {
        values.read(tracks, plan.begin(c), plan.end(c));
        runs[static_cast<std::size_t>(c)] = sortedRows(values, plan.begin(c), plan.end(c));
    });
    return mergedRuns(std::move(runs), [&values](int a, int b) { return values.less(a, b); });
}

// `rows` sorted by `less` and merged into `kept` (ordered by `less` too) in `out`; of equal rows,
// those of `kept` come first, as std::merge has them. A comparison reads collation keys and
// copying a row costs next to nothing: a few rows (an analysis result, an import's part) each
// find their place by binary search, not by a comparison with every row of the library.
template <class Less>
void mergeSortedRows(const std::vector<int>& kept, std::vector<int>& rows, std::vector<int>& out,
                     Less less)
{
    std::sort(rows.begin(), rows.end(), less);
    out.clear();
    out.reserve(kept.size() + rows.size());
    const std::size_t probes = rows.size() * (static_cast<std::size_t>(std::bit_width(kept.size())) + 1);
    if (probes >= kept.size()) {
        std::merge(kept.begin(), kept.end(), rows.begin(), rows.end(), std::back_inserter(out), less);
        return;
    }
    auto from = kept.begin();
    for (const int row : rows) {
        const auto at = std::upper_bound(from, kept.end(), row, less);
        out.insert(out.end(), from, at);
        out.push_back(row);
        from = at;
    }
    out.insert(out.end(), from, kept.end());
}

}  // namespace

std::shared_ptr<LibraryBrowserEngine::PreparedIndex> LibraryBrowserEngine::prepareIndex(
    const std::vector<Track>& tracks, bool isLive, const TrackSortOrder& order,
    const QLocale& collationLocale, bool usesCollator, std::size_t rowsPerChunk)
{
    auto prepared = std::make_shared<PreparedIndex>();
    PreparedIndex& p = *prepared;
    p.collationLocale = collationLocale;
    p.usesCollator = usesCollator;
    // Text keys and the order only when this thread's collation matches the engine's; else the
    // engine makes them itself.
    const bool ordered =
        sameCollation(TextCollation(collationLocale), usesCollator, collationLocale);
    ResolvedTextKeys resolved;
    if (ordered) {
        for (const TrackComparator& c : order) {
            std::vector<TextSortKey>* keys = nullptr;
            if (sortKeyKind(c.key) == SortKeyKind::Text) {
                keys = &p.textKeys[c.key];
                keys->resize(tracks.size());
            }
            resolved.push_back(keys);
        }
    }
    p.keys.resize(tracks.size());
    if (isLive) {
        p.optionValues.resize(tracks.size());
    }
    RowSortValues sortValues(ordered ? order : TrackSortOrder{}, resolved,
                             ordered ? tracks.size() : 0);

    // Each chunk fills in its rows of the keys, the option values and the text keys (with its
    // own text pool, and its own collator: one is not for two threads) and sorts its rows.
    const ChunkPlan plan = planChunks(tracks.size(), rowsPerChunk);
    auto pools = std::make_unique<std::vector<TrackKeyPool>>(std::max(plan.count, 1));
    std::vector<std::vector<int>> runs(static_cast<std::size_t>(plan.count));
    runChunks(plan.count, [&](int c) {
        const std::size_t begin = plan.begin(c);
        const std::size_t end = plan.end(c);
        buildRowKeys(tracks, begin, end, isLive, (*pools)[static_cast<std::size_t>(c)], p.keys,
                     p.optionValues, nullptr);
        if (!ordered) {
            return;
        }
        if (!p.textKeys.empty()) {
            const TextCollation collation(collationLocale);
            for (auto& [key, textKeys] : p.textKeys) {
                fillTextKeys(tracks, begin, end, key, collation, textKeys);
            }
        }
        sortValues.read(tracks, begin, end);
        runs[static_cast<std::size_t>(c)] = sortedRows(sortValues, begin, end);
    });

    // Then, at the same time: the chunks' pools merged into one, their runs merged into the
    // order, and each filter menu counted and listed.
    constexpr int kPools = 0;
    constexpr int kOrder = 1;
    constexpr int kFirstMenu = 2;
    const int steps = kFirstMenu + (isLive ? FilterOptionCounts::kMenuCount : 0);
    const auto finish = [&](int step) {
        if (step == kPools) {
            for (std::size_t c = 1; c < pools->size(); ++c) {
                pools->front().merge((*pools)[c]);
            }
        } else if (step == kOrder) {
            if (ordered) {
                p.order = mergedRuns(std::move(runs),
                                     [&sortValues](int a, int b) { return sortValues.less(a, b); });
            }
        } else {
            p.optionCounts.addToMenu(step - kFirstMenu, p.optionValues);
            p.optionCounts.updateMenu(step - kFirstMenu, p.options);
        }
    };
    if (plan.count > 1) {
        runChunks(steps, finish);
    } else {
        for (int step = 0; step < steps; ++step) {
            finish(step);
        }
    }
    p.textPool = std::move(pools->front());
    if (ordered) {
        p.orderFor = order;
        p.orderValid = true;
    }
    // Room for appended tracks, made here off the GUI thread.
    const std::size_t room = storage::withRoomForAppends(tracks.size());
    p.keys.reserve(room);
    if (isLive) {
        p.optionValues.reserve(room);
    }
    for (auto& [key, textKeys] : p.textKeys) {
        textKeys.reserve(room);
    }
    p.order.reserve(room);
    // The chunks' own pools (what the keys share is held by the keys) are freed off this thread.
    if (pools->size() > 1) {
        QThreadPool::globalInstance()->start([doomed = pools.release()] { delete doomed; });
    }
    return prepared;
}

// What the engine keeps about one track list, row by row in the list's order.
struct LibraryBrowserEngine::ListIndex {
    QPointer<const TrackList> list;
    bool isLive = false;
    bool built = false;
    std::vector<TrackFilterKeys> keys;
    std::map<TrackSortKey, std::vector<TextSortKey>> textKeys;  // built per column when sorted
    // Rows ordered by the sort, ties by row: equal to a stable sort of the list.
    bool orderValid = false;
    TrackSortOrder orderFor;
    std::vector<int> order;
    // The text keys of orderFor's comparators (null for numeric ones), resolved once.
    std::vector<const std::vector<TextSortKey>*> resolved;
    QSet<QString> changedIds;  // rows changed since the last flush, by id
    int preparerToken = 0;     // names the engine's prepared data at the list's resets
    // Counts resets, insertions and removals: after each, a row number may name another track.
    quint64 shape = 0;
    // The insertions and removals since the displayed rows were taken from this list, in order,
    // each with the shape it left: they carry the displayed rows over to the new row numbers.
    // Dropped at a reset, and past kMostEdits (a list not displayed for a while).
    struct RowEdit {
        int first = 0;
        int count = 0;  // rows inserted at `first`, or removed from it when negative
        quint64 shape = 0;
    };
    std::vector<RowEdit> edits;
    static constexpr std::size_t kMostEdits = 64;
    void noteEdit(int first, int count)
    {
        if (edits.size() < kMostEdits) {
            edits.push_back({first, count, shape});
        }
    }
    // The edits that followed the list's shape `from`, in order; none when some of them were not
    // kept (a reset, or more than kMostEdits).
    std::optional<std::span<const RowEdit>> editsSince(quint64 from) const
    {
        const auto first = std::find_if(edits.begin(), edits.end(),
                                        [from](const RowEdit& edit) { return edit.shape > from; });
        if (static_cast<quint64>(edits.end() - first) != shape - from) {
            return std::nullopt;
        }
        return std::span<const RowEdit>(first, edits.end());
    }
    TrackKeyPool textPool;     // texts and keys shared between many tracks
    // The live list only: what each row gives the filter menus, and their counts.
    std::vector<FilterOptionCounts::Values> optionValues;
    FilterOptionCounts optionCounts;

    int size() const { return list ? list->size() : 0; }
};

LibraryBrowserEngine::LibraryBrowserEngine(const TrackList& tracks,
                                           const TrackList& trashedTracks, QObject* parent)
    : QObject(parent),
      m_live(std::make_unique<ListIndex>()),
      m_trash(std::make_unique<ListIndex>()),
      m_collation(std::make_unique<TextCollation>())
{
    m_live->list = &tracks;
    m_live->isLive = true;
    m_trash->list = &trashedTracks;
    m_changedRowsTimer.setSingleShot(true);
    m_changedRowsTimer.setInterval(0);
    connect(&m_changedRowsTimer, &QTimer::timeout, this, &LibraryBrowserEngine::flushChangedRows);
    m_optionsTimer.setSingleShot(true);
    m_optionsTimer.setInterval(0);
    connect(&m_optionsTimer, &QTimer::timeout, this, &LibraryBrowserEngine::followOptions);
    connectList(*m_live);
    connectList(*m_trash);
    for (ListIndex* index : {m_live.get(), m_trash.get()}) {
        const bool isLive = index->isLive;
        index->preparerToken = index->list->addPreparer([this, isLive]() -> PrepareJob {
            // Copies of what the job needs: it runs on the loader's thread.
            return [isLive, order = m_sortOrder, locale = m_collation->locale(),
                    usesCollator = m_collation->usesCollator()](const std::vector<Track>& loaded) {
                return PreparedData(prepareIndex(loaded, isLive, order, locale, usesCollator));
            };
        });
    }
    recompute();
}

LibraryBrowserEngine::LibraryBrowserEngine(LibraryViewModel& model, QObject* parent)
    : LibraryBrowserEngine(model.tracks(), model.trashedTracks(), parent)
{
    const auto readTags = [this, &model] {
        QSet<QString> ids;
        for (const storage::Tag& tag : model.allTags()) {
            ids.insert(tag.id.value);
        }
        setTags(ids, model.trackTagMap());
    };
    const auto readPlaylists = [this, &model] {
        QSet<QString> ids;
        for (const storage::Playlist& playlist : model.allPlaylists()) {
            ids.insert(playlist.id.value);
        }
        setPlaylists(ids, model.playlistTrackMap());
    };
    connect(&model, &LibraryViewModel::tagsChanged, this, readTags);
    connect(&model, &LibraryViewModel::playlistsChanged, this, readPlaylists);
    m_context.trackTagMap = model.trackTagMap();
    m_context.playlistTrackMap = model.playlistTrackMap();
    ++m_contextVersion;
    recompute();
}

LibraryBrowserEngine::~LibraryBrowserEngine()
{
    for (ListIndex* index : {m_live.get(), m_trash.get()}) {
        if (index->list) {
            index->list->removePreparer(index->preparerToken);
        }
    }
}

void LibraryBrowserEngine::connectList(ListIndex& index)
{
    const TrackList* list = index.list;
    ListIndex* i = &index;
    connect(list, &QAbstractItemModel::modelReset, this, [this, i] { onReset(*i); });
    connect(list, &QAbstractItemModel::layoutChanged, this, [this, i] { onReset(*i); });
    connect(list, &QAbstractItemModel::rowsMoved, this, [this, i] { onReset(*i); });
    connect(list, &QAbstractItemModel::rowsInserted, this,
            [this, i](const QModelIndex&, int first, int last) { onInserted(*i, first, last); });
    connect(list, &QAbstractItemModel::rowsRemoved, this,
            [this, i](const QModelIndex&, int first, int last) { onRemoved(*i, first, last); });
    connect(list, &QAbstractItemModel::dataChanged, this,
            [this, i](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                onDataChanged(*i, topLeft.row(), bottomRight.row());
            });
    connect(list, &QObject::destroyed, this, [this, i] {
        ++i->shape;
        i->edits.clear();
        forget(*i);
        if (i->isLive) {
            liveTracksChanged();
        }
        recompute();
    });
}

// --- inputs ---

void LibraryBrowserEngine::setCollationLocale(const QLocale& locale)
{
    m_collation = std::make_unique<TextCollation>(locale);
    ++m_contextVersion;
    for (ListIndex* index : {m_live.get(), m_trash.get()}) {
        index->textKeys.clear();
        index->orderValid = false;
    }
    recompute();
}

void LibraryBrowserEngine::setMountWatcher(const MountWatcher* mounts)
{
    m_mounts = mounts;
    ++m_contextVersion;
    if (m_state.unreachableVolumeFilter) {
        recompute();
    }
}

void LibraryBrowserEngine::setTags(const QSet<QString>& tagIds,
                                   const QHash<QString, QSet<QString>>& trackTagMap)
{
    m_context.trackTagMap = trackTagMap;
    ++m_contextVersion;
    LibraryFilterState state = m_state;
    if (pruneTagFilter(state, tagIds)) {
        applyState(std::move(state), false);
    } else if (!m_state.activeTagFilter.isEmpty()) {
        recompute();
    }
}

void LibraryBrowserEngine::setPlaylists(const QSet<QString>& playlistIds,
                                        const QHash<QString, QStringList>& playlistTrackMap)
{
    m_context.playlistTrackMap = playlistTrackMap;
    ++m_contextVersion;
    LibraryFilterState state = m_state;
    if (handlePlaylistsChange(state, playlistIds)) {
        applyState(std::move(state), false);
    } else if (m_state.selectedPlaylist.isUserPlaylist()) {
        recompute();
    }
}

void LibraryBrowserEngine::setSubmittedTrackIds(const QSet<QString>& trackIds)
{
    m_context.submittedTrackIds = trackIds;
    ++m_contextVersion;
    if (m_state.selectedActionFilter == ActionFilter::OwnWorkNotSubmitted) {
        recompute();
    }
}

void LibraryBrowserEngine::setPreferences(Preferences* preferences)
{
    m_preferences = preferences;
    if (m_preferences) {
        m_sortOrder = initialSortOrder(*m_preferences);
        Q_EMIT sortOrderChanged();
        recompute();
    }
}

// --- the filter state ---

void LibraryBrowserEngine::setFilterState(const LibraryFilterState& state)
{
    applyState(state, false);
}

void LibraryBrowserEngine::clearAllFilters()
{
    LibraryFilterState state = m_state;
    library::clearAllFilters(state);
    applyState(std::move(state), true);
}

bool LibraryBrowserEngine::restoreFilterStateOnce()
{
    if (m_restored) {
        return false;
    }
    m_restored = true;
    if (m_preferences) {
        LibraryFilterState state = m_state;
        restoreFilterState(*m_preferences, state);
        applyState(std::move(state), false);
    }
    return true;
}

void LibraryBrowserEngine::handleShowMissingTracksNotice(const QVariantMap& userInfo)
{
    LibraryFilterState state = m_state;
    if (applyShowMissingTracksNotice(state, userInfo)) {
        applyState(std::move(state), true);
    }
}

void LibraryBrowserEngine::handleShowAddedTracksNotice(const QVariantMap& userInfo)
{
    LibraryFilterState state = m_state;
    if (applyShowAddedTracksNotice(state, userInfo)) {
        applyState(std::move(state), true);
    }
}

void LibraryBrowserEngine::handleApplyActionFilterNotice(const QVariantMap& userInfo)
{
    LibraryFilterState state = m_state;
    if (applyActionFilterNotice(state, userInfo)) {
        applyState(std::move(state), false);
    }
}

void LibraryBrowserEngine::applyState(LibraryFilterState state, bool resetRowLimit)
{
    if (state.selectedPlaylist != m_state.selectedPlaylist) {
        state.sortByPosition = state.selectedPlaylist.isUserPlaylist();
    }
    const int oldLimit = m_tableRowLimit;
    if (!(state == m_state)) {
        const bool signatureChanged = filterStateSignature(state) != filterStateSignature(m_state);
        const bool queryChanged = state.debouncedSearchQuery != m_state.debouncedSearchQuery;
        // A keystroke changes only the typed text; the list follows the debounced query, so
        // the rows stay as they are until it comes.
        LibraryFilterState typedOnly = state;
        typedOnly.searchQuery = m_state.searchQuery;
        const bool listChanges = !(typedOnly == m_state);
        m_state = std::move(state);
        if (signatureChanged && m_preferences) {
            saveFilterState(*m_preferences, m_state);
        }
        resetRowLimit = resetRowLimit || signatureChanged || queryChanged;
        Q_EMIT filterStateChanged();
        if (listChanges) {
            recompute();
        }
    }
    if (resetRowLimit) {
        m_tableRowLimit = kRowPage;
    }
    if (m_tableRowLimit != oldLimit) {
        Q_EMIT tableRowLimitChanged();
    }
}

// --- the sort ---

void LibraryBrowserEngine::setSortOrder(const TrackSortOrder& order)
{
    if (m_state.sortByPosition) {
        m_state.sortByPosition = false;
        Q_EMIT filterStateChanged();
    }
    if (m_preferences) {
        saveSortOrder(*m_preferences, order);
    }
    if (order != m_sortOrder) {
        m_sortOrder = order;
        Q_EMIT sortOrderChanged();
    }
    m_reordering = true;
    recompute();
    m_reordering = false;
}

bool LibraryBrowserEngine::sameRowsReordered(const std::vector<int>& before,
                                             const std::vector<int>& after, int listSize)
{
    if (before.size() != after.size()) {
        return false;
    }
    std::vector<char> seen(static_cast<size_t>(std::max(listSize, 0)), 0);
    const auto mark = [&seen](int row, char from, char to) {
        if (row < 0 || static_cast<size_t>(row) >= seen.size() || seen[size_t(row)] != from) {
            return false;
        }
        seen[size_t(row)] = to;
        return true;
    };
    return std::all_of(before.cbegin(), before.cend(), [&](int row) { return mark(row, 0, 1); }) &&
           std::all_of(after.cbegin(), after.cend(), [&](int row) { return mark(row, 1, 2); });
}

// --- outputs ---

const Track* LibraryBrowserEngine::displayedTrack(int row) const
{
    const TrackList* list = sourceList();
    if (!list || row < 0 || row >= static_cast<int>(m_displayedRows.size())) {
        return nullptr;
    }
    const int listRow = m_displayedRows[static_cast<size_t>(row)];
    return listRow < list->size() ? &list->at(listRow) : nullptr;
}

void LibraryBrowserEngine::setTableRowLimit(int limit)
{
    limit = std::max(limit, 0);
    if (limit != m_tableRowLimit) {
        m_tableRowLimit = limit;
        Q_EMIT tableRowLimitChanged();
    }
}

QStringList LibraryBrowserEngine::rowLimitedTrackIds() const
{
    return m_displayedIds.size() > m_tableRowLimit ? m_displayedIds.first(m_tableRowLimit)
                                                   : m_displayedIds;
}

const LibraryFilterOptions& LibraryBrowserEngine::filterOptions()
{
    if (updateOptions()) {
        m_optionsTimer.start();  // the other listeners hear of it after this turn
    }
    return m_options;
}

const Track* LibraryBrowserEngine::inspectedTrack(const QSet<QString>& selection) const
{
    if (selection.size() != 1) {
        return nullptr;
    }
    const TrackList* list = m_state.selectedPlaylist.isRecentlyDeleted() ? m_trash->list.data()
                                                                         : m_live->list.data();
    return list ? list->find(*selection.begin()) : nullptr;
}

// --- the index ---

const TrackList* LibraryBrowserEngine::sourceList() const
{
    return m_state.selectedPlaylist.isRecentlyDeleted() ? m_trash->list.data()
                                                        : m_live->list.data();
}

LibraryBrowserEngine::ListIndex& LibraryBrowserEngine::sourceIndex()
{
    return m_state.selectedPlaylist.isRecentlyDeleted() ? *m_trash : *m_live;
}

void LibraryBrowserEngine::forget(ListIndex& index)
{
    index.built = false;
    index.keys.clear();
    index.textKeys.clear();
    index.orderValid = false;
    index.order.clear();
    index.changedIds.clear();
    index.textPool.clear();
    index.optionValues.clear();
    index.optionCounts.clear();
}

void LibraryBrowserEngine::ensureBuilt(ListIndex& index)
{
    if (index.built) {
        return;
    }
    forget(index);
    if (index.list) {
        const std::vector<Track>& tracks = index.list->tracks();
        index.keys.reserve(storage::withRoomForAppends(tracks.size()));
        index.keys.resize(tracks.size());
        if (index.isLive) {
            index.optionValues.reserve(storage::withRoomForAppends(tracks.size()));
            index.optionValues.resize(tracks.size());
        }
        buildRowKeys(tracks, 0, tracks.size(), index.isLive, index.textPool, index.keys,
                     index.optionValues, &index.optionCounts);
    }
    index.built = true;
}

const std::vector<TextSortKey>& LibraryBrowserEngine::textKeys(ListIndex& index, TrackSortKey key)
{
    auto found = index.textKeys.find(key);
    if (found == index.textKeys.end()) {
        std::vector<TextSortKey> keys;
        if (index.list) {
            // A first sort by a text column makes a key per track: on every core, each chunk
            // with its own collation (one collator is not for two threads).
            const std::vector<Track>& tracks = index.list->tracks();
            keys.resize(tracks.size());
            const ChunkPlan plan = planChunks(tracks.size());
            const QLocale locale = m_collation->locale();
            if (plan.count > 1 &&
                sameCollation(TextCollation(locale), m_collation->usesCollator(), locale)) {
                runChunks(plan.count, [&](int c) {
                    const TextCollation collation(locale);
                    fillTextKeys(tracks, plan.begin(c), plan.end(c), key, collation, keys);
                });
            } else {
                fillTextKeys(tracks, 0, tracks.size(), key, *m_collation, keys);
            }
        }
        found = index.textKeys.emplace(key, std::move(keys)).first;
    }
    return found->second;
}

bool LibraryBrowserEngine::orderLess(ListIndex& index, int a, int b)
{
    return rowLess(index.list->tracks(), index.orderFor, index.resolved, a, b);
}

void LibraryBrowserEngine::ensureOrder(ListIndex& index)
{
    if (index.orderValid && index.orderFor == m_sortOrder) {
        return;
    }
    index.orderFor = m_sortOrder;
    index.resolved.clear();
    for (const TrackComparator& c : index.orderFor) {
        index.resolved.push_back(sortKeyKind(c.key) == SortKeyKind::Text ? &textKeys(index, c.key)
                                                                         : nullptr);
    }
    index.order.clear();
    if (index.list) {
        index.order = orderedRows(index.list->tracks(), index.orderFor, index.resolved);
    }
    index.orderValid = true;
}

void LibraryBrowserEngine::onReset(ListIndex& index)
{
    const TrackListSplice* splice = index.list ? index.list->announcedSplice() : nullptr;
    if (splice && splice->insertedRows.empty()) {
        // Rows that only went are noted as their runs' removals, from the bottom up (each in the
        // rows the removals below it left): the displayed rows and the filter's results carry
        // over them, and the table takes a patch instead of the whole list again.
        const std::vector<int>& gone = splice->removedRows;
        for (auto last = gone.rbegin(); last != gone.rend();) {
            auto first = last;
            while (std::next(first) != gone.rend() && *std::next(first) == *first - 1) {
                ++first;
            }
            ++index.shape;
            index.noteEdit(*first, -static_cast<int>(std::distance(last, first) + 1));
            last = std::next(first);
        }
    } else {
        ++index.shape;
        index.edits.clear();
    }
    if (splice) {
        // Rows changed before keep their ids: they are still rekeyed when flushed.
        followSplice(index, *splice);
    } else {
        index.changedIds.clear();
        if (!adoptPrepared(index)) {
            forget(index);
        }
    }
    if (index.isLive) {
        liveTracksChanged();
    }
    if (&index == &sourceIndex()) {
        recompute();
    }
}

bool LibraryBrowserEngine::adoptPrepared(ListIndex& index)
{
    const std::shared_ptr<PreparedIndex> prepared =
        index.list ? std::static_pointer_cast<PreparedIndex>(
                         index.list->preparedFor(index.preparerToken))
                   : nullptr;
    if (!prepared) {
        return false;
    }
    // Swapped, not moved: the old list's keys go with the prepared data, which the track list
    // frees off the GUI thread.
    PreparedIndex& p = *prepared;
    std::swap(index.keys, p.keys);
    std::swap(index.textPool, p.textPool);
    std::swap(index.optionValues, p.optionValues);
    std::swap(index.optionCounts, p.optionCounts);
    index.built = true;
    // Text keys and the order stand only if made with the engine's collation, the order only
    // for the engine's sort order; else they are made again when needed (a rare race with a
    // change of either while the list loaded).
    const bool keysValid = sameCollation(*m_collation, p.usesCollator, p.collationLocale);
    std::swap(index.textKeys, p.textKeys);
    std::swap(index.order, p.order);
    index.orderValid = false;
    if (!keysValid) {
        index.textKeys.clear();
        index.order.clear();
    } else if (p.orderValid && p.orderFor == m_sortOrder) {
        index.orderFor = p.orderFor;
        index.resolved.clear();
        for (const TrackComparator& c : index.orderFor) {
            index.resolved.push_back(sortKeyKind(c.key) == SortKeyKind::Text
                                         ? &index.textKeys.at(c.key)
                                         : nullptr);
        }
        index.orderValid = true;
    } else {
        index.order.clear();
    }
    if (index.isLive && !(m_options == p.options)) {
        std::swap(m_options, p.options);
        m_optionsUnannounced = true;
    }
    return true;
}

void LibraryBrowserEngine::followSplice(ListIndex& index, const TrackListSplice& splice)
{
    if (!index.built) {
        return;  // made from the whole list when first needed
    }
    const TrackList& list = *index.list;
    if (index.isLive) {
        for (int row : splice.removedRows) {
            index.optionCounts.remove(index.optionValues[static_cast<size_t>(row)]);
        }
    }
    spliceRows(index.keys, splice,
               [&](int row) { return TrackFilterKeys::of(list.at(row), &index.textPool); });
    if (index.isLive) {
        spliceRows(index.optionValues, splice, [&](int row) {
            FilterOptionCounts::Values values =
                FilterOptionCounts::valuesOf(list.at(row), index.keys[static_cast<size_t>(row)]);
            index.optionCounts.add(values);
            return values;
        });
    }
    for (auto& [key, keys] : index.textKeys) {
        spliceRows(keys, splice, [&, sortKey = key](int row) {
            return m_collation->sortKey(sortText(list.at(row), sortKey));
        });
    }
    if (!index.orderValid) {
        return;
    }
    // The rows that stay keep their order under their new numbers; the inserted ones are
    // merged in.
    std::vector<int> stayed;
    stayed.reserve(index.order.size());
    for (int row : index.order) {
        if (const int now = splice.newRowOfOld[static_cast<size_t>(row)]; now >= 0) {
            stayed.push_back(now);
        }
    }
    mergeIntoOrder(index, std::move(stayed), splice.insertedRows);
}

void LibraryBrowserEngine::mergeIntoOrder(ListIndex& index, std::vector<int> ordered, std::vector<int> rows)
{
    // The order breaks ties by row, as a stable sort of the list does: each row has one place.
    mergeSortedRows(ordered, rows, index.order,
                    [this, &index](int a, int b) { return orderLess(index, a, b); });
}

void LibraryBrowserEngine::onInserted(ListIndex& index, int first, int last)
{
    ++index.shape;
    index.noteEdit(first, last - first + 1);
    if (index.built) {
        const TrackList& list = *index.list;
        const int count = last - first + 1;
        std::vector<TrackFilterKeys> added;
        for (int row = first; row <= last; ++row) {
            added.push_back(TrackFilterKeys::of(list.at(row), &index.textPool));
        }
        if (index.isLive) {
            std::vector<FilterOptionCounts::Values> values;
            for (int row = first; row <= last; ++row) {
                values.push_back(FilterOptionCounts::valuesOf(
                    list.at(row), added[static_cast<size_t>(row - first)]));
                index.optionCounts.add(values.back());
            }
            index.optionValues.insert(index.optionValues.begin() + first,
                                      std::make_move_iterator(values.begin()),
                                      std::make_move_iterator(values.end()));
        }
        index.keys.insert(index.keys.begin() + first, std::make_move_iterator(added.begin()),
                          std::make_move_iterator(added.end()));
        for (auto& [key, keys] : index.textKeys) {
            std::vector<TextSortKey> addedKeys;
            for (int row = first; row <= last; ++row) {
                addedKeys.push_back(m_collation->sortKey(sortText(list.at(row), key)));
            }
            keys.insert(keys.begin() + first, addedKeys.begin(), addedKeys.end());
        }
        if (index.orderValid) {
            for (int& row : index.order) {
                if (row >= first) {
                    row += count;
                }
            }
            // However many (an analysis result, an import, a cancelled analysis): merged in
            // one pass rather than each moving the rows after its place.
            std::vector<int> rows(static_cast<size_t>(count));
            std::iota(rows.begin(), rows.end(), first);
            mergeIntoOrder(index, std::move(index.order), std::move(rows));
        }
    }
    rowsAddedOrRemoved(index);
}

void LibraryBrowserEngine::onRemoved(ListIndex& index, int first, int last)
{
    ++index.shape;
    index.noteEdit(first, -(last - first + 1));
    if (index.built) {
        const int count = last - first + 1;
        if (index.isLive) {
            for (int row = first; row <= last; ++row) {
                index.optionCounts.remove(index.optionValues[static_cast<size_t>(row)]);
            }
            index.optionValues.erase(index.optionValues.begin() + first,
                                     index.optionValues.begin() + last + 1);
        }
        index.keys.erase(index.keys.begin() + first, index.keys.begin() + last + 1);
        for (auto& [key, keys] : index.textKeys) {
            keys.erase(keys.begin() + first, keys.begin() + last + 1);
        }
        if (index.orderValid) {
            std::vector<int> kept;
            kept.reserve(index.order.size());
            for (int row : index.order) {
                if (row < first) {
                    kept.push_back(row);
                } else if (row > last) {
                    kept.push_back(row - count);
                }
            }
            index.order = std::move(kept);
        }
    }
    rowsAddedOrRemoved(index);
}

void LibraryBrowserEngine::rowsAddedOrRemoved(ListIndex& index)
{
    if (index.isLive) {
        liveTracksChanged();
    }
    // Rows changed earlier are looked up by id now that the rows have shifted. Following the
    // options may have done both already.
    if (!index.changedIds.isEmpty()) {
        flushChangedRows();
    } else if (&index == &sourceIndex() &&
               (index.list != m_displayedList || index.shape != m_displayedShape)) {
        recompute();
    }
}

void LibraryBrowserEngine::onDataChanged(ListIndex& index, int first, int last)
{
    if (!index.list || first < 0) {
        return;
    }
    index.list->forEachChangedRow(first, last, [&index](int row) {
        index.changedIds.insert(index.list->at(row).id.value);
    });
    if (index.isLive) {
        m_optionsTimer.start();  // replaced rows come in bursts: once per turn
    }
    m_changedRowsTimer.start();
}

void LibraryBrowserEngine::flushChangedRows()
{
    m_changedRowsTimer.stop();
    bool sourceChanged = false;
    for (ListIndex* index : {m_live.get(), m_trash.get()}) {
        if (index->changedIds.isEmpty()) {
            continue;
        }
        const QSet<QString> ids = std::exchange(index->changedIds, {});
        sourceChanged = sourceChanged || index == &sourceIndex();
        if (!index->built || !index->list) {
            continue;
        }
        const TrackList& list = *index->list;
        std::vector<int> rows;
        rows.reserve(static_cast<size_t>(ids.size()));
        for (const QString& id : ids) {
            if (const int row = list.rowOf(id); row >= 0) {
                rows.push_back(row);
            }
        }
        if (index == &sourceIndex()) {
            m_retestRows.insert(m_retestRows.end(), rows.begin(), rows.end());
        }
        rekeyRows(*index, rows);
        if (index->orderValid && !rows.empty()) {
            // Every changed row leaves the order before any goes back: a row placed while
            // another changed row still sat at its old place with its new values would be
            // placed against a disordered range. The changed rows, sorted among themselves,
            // are then merged with the rest in one pass.
            std::vector<bool> changed(static_cast<size_t>(list.size()), false);
            for (int row : rows) {
                changed[static_cast<size_t>(row)] = true;
            }
            std::vector<int> kept;
            kept.reserve(index->order.size());
            for (int row : index->order) {
                if (!changed[static_cast<size_t>(row)]) {
                    kept.push_back(row);
                }
            }
            mergeIntoOrder(*index, std::move(kept), std::move(rows));
        }
    }
    if (sourceChanged) {
        recompute();
    }
}

void LibraryBrowserEngine::rekeyRows(ListIndex& index, const std::vector<int>& rows)
{
    const TrackList& list = *index.list;
    const auto take = [&index](int row, TrackFilterKeys keys,
                               std::optional<FilterOptionCounts::Values> values) {
        index.keys[static_cast<size_t>(row)] = std::move(keys);
        if (values) {
            FilterOptionCounts::Values& counted = index.optionValues[static_cast<size_t>(row)];
            index.optionCounts.remove(counted);
            counted = std::move(*values);
            index.optionCounts.add(counted);
        }
    };
    const ChunkPlan plan = planChunks(rows.size(), kRekeyRowsPerChunk);
    const QLocale locale = m_collation->locale();
    if (plan.count <= 1 ||
        !sameCollation(TextCollation(locale), m_collation->usesCollator(), locale)) {
        for (const int row : rows) {
            const Track& track = list.at(row);
            TrackFilterKeys keys = TrackFilterKeys::of(track, &index.textPool);
            std::optional<FilterOptionCounts::Values> values;
            if (index.isLive) {
                values = FilterOptionCounts::valuesOf(track, keys);
            }
            take(row, std::move(keys), std::move(values));
            for (auto& [key, textKeys] : index.textKeys) {
                textKeys[static_cast<size_t>(row)] = m_collation->sortKey(sortText(track, key));
            }
        }
        return;
    }
    // Many rows at once (a batch edit of thousands): on every core, each chunk with its own
    // text pool and collation, as for a whole list; the counts are then kept here.
    std::vector<TrackFilterKeys> keys(rows.size());
    std::vector<FilterOptionCounts::Values> values(index.isLive ? rows.size() : 0);
    std::vector<std::pair<std::vector<TextSortKey>*, std::vector<TextSortKey>>> textKeys;
    std::vector<TrackSortKey> textColumns;
    for (auto& [key, columnKeys] : index.textKeys) {
        textKeys.emplace_back(&columnKeys, std::vector<TextSortKey>(rows.size()));
        textColumns.push_back(key);
    }
    std::vector<TrackKeyPool> pools(static_cast<std::size_t>(plan.count));
    runChunks(plan.count, [&](int c) {
        const TextCollation collation(locale);
        TrackKeyPool& pool = pools[static_cast<std::size_t>(c)];
        for (std::size_t i = plan.begin(c); i < plan.end(c); ++i) {
            const Track& track = list.at(rows[i]);
            keys[i] = TrackFilterKeys::of(track, &pool);
            if (index.isLive) {
                values[i] = FilterOptionCounts::valuesOf(track, keys[i]);
            }
            for (std::size_t k = 0; k < textKeys.size(); ++k) {
                textKeys[k].second[i] = collation.sortKey(sortText(track, textColumns[k]));
            }
        }
    });
    for (const TrackKeyPool& pool : pools) {
        index.textPool.merge(pool);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = rows[i];
        take(row, std::move(keys[i]),
             index.isLive ? std::optional(std::move(values[i])) : std::nullopt);
        for (auto& [columnKeys, made] : textKeys) {
            (*columnKeys)[static_cast<size_t>(row)] = std::move(made[i]);
        }
    }
}

void LibraryBrowserEngine::liveTracksChanged()
{
    // A new, longer or shorter list (one signal per import or removal): at once.
    followOptions();
}

bool LibraryBrowserEngine::updateOptions()
{
    // Rows changed this turn are re-counted first.
    if (!m_live->changedIds.isEmpty()) {
        flushChangedRows();
    }
    if (!m_live->list) {
        const bool changed = !(m_options == LibraryFilterOptions{});
        m_options = {};
        m_optionsUnannounced = m_optionsUnannounced || changed;
        return changed;
    }
    ensureBuilt(*m_live);
    const bool changed = m_live->optionCounts.update(m_options);
    m_optionsUnannounced = m_optionsUnannounced || changed;
    return changed;
}

void LibraryBrowserEngine::followOptions()
{
    m_optionsTimer.stop();
    updateOptions();
    if (std::exchange(m_optionsUnannounced, false)) {
        Q_EMIT filterOptionsChanged();
    }
}

TrackFilterContext& LibraryBrowserEngine::context()
{
    if (m_state.unreachableVolumeFilter) {
        m_context.mounts = m_mounts ? m_mounts->table() : MountTable{};
    }
    return m_context;
}

void LibraryBrowserEngine::recompute()
{
    ListIndex& index = sourceIndex();
    std::vector<int> rows = std::move(m_scratch.rows);
    rows.clear();
    const auto retested = qScopeGuard([this] { m_retestRows.clear(); });
    if (index.list) {
        ensureBuilt(index);
        const TrackList& list = *index.list;
        const TrackFilter filter(m_state, context());
        // Every row is tested first, on the machine's cores: a search reads the text of each
        // of the library's tracks, which on one core held the window for tens of milliseconds
        // at each query and at each analysis result that came while a search stood.
        std::vector<char>& passes = m_scratch.passes;
        if (filter.acceptsAll() || filter.rejectsAll()) {
            passes.clear();
            m_passesFor.reset();
        } else {
            if (!carryPasses(index, filter)) {
                passes.assign(static_cast<size_t>(list.size()), 0);
                // A search rules out most rows by their keys' character pairs alone, here and
                // without helpers (a helper the machine is slow to run holds the window until
                // its chunk is done); only the rows left are tested in full, on the machine's
                // cores when there are many.
                std::vector<int>& candidates = m_scratch.candidates;
                candidates.clear();
                for (int row = 0; row < list.size(); ++row) {
                    if (filter.mayMatch(index.keys[static_cast<size_t>(row)])) {
                        candidates.push_back(row);
                    }
                }
                const ChunkPlan plan = planChunks(candidates.size());
                runChunks(plan.count, [&](int c) {
                    for (size_t i = plan.begin(c); i < plan.end(c); ++i) {
                        const auto row = static_cast<size_t>(candidates[i]);
                        passes[row] = filter.matches(list.at(candidates[i]), index.keys[row]) ? 1 : 0;
                    }
                });
            }
            m_passesFor = PassesFor{index.list, index.shape, m_state, m_contextVersion};
        }
        const auto keep = [&](int row) {
            if (passes.empty() || passes[static_cast<size_t>(row)] != 0) {
                rows.push_back(row);
            }
        };
        const auto playlist = m_state.selectedPlaylist.isUserPlaylist()
                                  ? m_context.playlistTrackMap.constFind(
                                        m_state.selectedPlaylist.playlistId())
                                  : m_context.playlistTrackMap.constEnd();
        if (filter.rejectsAll()) {
            // nothing to list
        } else if (m_state.sortByPosition && playlist != m_context.playlistTrackMap.constEnd()) {
            for (int row = 0; row < list.size(); ++row) {
                keep(row);
            }
            const QHash<QString, qint64> positions = playlistPositions(*playlist);
            constexpr qint64 kUnlisted = std::numeric_limits<qint64>::max();
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
                return positions.value(list.at(a).id.value, kUnlisted) <
                       positions.value(list.at(b).id.value, kUnlisted);
            });
        } else if (m_sortOrder.empty()) {
            rows.reserve(static_cast<size_t>(list.size()));
            for (int row = 0; row < list.size(); ++row) {
                keep(row);
            }
        } else {
            ensureOrder(index);
            rows.reserve(index.order.size());
            for (int row : index.order) {
                keep(row);
            }
        }
    }
    // The same rows of the same list, unshifted, are the same tracks (a changed track keeps
    // its row and id): nothing to publish, and no 50,000 ids to gather and compare.
    if (rows == m_displayedRows && index.list == m_displayedList &&
        index.shape == m_displayedShape) {
        m_scratch.rows = std::move(rows);
        m_displayedStructure = index.list ? index.list->structureVersion() : 0;
        return;
    }
    const Patch patch = index.list && index.list == m_displayedList ? patchDisplayed(index, rows)
                                                                     : Patch::NewList;
    if (patch == Patch::Published) {
        return;
    }
    QStringList ids = gatherIds(static_cast<qsizetype>(rows.size()),
                                [&](qsizetype i) -> const QString& {
                                    return index.list->at(rows[static_cast<size_t>(i)]).id.value;
                                });
    // A sort that also lets a track in or out (a change not retested before it) is no reorder.
    if (m_reordering && index.list && index.list == m_displayedList &&
        index.shape == m_displayedShape &&
        sameRowsReordered(m_displayedRows, rows, index.list->size())) {
        m_change = DisplayedChange::Reorder;
    } else if (patch == Patch::Scattered) {
        m_change = DisplayedChange::Scattered;
    }
    const auto changeTold = qScopeGuard([this] { m_change = DisplayedChange::Any; });
    m_scratch.rows = std::exchange(m_displayedRows, std::move(rows));
    m_shownRows.clear();
    m_displayedList = index.list;
    m_displayedShape = index.shape;
    m_displayedStructure = index.list ? index.list->structureVersion() : 0;
    index.edits.clear();
    if (ids != m_displayedIds) {
        const qsizetype replaced = m_displayedIds.size();
        letGoOfIds(std::exchange(m_displayedIds, std::move(ids)), replaced);
        Q_EMIT displayedTracksChanged();
    }
}

std::optional<bool> LibraryBrowserEngine::displays(const QString& trackId) const
{
    if (!m_displayedList) {
        return m_displayedRows.empty() ? std::optional<bool>(false) : std::nullopt;
    }
    if (m_displayedList->structureVersion() != m_displayedStructure) {
        return std::nullopt;
    }
    if (m_shownRows.empty() && !m_displayedRows.empty()) {
        m_shownRows.assign(static_cast<size_t>(m_displayedList->size()), 0);
        for (int row : m_displayedRows) {
            if (row >= 0 && static_cast<size_t>(row) < m_shownRows.size()) {
                m_shownRows[static_cast<size_t>(row)] = 1;
            }
        }
    }
    const int row = m_displayedList->rowOf(trackId);
    return row >= 0 && static_cast<size_t>(row) < m_shownRows.size() &&
           m_shownRows[static_cast<size_t>(row)] != 0;
}

bool LibraryBrowserEngine::carryPasses(ListIndex& index, const TrackFilter& filter)
{
    // The drive filter reads the mount table as it is at each recompute.
    if (!m_passesFor || m_passesFor->list != index.list || m_state.unreachableVolumeFilter ||
        m_passesFor->context != m_contextVersion || !(m_passesFor->state == m_state)) {
        return false;
    }
    constexpr char kUntested = 2;
    std::vector<char>& passes = m_scratch.passes;
    const std::optional<std::span<const ListIndex::RowEdit>> edits = index.editsSince(m_passesFor->shape);
    if (!edits) {
        return false;
    }
    for (const ListIndex::RowEdit& edit : *edits) {
        const auto first = static_cast<std::size_t>(edit.first);
        const auto count = static_cast<std::size_t>(std::abs(edit.count));
        if (edit.count > 0 && first <= passes.size()) {
            passes.insert(passes.begin() + edit.first, count, kUntested);
        } else if (edit.count < 0 && first + count <= passes.size()) {
            passes.erase(passes.begin() + edit.first, passes.begin() + edit.first - edit.count);
        } else {
            return false;
        }
    }
    const TrackList& list = *index.list;
    if (passes.size() != static_cast<std::size_t>(list.size())) {
        return false;
    }
    for (int row : m_retestRows) {
        if (row >= 0 && row < list.size()) {
            passes[static_cast<std::size_t>(row)] = kUntested;
        }
    }
    for (std::size_t row = 0; row < passes.size(); ++row) {
        if (passes[row] == kUntested) {
            passes[row] = filter.matches(list.at(static_cast<int>(row)), index.keys[row]) ? 1 : 0;
        }
    }
    return true;
}

LibraryBrowserEngine::Patch LibraryBrowserEngine::patchDisplayed(ListIndex& index, std::vector<int>& rows)
{
    // The displayed rows carried over the insertions and removals since they were taken; a
    // reset among them, or more than were kept, leaves only the whole list.
    const std::optional<std::span<const ListIndex::RowEdit>> edits = index.editsSince(m_displayedShape);
    if (!edits) {
        return Patch::NewList;
    }
    std::vector<int>& carried = m_scratch.carried;
    carried = m_displayedRows;
    for (const ListIndex::RowEdit& edit : *edits) {
        for (int& row : carried) {
            if (row < edit.first) {
                continue;
            }
            if (edit.count > 0) {
                row += edit.count;
            } else if (row < edit.first - edit.count) {
                row = -1;  // gone
            } else {
                row += edit.count;
            }
        }
    }

    // One walk down both lists. A row in both at once stays; a row only in the old list (or
    // whose place in the new one lies behind) goes; a row only in the new list (or whose old
    // place lies behind) comes. Where two rows that are in both differ, the one that moved
    // further is taken out and put in at its new place.
    const std::size_t rowCount = static_cast<std::size_t>(index.list->size());
    std::vector<int>& newPlace = m_scratch.newPlace;
    std::vector<int>& oldPlace = m_scratch.oldPlace;
    newPlace.assign(rowCount, -1);
    oldPlace.assign(rowCount, -1);
    for (std::size_t j = 0; j < rows.size(); ++j) {
        newPlace[static_cast<std::size_t>(rows[j])] = static_cast<int>(j);
    }
    for (std::size_t i = 0; i < carried.size(); ++i) {
        if (carried[i] >= 0) {
            oldPlace[static_cast<std::size_t>(carried[i])] = static_cast<int>(i);
        }
    }
    DisplayedEdits steps;
    std::size_t changedIds = 0;
    bool open = false;  // the last step takes more removals and insertions
    const auto step = [&](qsizetype position, bool removal) {
        if (!open) {
            steps.push_back({position, 0, 0});
            open = true;
        }
        ++(removal ? steps.back().removed : steps.back().inserted);
        ++changedIds;
    };
    std::size_t i = 0;
    std::size_t j = 0;
    const auto goes = [&](std::size_t at) {
        const int row = carried[at];
        return row < 0 || newPlace[static_cast<std::size_t>(row)] < static_cast<int>(j);
    };
    const auto comes = [&](std::size_t at) {
        return oldPlace[static_cast<std::size_t>(rows[at])] < static_cast<int>(i);
    };
    // The walk goes on past the most ids a patch takes, to tell a block of them (an import,
    // whose rows a table can still keep) from changes in many places (which it can't).
    while (i < carried.size() || j < rows.size()) {
        if (steps.size() > kScatteredSteps) {
            return Patch::Scattered;
        }
        const auto position = static_cast<qsizetype>(j);
        if (i < carried.size() && j < rows.size() && carried[i] == rows[j]) {
            open = false;
            ++i;
            ++j;
        } else if (i < carried.size() && (j == rows.size() || goes(i))) {
            step(position, true);
            ++i;
        } else if (j < rows.size() && (i == carried.size() || comes(j))) {
            step(position, false);
            ++j;
        } else {
            const int down = newPlace[static_cast<std::size_t>(carried[i])] - static_cast<int>(j);
            const int up = oldPlace[static_cast<std::size_t>(rows[j])] - static_cast<int>(i);
            if (down > up) {
                step(position, true);
                ++i;
            } else {
                step(position, false);
                ++j;
            }
        }
    }
    // A patch costs its ids, a new list every displayed id: a block of thousands in a long list
    // (an import, a cancelled analysis that settles them) still goes as a patch.
    if (changedIds > std::max(kMostPatchedIds, rows.size() / kPatchedShare) || steps.size() > kMostPatchSteps) {
        return Patch::NewList;
    }

    m_scratch.rows = std::exchange(m_displayedRows, std::move(rows));
    m_shownRows.clear();
    m_displayedShape = index.shape;
    m_displayedStructure = index.list->structureVersion();
    index.edits.clear();
    if (steps.empty()) {
        return Patch::Published;  // the same tracks, shifted
    }
    // The new ids, in place: the first patch after a whole list copies the list once (the
    // table shares it), the ones after it move only the ids behind each step.
    applyDisplayedEdits(m_displayedIds, steps, [this, &index](qsizetype k) {
        return index.list->at(m_displayedRows[static_cast<std::size_t>(k)]).id.value;
    });
    m_patch = std::move(steps);
    Q_EMIT displayedTracksChanged();
    m_patch.reset();
    return Patch::Published;
}

}  // namespace quelto::library
