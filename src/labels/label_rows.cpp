/*
 * Builds the Labels table: one row per label, with figures gathered from the tracks that name it.
 * LabelTrackIndex holds a small entry per track in track order and the collected values per label
 * key, and after a change it recomputes only the keys touched. LabelRows joins labels and figures
 * into m_rows, filters and sorts them into m_displayed, and answers the view from there. Changes
 * of tracks enter through the track model's signals, changes of labels through setLabels(). While
 * the table is set behind, stale rows are made ahead in short timer turns instead of at once.
 */
#include "labels/label_rows.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <utility>

#include <QElapsedTimer>
#include <QLocale>

#include "labels/label_keys.h"
#include "labels/labels_tab_texts.h"
#include "labels/labels_view_model.h"
#include "platform/values.h"
#include "storage/list_capacity.h"

namespace quelto::labels {

namespace {

const QString& missingText() { return tab_texts::kMissing; }

QString fixedOrMissing(const std::optional<double>& value, int decimals)
{
    if (!value || !std::isfinite(*value)) {
        return missingText();
    }
    return formatFixed(*value, decimals);
}

std::optional<double> mean(const std::vector<double>& values)
{
    if (values.empty()) {
        return std::nullopt;
    }
    double sum = 0;
    for (double v : values) sum += v;
    return sum / static_cast<double>(values.size());
}

QLocale collationLocale()
{
    const QLocale system;
    // The C locale has no linguistic order to offer, so text then sorts as in US English.
    return system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                            : system;
}

// Columns whose order or membership can move when a track changes.
bool dependsOnTracks(LabelColumn column)
{
    switch (column) {
    case LabelColumn::Name:
    case LabelColumn::Genres:
    case LabelColumn::Type:
    case LabelColumn::Rating:
    case LabelColumn::ViewTracks:
        return false;
    // A column not listed counts as moving with the tracks. That costs a needless sort at worst,
    // while the opposite mistake would leave rows in a stale order.
    default:
        return true;
    }
}

bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// <0, 0, >0 for the sort column; rows with equal keys compare 0.
int compareRows(const LabelRow& a, const LabelRow& b, LabelColumn column)
{
    const auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    const auto keys = [](const std::optional<QCollatorSortKey>& x,
                         const std::optional<QCollatorSortKey>& y) {
        // A row whose keys were not filled ties with each other row; fillKeys() has to run before
        // a row is sorted.
        if (!x || !y) return 0;
        const int c = x->compare(*y);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    };
    switch (column) {
    case LabelColumn::Name: return keys(a.nameKey, b.nameKey);
    case LabelColumn::Genres: return keys(a.genresKey, b.genresKey);
    case LabelColumn::Artists: return keys(a.artistKey, b.artistKey);
    case LabelColumn::Tracks: return cmp(a.trackCount, b.trackCount);
    case LabelColumn::Type: return cmp(a.label.typeSortKey(), b.label.typeSortKey());
    case LabelColumn::AvgBpm: return cmp(a.avgBpmSortKey(), b.avgBpmSortKey());
    case LabelColumn::BpmRange: return cmp(a.bpmMinSortKey(), b.bpmMinSortKey());
    case LabelColumn::AvgLufs: return cmp(a.avgLufsSortKey(), b.avgLufsSortKey());
    case LabelColumn::LufsRange: return cmp(a.lufsMinSortKey(), b.lufsMinSortKey());
    case LabelColumn::AvgRms: return cmp(a.avgRmsSortKey(), b.avgRmsSortKey());
    case LabelColumn::AvgCrest: return cmp(a.avgCrestSortKey(), b.avgCrestSortKey());
    case LabelColumn::Rating: return cmp(a.ratingSortKey(), b.ratingSortKey());
    case LabelColumn::ViewTracks: return 0;
    }
    return 0;
}

}  // namespace

QString roundedBpmText(double bpm)
{
    if (!std::isfinite(bpm)) {
        return missingText();
    }
    const double rounded = std::round(bpm);  // halves away from zero
    // Below 9.0e15 a double holds whole numbers exactly and fits qint64; converting a value beyond
    // that type's range would be undefined.
    if (std::fabs(rounded) < 9.0e15) {
        return QString::number(static_cast<qint64>(rounded));
    }
    return formatFixed(rounded, 0);
}

QString LabelRow::avgBpmText() const { return avgBpm ? roundedBpmText(*avgBpm) : missingText(); }

QString LabelRow::bpmRangeText() const
{
    if (!bpmMin || !bpmMax) {
        return missingText();
    }
    // Ends less than half a beat apart show as one number: 127.8 and 128.2 give "128" instead of
    // "128 to 128".
    if (std::fabs(*bpmMin - *bpmMax) < 0.5) {
        return roundedBpmText(*bpmMin);
    }
    return roundedBpmText(*bpmMin) + QStringLiteral(" to ") + roundedBpmText(*bpmMax);
}

QString LabelRow::avgLufsText() const { return fixedOrMissing(avgLufs, 1); }

QString LabelRow::lufsRangeText() const
{
    if (!lufsMin || !lufsMax) {
        return missingText();
    }
    if (*lufsMin == *lufsMax) {
        return fixedOrMissing(lufsMin, 1);
    }
    return fixedOrMissing(lufsMin, 1) + QStringLiteral(" to ") + fixedOrMissing(lufsMax, 1);
}

QString LabelRow::avgRmsText() const { return fixedOrMissing(avgRms, 1); }
QString LabelRow::avgCrestText() const { return fixedOrMissing(avgCrest, 2); }

// Numeric mode reads digits as numbers, so "Label 2" comes before "Label 10". Keys made by this
// collator must not be compared with those of the artist collator, which has no such mode.
QCollator labelTextCollator()
{
    QCollator collator(collationLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

bool isSortable(LabelColumn column) { return column != LabelColumn::ViewTracks; }

namespace {

// Calls `f` with each trimmed, non-empty piece of a comma list; a text without commas or
// surrounding blanks is passed as it is, without a copy.
template <class F>
void forEachCommaItem(const std::optional<QString>& text, F&& f)
{
    if (!text || text->isEmpty()) {
        return;
    }
    const QString& t = *text;
    if (!t.contains(u',') && !t.front().isSpace() && !t.back().isSpace()) {
        f(t);
        return;
    }
    for (const QString& item : storage::splitCommaList(text)) {
        f(item);
    }
}

}  // namespace

// --- LabelTrackIndex ---

size_t LabelTrackIndex::TextHash::operator()(const QString& text) const noexcept
{
    // constData(), not utf16(): that one may copy the text to end it with a NUL.
    return std::hash<std::u16string_view>{}(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()),
                            static_cast<size_t>(text.size())));
}

LabelTrackIndex::LabelTrackIndex() : m_artistCollator(collationLocale())
{
    // Only letter case is set aside here; digits compare as characters, so "Artist 10" comes
    // before "Artist 2" in a label's artist list.
    m_artistCollator.setCaseSensitivity(Qt::CaseInsensitive);
}

// Answers -1 for a track that names no label; callers test for key >= 0 before they index. Runs of
// tracks with the same label text are answered from m_lastLabel without hashing the text.
int LabelTrackIndex::keyIdOf(const std::optional<QString>& labelText)
{
    if (!labelText || labelText->isEmpty()) {
        return -1;
    }
    if (m_lastLabel.valid && m_lastLabel.text == *labelText) {
        return m_lastLabel.key;
    }
    const int key = lookUpKeyId(*labelText);
    m_lastLabel = {*labelText, key, true};
    return key;
}

int LabelTrackIndex::lookUpKeyId(const QString& labelText)
{
    const auto known = m_labelTextKeys.find(labelText);
    if (known != m_labelTextKeys.end()) {
        return known->second;
    }
    // This table is only a shortcut from raw text to id. Clearing it loses nothing, since m_keyIds
    // still gives a known key the same id.
    if (m_labelTextKeys.size() > 100000) m_labelTextKeys.clear();
    const QString key = labelKeyTrimmed(labelText);
    int id = -1;
    if (!key.isEmpty()) {
        // An id is the position of the key in m_keyTexts, m_figures and m_keyIsDirty, so the three
        // grow together. "Nova" and " nova " share one id, while a text of blanks alone keeps -1.
        const auto [it, added] = m_keyIds.try_emplace(key, static_cast<int>(m_keyTexts.size()));
        if (added) {
            m_keyTexts.push_back(key);
            m_figures.emplace_back();
            m_keyIsDirty.push_back(0);
        }
        id = it->second;
    }
    m_labelTextKeys.emplace(labelText, id);
    return id;
}

// Gives a name its lasting id, the index into the artist vectors, which grow together. The count
// starts at 0 because countArtists() does the counting, and the rank stays -1 until rankArtists()
// has placed the name. Names differing only in case get separate ids.
int LabelTrackIndex::artistIdOf(const QString& name)
{
    const auto [it, added] = m_artistIds.try_emplace(name, static_cast<int>(m_artistNames.size()));
    if (added) {
        m_artistNames.push_back(name);
        m_artistCounts.push_back(0);
        m_artistSortKeys.emplace_back();
        m_artistRanks.push_back(-1);
        m_unrankedArtists.push_back(it->second);
    }
    return it->second;
}

LabelTrackIndex::Entry LabelTrackIndex::entryOf(const storage::Track& track)
{
    Entry e;
    e.key = keyIdOf(track.label);
    // Loudness, crest and RMS count only once analysis has completed, while BPM is taken whatever
    // the status. So a label may show a BPM beside missing loudness.
    if (track.analysisStatus == analysis::AnalysisStatus::Completed) {
        e.lufs = track.lufsIntegrated;
        e.crest = track.crestFactor;
        e.rms = track.rmsLevel;
    }
    e.bpm = track.bpm;
    appendArtistIds(track.artist, m_lastArtists, e.artists);
    // Remixers join the same list. A name in both fields stands there twice, which is counted in
    // twice and later out twice; add() lists it once.
    appendArtistIds(track.remixers, m_lastRemixers, e.artists);
    return e;
}

void LabelTrackIndex::appendArtistIds(const std::optional<QString>& list, NamesMemo& memo,
                                      QVarLengthArray<int, 3>& ids)
{
    if (!list || list->isEmpty()) {
        return;
    }
    // Neighbouring tracks often share the whole text (an album): then no name is looked up.
    if (!memo.valid || memo.text != *list) {
        // The memo keeps ids, not names, and so must go whenever the artist table is cleared;
        // reset() sees to that.
        memo.ids.clear();
        forEachCommaItem(list, [this, &memo](const QString& name) {
            memo.ids.push_back(artistIdOf(name));
        });
        memo.text = *list;
        memo.valid = true;
    }
    ids.append(memo.ids.constData(), memo.ids.size());
}

void LabelTrackIndex::add(Figures& f, const Entry& e)
{
    ++f.trackCount;
    if (e.lufs) f.lufs.push_back(*e.lufs);
    if (e.crest) f.crest.push_back(*e.crest);
    if (e.rms) f.rms.push_back(*e.rms);
    if (e.bpm) f.bpm.push_back(*e.bpm);
    for (int artist : e.artists) {
        // The list is kept sorted by id, so a binary search finds whether the name is there: 7
        // added to 3, 9 gives 3, 7, 9, and a second 7 is skipped.
        const auto at = std::lower_bound(f.artists.begin(), f.artists.end(), artist);
        if (at == f.artists.end() || *at != artist) {
            f.artists.insert(at, artist);
        }
    }
}

void LabelTrackIndex::clear(Figures& f)
{
    // Keeps the capacity: the next build fills them again.
    f.trackCount = 0;
    f.lufs.clear();
    f.crest.clear();
    f.rms.clear();
    f.bpm.clear();
    f.artists.clear();
}

// Rebuilds entries and figures from the whole track list. Ids keep their meaning unless a name
// table is dropped, and the containers that share an id must then be dropped together.
void LabelTrackIndex::reset(const std::vector<storage::Track>& tracks)
{
    // The name tables outlive resets (their collation keys are dear), unless they grew large.
    if (m_artistNames.size() > 200000) {
        m_artistNames.clear();
        m_artistCounts.clear();
        m_artistIds.clear();
        m_artistSortKeys.clear();
        m_artistRanks.clear();
        m_artistOrder.clear();
        m_unrankedArtists.clear();
    }
    if (m_keyTexts.size() > 100000) {
        m_keyTexts.clear();
        m_figures.clear();
        m_keyIds.clear();
        m_labelTextKeys.clear();
        m_keyIsDirty.clear();
    }
    // The memos may hold ids of tables just cleared, so they go before the first entryOf().
    m_lastLabel = {};
    m_lastArtists = {};
    m_lastRemixers = {};
    std::fill(m_artistCounts.begin(), m_artistCounts.end(), 0);
    // Keys that tracks no longer name keep their id but end with a track count of 0, which
    // fillFigures() treats as no tracks.
    for (Figures& f : m_figures) clear(f);
    m_dirtyKeys.clear();
    std::fill(m_keyIsDirty.begin(), m_keyIsDirty.end(), 0);
    m_entries.clear();
    m_entries.reserve(storage::withRoomForAppends(tracks.size()));
    m_rowKeys.clear();
    m_rowKeys.reserve(storage::withRoomForAppends(tracks.size()));
    for (const storage::Track& track : tracks) {
        Entry e = entryOf(track);
        countArtists(e, 1);
        if (e.key >= 0) {
            add(m_figures[static_cast<size_t>(e.key)], e);
        }
        // m_rowKeys repeats each entry's key in a compact vector that recomputeDirty() can scan
        // quickly; the two must stay equal in length and order.
        m_rowKeys.push_back(e.key);
        m_entries.push_back(std::move(e));
    }
    m_artistOptionsDirty = true;
}

// Adds or takes away one track's names. The options turn dirty only when a count leaves or reaches
// 0: from 2 to 1 the list of names is the same, from 1 to 0 a name goes.
void LabelTrackIndex::countArtists(const Entry& e, int delta)
{
    for (int artist : e.artists) {
        int& count = m_artistCounts[static_cast<size_t>(artist)];
        const bool wasNamed = count > 0;
        count += delta;
        if (wasNamed != (count > 0)) {
            m_artistOptionsDirty = true;
        }
    }
}

// Accepts -1 and a key already marked, so each key enters m_dirtyKeys once however many of its
// rows change.
void LabelTrackIndex::markDirty(int key)
{
    if (key >= 0 && !m_keyIsDirty[static_cast<size_t>(key)]) {
        m_keyIsDirty[static_cast<size_t>(key)] = 1;
        m_dirtyKeys.push_back(key);
    }
}

// Rebuilds the marked keys from the entries instead of subtracting the old values, and adds their
// key texts to `touchedKeys`. It has to run after m_entries and m_rowKeys show the new rows.
void LabelTrackIndex::recomputeDirty(QSet<QString>& touchedKeys)
{
    if (m_dirtyKeys.empty()) {
        return;
    }
    for (int key : m_dirtyKeys) {
        clear(m_figures[static_cast<size_t>(key)]);
    }
    // One pass over the rows keeps the order of a fresh build, so the figures equal its own.
    for (size_t row = 0; row < m_rowKeys.size(); ++row) {
        const int key = m_rowKeys[row];
        if (key >= 0 && m_keyIsDirty[static_cast<size_t>(key)]) {
            add(m_figures[static_cast<size_t>(key)], m_entries[row]);
        }
    }
    for (int key : m_dirtyKeys) {
        m_keyIsDirty[static_cast<size_t>(key)] = 0;
        touchedKeys.insert(m_keyTexts[static_cast<size_t>(key)]);
    }
    m_dirtyKeys.clear();
}

void LabelTrackIndex::insertRows(const std::vector<storage::Track>& tracks, int first, int last,
                                 QSet<QString>& touchedKeys)
{
    // `tracks` already holds the new rows while m_entries does not yet, so the two ends are
    // limited by different sizes.
    first = std::clamp(first, 0, size());
    last = std::min(last, static_cast<int>(tracks.size()) - 1);
    if (last < first) {
        return;
    }
    std::vector<Entry> added;
    std::vector<int> addedKeys;
    added.reserve(static_cast<size_t>(last - first + 1));
    for (int row = first; row <= last; ++row) {
        Entry e = entryOf(tracks[static_cast<size_t>(row)]);
        countArtists(e, 1);
        markDirty(e.key);
        addedKeys.push_back(e.key);
        added.push_back(std::move(e));
    }
    // Both vectors take the rows at the same place; entry i and key i must go on describing track
    // i.
    m_entries.insert(m_entries.begin() + first, std::make_move_iterator(added.begin()),
                     std::make_move_iterator(added.end()));
    m_rowKeys.insert(m_rowKeys.begin() + first, addedKeys.begin(), addedKeys.end());
    recomputeDirty(touchedKeys);
}

bool LabelTrackIndex::Entry::sameFiguresAs(const Entry& other) const
{
    return key == other.key && lufs == other.lufs && crest == other.crest && rms == other.rms &&
           bpm == other.bpm && artists == other.artists;
}

// Leaves the figures as they are and only marks the keys; the caller settles them once after its
// last row.
void LabelTrackIndex::replaceRow(const std::vector<storage::Track>& tracks, int row)
{
    if (row < 0 || row >= size() || row >= static_cast<int>(tracks.size())) {
        return;
    }
    Entry next = entryOf(tracks[static_cast<size_t>(row)]);
    Entry& old = m_entries[static_cast<size_t>(row)];
    // Most replaced tracks (a rating, a play count, a status on the way) change no figure.
    if (next.sameFiguresAs(old)) {
        return;
    }
    // Counted in before the old names are counted out: a name both name never seems to go.
    countArtists(next, 1);
    countArtists(old, -1);
    // A track moved to another label changes both groups: the one it leaves and the one it joins.
    markDirty(old.key);
    markDirty(next.key);
    m_rowKeys[static_cast<size_t>(row)] = next.key;
    old = std::move(next);
}

void LabelTrackIndex::removeRows(int first, int last, QSet<QString>& touchedKeys)
{
    first = std::max(first, 0);
    last = std::min(last, size() - 1);
    if (last < first) {
        return;
    }
    for (int row = first; row <= last; ++row) {
        const Entry& gone = m_entries[static_cast<size_t>(row)];
        countArtists(gone, -1);
        markDirty(gone.key);
    }
    m_entries.erase(m_entries.begin() + first, m_entries.begin() + last + 1);
    m_rowKeys.erase(m_rowKeys.begin() + first, m_rowKeys.begin() + last + 1);
    recomputeDirty(touchedKeys);
}

void LabelTrackIndex::spliceRows(const std::vector<storage::Track>& tracks, const storage::RowSplice& splice,
                                 QSet<QString>& touchedKeys)
{
    // The removed rows are numbered in the old list, so they are counted out before the splice
    // shifts anything.
    for (int row : splice.removedRows) {
        const Entry& gone = m_entries[static_cast<size_t>(row)];
        countArtists(gone, -1);
        markDirty(gone.key);
    }
    storage::spliceRows(m_entries, splice, [&](int row) {
        Entry e = entryOf(tracks[static_cast<size_t>(row)]);
        countArtists(e, 1);
        markDirty(e.key);
        return e;
    });
    // Comes second because it copies the keys from m_entries in their new places; the other way
    // round it would read rows that have not moved yet.
    storage::spliceRows(m_rowKeys, splice, [&](int row) { return m_entries[static_cast<size_t>(row)].key; });
    recomputeDirty(touchedKeys);
}

// Made on first use and then kept, as sort keys are costly to make. The const methods here write
// to such caches, so one index must not be read from two threads at once.
const QCollatorSortKey& LabelTrackIndex::artistSortKey(int artist) const
{
    std::optional<QCollatorSortKey>& key = m_artistSortKeys[static_cast<size_t>(artist)];
    if (!key) {
        key = m_artistCollator.sortKey(m_artistNames[static_cast<size_t>(artist)]);
    }
    return *key;
}

bool LabelTrackIndex::artistBefore(int a, int b) const
{
    const int c = artistSortKey(a).compare(artistSortKey(b));
    // Names equal but for case keep the order of their code points.
    return c != 0 ? c < 0 : m_artistNames[static_cast<size_t>(a)] < m_artistNames[static_cast<size_t>(b)];
}

void LabelTrackIndex::rankArtists() const
{
    if (m_unrankedArtists.empty()) {
        return;
    }
    const auto before = [this](int a, int b) { return artistBefore(a, b); };
    // Many new names are sorted in with all the others, few are inserted one by one. With 800
    // names ranked, 100 new ones are inserted (100 * 8 is not above 800) and 101 bring a full
    // sort.
    if (m_unrankedArtists.size() * 8 > m_artistOrder.size()) {
        m_artistOrder.insert(m_artistOrder.end(), m_unrankedArtists.begin(), m_unrankedArtists.end());
        std::sort(m_artistOrder.begin(), m_artistOrder.end(), before);
    } else {
        for (int artist : m_unrankedArtists) {
            m_artistOrder.insert(
                std::lower_bound(m_artistOrder.begin(), m_artistOrder.end(), artist, before), artist);
        }
    }
    m_unrankedArtists.clear();
    for (size_t rank = 0; rank < m_artistOrder.size(); ++rank) {
        m_artistRanks[static_cast<size_t>(m_artistOrder[rank])] = static_cast<int>(rank);
    }
}

// Overwrites each figure of the row, first with nothing, so a label that lost its last track does
// not keep old numbers. The caller then runs fillKeys(), because the artist list the row is sorted
// by may have changed.
void LabelTrackIndex::fillFigures(const QString& key, LabelRow& row) const
{
    row.trackCount = 0;
    row.analysedCount = 0;
    row.lufsMin = row.lufsMax = row.avgLufs = row.avgCrest = row.avgRms = std::nullopt;
    row.bpmMin = row.bpmMax = row.avgBpm = std::nullopt;
    row.aggregatedArtists.clear();
    const auto id = m_keyIds.find(key);
    if (id == m_keyIds.end()) {
        return;
    }
    const Figures& f = m_figures[static_cast<size_t>(id->second)];
    if (f.trackCount == 0) {
        return;
    }
    row.trackCount = f.trackCount;
    // Counts the tracks with a loudness value, not those whose status is completed: entryOf()
    // leaves the value absent if the track has none.
    row.analysedCount = static_cast<int>(f.lufs.size());
    if (!f.lufs.empty()) {
        const auto [lo, hi] = std::minmax_element(f.lufs.begin(), f.lufs.end());
        row.lufsMin = *lo;
        row.lufsMax = *hi;
        row.avgLufs = mean(f.lufs);
    }
    row.avgCrest = mean(f.crest);
    row.avgRms = mean(f.rms);
    if (!f.bpm.empty()) {
        const auto [lo, hi] = std::minmax_element(f.bpm.begin(), f.bpm.end());
        row.bpmMin = *lo;
        row.bpmMax = *hi;
        row.avgBpm = mean(f.bpm);
    }
    // Ranked once for all, the names then sort as numbers.
    rankArtists();
    // A copy is sorted by rank; f.artists itself has to stay in id order for the binary search in
    // add().
    std::vector<int> artists = f.artists;
    std::sort(artists.begin(), artists.end(), [this](int a, int b) {
        return m_artistRanks[static_cast<size_t>(a)] < m_artistRanks[static_cast<size_t>(b)];
    });
    row.aggregatedArtists.reserve(static_cast<qsizetype>(artists.size()));
    for (int artist : artists) row.aggregatedArtists.append(m_artistNames[static_cast<size_t>(artist)]);
}

// Does the lazy work up front, so that an index built by a preparer job answers its first readings
// without the long sort.
void LabelTrackIndex::prepareReadings() const
{
    rankArtists();
    artistOptions();
}

const QStringList& LabelTrackIndex::artistOptions() const
{
    if (m_artistOptionsDirty) {
        QSet<QString> names;
        for (size_t i = 0; i < m_artistNames.size(); ++i) {
            // Names outlive their tracks in the table; a count of 0 keeps those out of the
            // options.
            if (m_artistCounts[i] > 0) names.insert(m_artistNames[i]);
        }
        m_artistOptions = sortedByCodePoint(names);
        m_artistOptionsDirty = false;
    }
    return m_artistOptions;
}

// --- pipeline ---

std::vector<int> displayedRowPositions(const std::vector<LabelRow>& rows,
                                       const LabelListQuery& query,
                                       const QSet<QString>& submittedLabelIds)
{
    const LabelFilterState& f = query.filters;
    // searchName was folded the same way when the row was made, so a plain contains() ignores
    // case.
    const QString search = foldCase(query.search);
    std::vector<int> kept;
    kept.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const LabelRow& row = rows[i];
        const Label& label = row.label;
        if (!search.isEmpty() && !row.searchName.contains(search)) continue;
        if (!f.genres.isEmpty()) {
            const QStringList tokens = splitLabelGenres(label.genres);
            if (std::none_of(tokens.begin(), tokens.end(),
                             [&](const QString& t) { return f.genres.contains(t); })) {
                continue;
            }
        }
        if (f.bpmBucket && !labelBpmBucketContains(*f.bpmBucket, row.avgBpm)) continue;
        if (f.lufsBucket && !values::lufsBucketContains(*f.lufsBucket, row.avgLufs)) continue;
        if (!f.types.empty() && (!label.labelType || !f.types.contains(*label.labelType))) continue;
        if (f.minRating && label.rating < *f.minRating) continue;
        if (!f.artists.isEmpty() &&
            std::none_of(row.aggregatedArtists.begin(), row.aggregatedArtists.end(),
                         [&](const QString& a) { return f.artists.contains(a); })) {
            continue;
        }
        // The chosen value itself is the smallest track count that passes.
        if (f.trackCount && row.trackCount < static_cast<int>(*f.trackCount)) continue;
        if (f.submissionStatus == LabelSubmissionStatusFilter::SubmittedTo &&
            !submittedLabelIds.contains(label.id.value)) {
            continue;
        }
        if (f.submissionStatus == LabelSubmissionStatusFilter::NotYet &&
            submittedLabelIds.contains(label.id.value)) {
            continue;
        }
        if (f.hasEmail && !present(label.submissionEmail)) continue;
        if (f.hasDemoURL && !present(label.submissionURL)) continue;
        if (f.hasLocation && !present(label.location)) continue;
        if (f.hasARName && !present(label.arName)) continue;
        kept.push_back(static_cast<int>(i));
    }
    const LabelSort sort = query.sort;
    if (isSortable(sort.column)) {
        std::stable_sort(kept.begin(), kept.end(), [&rows, sort](int a, int b) {
            const int c = compareRows(rows[static_cast<size_t>(a)], rows[static_cast<size_t>(b)],
                                      sort.column);
            // Descending swaps the test instead of reversing the result, so rows with equal keys
            // keep the order of `rows` in both directions.
            return sort.order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
    }
    return kept;
}

// --- LabelRows ---

LabelRows::LabelRows(Sources sources, QObject* parent)
    : QAbstractTableModel(parent), m_sources(std::move(sources)), m_collator(labelTextCollator())
{
    if (m_sources.store) {
        connect(m_sources.store, &LabelsViewModel::labelsChanged, this,
                [this] { setLabels(m_sources.store->labels()); });
        m_labels = m_sources.store->labels();
    }
    connectTracks();
    if (m_sources.tracks) {
        // The index must be filled before rebuildRows() below, which reads its figures into the
        // rows.
        m_index.reset(m_sources.tracks());
    }
    if (m_sources.addPreparer && m_sources.preparedFor) {
        // The job captures nothing of this object and builds a fresh index, so it can run on
        // another thread while m_index is in use. tracksReset() takes the result.
        m_preparerToken = m_sources.addPreparer([]() -> TrackIndexJob {
            return [](const std::vector<storage::Track>& tracks) {
                auto index = std::make_shared<LabelTrackIndex>();  // with its own collator
                index->reset(tracks);
                index->prepareReadings();
                return std::shared_ptr<void>(std::move(index));
            };
        });
    }
    m_aheadTimer.setSingleShot(true);
    connect(&m_aheadTimer, &QTimer::timeout, this, &LabelRows::makeRowsAhead);
    rebuildRows();
    // A forced reset, because m_displayRowOfPosition has not been built yet.
    refreshDisplayed({}, true);
}

LabelRows::~LabelRows()
{
    if (m_preparerToken != 0 && m_sources.removePreparer) {
        m_sources.removePreparer(m_preparerToken);
    }
}

void LabelRows::connectTracks()
{
    const QAbstractItemModel* model = m_sources.trackModel;
    if (!model || !m_sources.tracks) {
        return;
    }
    // These three can move rows anywhere, so they go the long way round; the signals below carry
    // the rows they concern.
    connect(model, &QAbstractItemModel::modelReset, this, &LabelRows::tracksReset);
    connect(model, &QAbstractItemModel::layoutChanged, this, &LabelRows::tracksReset);
    connect(model, &QAbstractItemModel::rowsMoved, this, &LabelRows::tracksReset);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                tracksChanged(topLeft.row(), bottomRight.row());
            });
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { tracksInserted(first, last); });
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { tracksAboutToBeRemoved(first, last); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
        // The keys were taken out before the rows went; the figures follow now.
        QSet<QString> keys = std::exchange(m_pendingRemovedKeys, {});
        afterTracksTouched(keys);
    });
}

void LabelRows::tracksReset()
{
    // The splice is used only if the sizes work out: 1,000 entries with 5 rows in and 3 out need
    // 1,002 tracks. Otherwise it does not describe the step from this index to the list, and the
    // index is replaced as a whole.
    if (const storage::RowSplice* splice = m_sources.announcedSplice ? m_sources.announcedSplice() : nullptr;
        splice && m_index.size() + static_cast<int>(splice->insertedRows.size()) -
                          static_cast<int>(splice->removedRows.size()) ==
                      static_cast<int>(m_sources.tracks().size())) {
        // Rows went and came in place: as many removals and insertions.
        QSet<QString> keys;
        m_index.spliceRows(m_sources.tracks(), *splice, keys);
        afterTracksTouched(keys);
        return;
    }
    const std::shared_ptr<void> prepared =
        m_preparerToken != 0 ? m_sources.preparedFor(m_preparerToken) : nullptr;
    if (prepared) {
        // Swapped: the old index goes with the prepared data, freed off the GUI thread.
        std::swap(m_index, *std::static_pointer_cast<LabelTrackIndex>(prepared));
    } else {
        m_index.reset(m_sources.tracks());
    }
    // The index is up to date even now; only the rows made from it are put off.
    if (m_behind) {
        m_figuresStale = true;
        m_artistOptionsOwed = true;
        scheduleAhead();
        return;
    }
    refillFigures();
    refreshDisplayed({}, false, true);
    Q_EMIT artistOptionsChanged();
}

// Fits when tracks changed but labels did not: positions and m_rowsByKey stay as they are.
void LabelRows::refillFigures()
{
    for (LabelRow& row : m_rows) {
        m_index.fillFigures(labelKeyUntrimmed(row.label.name), row);
        fillKeys(row);
    }
}

void LabelRows::tracksChanged(int first, int last)
{
    const std::vector<storage::Track>& tracks = m_sources.tracks();
    const auto replace = [this, &tracks](int row) { m_index.replaceRow(tracks, row); };
    if (m_sources.forEachChangedRow) {
        m_sources.forEachChangedRow(first, last, replace);
    } else {
        for (int row = std::max(first, 0); row <= last; ++row) replace(row);
    }
    QSet<QString> keys;
    m_index.settle(keys);
    afterTracksTouched(keys);
}

void LabelRows::tracksInserted(int first, int last)
{
    QSet<QString> keys;
    m_index.insertRows(m_sources.tracks(), first, last, keys);
    afterTracksTouched(keys);
}

void LabelRows::tracksAboutToBeRemoved(int first, int last)
{
    // Only collects the keys. The rows of this table are refreshed on rowsRemoved, when the track
    // list matches the index again.
    m_index.removeRows(first, last, m_pendingRemovedKeys);
}

void LabelRows::afterTracksTouched(const QSet<QString>& keys)
{
    if (m_behind) {
        m_artistOptionsOwed = m_artistOptionsOwed || m_index.artistOptionsDirty();
        if (isStale()) {
            // Every row is made afresh; those made ahead already take these figures again.
            if (m_ahead) {
                m_ahead->touched.unite(keys);
            }
            return;
        }
    } else if (m_index.artistOptionsDirty()) {
        Q_EMIT artistOptionsChanged();
    }
    // Several labels may share a key, and a key may have no label at all; positions refer to
    // m_rows, not to displayed rows.
    QSet<int> changed;
    for (const QString& key : keys) {
        const auto it = m_rowsByKey.constFind(key);
        if (it == m_rowsByKey.constEnd()) continue;
        for (int position : *it) {
            LabelRow& row = m_rows[static_cast<size_t>(position)];
            m_index.fillFigures(key, row);
            fillKeys(row);
            changed.insert(position);
        }
    }
    if (changed.isEmpty()) {
        return;
    }
    // A changed track can move or hide a row only through a filter or sort that reads track
    // figures. Sorted by name without such a filter, the rows are repainted where they stand.
    const bool mayMove = m_query.filters.dependsOnTracks() || dependsOnTracks(m_query.sort.column);
    if (mayMove) {
        refreshDisplayed(changed);
    } else {
        announceChangedRows(changed);
        Q_EMIT displayedRowsChanged();
    }
}

void LabelRows::setLabels(std::vector<Label> labels)
{
    // Only the latest list is kept while behind; an earlier pending one is replaced unseen.
    if (m_behind) {
        m_pendingLabels = std::move(labels);
        scheduleAhead();
        return;
    }
    applyLabels(std::move(labels));
}

void LabelRows::setBehind(bool behind)
{
    if (behind == m_behind) {
        return;
    }
    m_behind = behind;
    if (behind) {
        scheduleAhead();
        return;
    }
    // On coming to the front, half-made rows are dropped and the work is finished in one go, so
    // the table is current when this returns.
    m_aheadTimer.stop();
    m_ahead.reset();
    if (m_pendingLabels) {
        std::vector<Label> labels = std::move(*m_pendingLabels);
        m_pendingLabels.reset();
        m_figuresStale = false;  // the rows are made with the figures as they stand
        applyLabels(std::move(labels));
    } else if (m_figuresStale) {
        m_figuresStale = false;
        refillFigures();
        refreshDisplayed({}, false, true);
    }
    if (std::exchange(m_artistOptionsOwed, false) || m_index.artistOptionsDirty()) {
        Q_EMIT artistOptionsChanged();
    }
}

void LabelRows::applyLabels(std::vector<Label> labels)
{
    // The same ids in the same order let the view keep its rows and get a dataChanged if the
    // display order holds too; other ids force a reset, which is needed since
    // m_displayRowOfPosition is rebuilt only there.
    bool sameIds = labels.size() == m_labels.size();
    for (size_t i = 0; sameIds && i < labels.size(); ++i) {
        sameIds = labels[i].id == m_labels[i].id;
    }
    m_labels = std::move(labels);
    rebuildRows();
    QSet<int> all;
    if (sameIds) {
        for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) all.insert(i);
    }
    refreshDisplayed(all, !sameIds, true);
    Q_EMIT labelsReplaced();
}

void LabelRows::submissionsChanged()
{
    // The ids are fetched again only when a filter asks for them; until then the mark is enough.
    m_submittedStale = true;
    if (m_query.filters.needsSubmittedLabels()) {
        refreshDisplayed();
    }
}

const QSet<QString>& LabelRows::submitted()
{
    if (m_submittedStale) {
        m_submitted = m_sources.submittedLabelIds ? m_sources.submittedLabelIds() : QSet<QString>();
        m_submittedStale = false;
    }
    return m_submitted;
}

void LabelRows::setSearch(const QString& text)
{
    if (text == m_query.search) return;
    m_query.search = text;
    refreshDisplayed();
}

void LabelRows::setFilters(const LabelFilterState& filters)
{
    if (filters == m_query.filters) return;
    m_query.filters = filters;
    refreshDisplayed();
}

void LabelRows::setSort(LabelSort sort)
{
    if (!isSortable(sort.column) || sort == m_query.sort) return;
    m_query.sort = sort;
    refreshDisplayed();
}

// Called by Qt with a plain column number, which is checked before the cast; a header without a
// sort column passes -1.
void LabelRows::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= kLabelColumnCount) return;
    setSort({static_cast<LabelColumn>(column), order});
}

void LabelRows::rebuildRows()
{
    m_rows.clear();
    m_rows.reserve(m_labels.size());
    m_rowsByKey.clear();
    for (const Label& label : m_labels) {
        m_rowsByKey[labelKeyUntrimmed(label.name)].append(static_cast<int>(m_rows.size()));
        m_rows.push_back(makeRow(label));
    }
}

LabelRow LabelRows::makeRow(const Label& label)
{
    LabelRow row;
    row.label = label;
    m_index.fillFigures(labelKeyUntrimmed(label.name), row);  // the stored name is not trimmed
    row.searchName = foldCase(label.name);
    fillKeys(row);
    return row;
}

// Throws away the rows made so far, since what they were made from has changed, and starts the
// pause again, so a quick burst of changes leads to one rebuild after the last.
void LabelRows::scheduleAhead()
{
    m_ahead.reset();
    if (m_behind && isStale()) {
        m_aheadTimer.start(kAheadPauseMs);
    }
}

void LabelRows::makeRowsAhead()
{
    if (!m_behind || !isStale()) {
        m_ahead.reset();
        return;
    }
    // The rows are made of the labels that will be applied: the pending ones, else those shown.
    // Either changing starts the rows again (scheduleAhead()), so they are read where they lie.
    const std::vector<Label>& labels = m_pendingLabels ? *m_pendingLabels : m_labels;
    if (!m_ahead) {
        m_ahead.emplace();
        m_ahead->rows.reserve(labels.size());
    }
    AheadRows& ahead = *m_ahead;
    // Each turn ends at a row limit or when its time is used up, and a timer of 0 ms then lets
    // waiting events run before the next turn resumes at rows.size().
    const std::size_t end = std::min(labels.size(), ahead.rows.size() + kAheadRowsPerTurn);
    QElapsedTimer turn;
    turn.start();
    while (ahead.rows.size() < end && turn.nsecsElapsed() < kAheadBudgetNs) {
        const Label& label = labels[ahead.rows.size()];
        ahead.rowsByKey[labelKeyUntrimmed(label.name)].append(static_cast<int>(ahead.rows.size()));
        ahead.rows.push_back(makeRow(label));
    }
    if (ahead.rows.size() < labels.size()) {
        m_aheadTimer.start(0);
        return;
    }
    // All made: the labels whose tracks changed meanwhile take their figures as they are now.
    for (const QString& key : std::as_const(ahead.touched)) {
        for (int position : ahead.rowsByKey.value(key)) {
            LabelRow& row = ahead.rows[static_cast<std::size_t>(position)];
            m_index.fillFigures(key, row);
            fillKeys(row);
        }
    }
    // Compared before the move below, which empties the list `labels` refers to when labels are
    // pending. Without pending labels it is m_labels itself and the ids match.
    bool sameIds = labels.size() == m_labels.size();
    for (std::size_t i = 0; sameIds && i < m_labels.size(); ++i) {
        sameIds = labels[i].id == m_labels[i].id;
    }
    const bool newLabels = m_pendingLabels.has_value();
    if (newLabels) {
        m_labels = std::move(*m_pendingLabels);
    }
    // Rows and key map are exchanged together, as the positions in the map index these rows.
    m_rows = std::move(ahead.rows);
    m_rowsByKey = std::move(ahead.rowsByKey);
    m_ahead.reset();
    m_pendingLabels.reset();
    // m_artistOptionsOwed is left as it is: setBehind() announces the options when the table comes
    // forward.
    m_figuresStale = false;
    QSet<int> all;
    if (sameIds) {
        for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) all.insert(i);
    }
    refreshDisplayed(all, !sameIds, true);
    if (newLabels) {
        Q_EMIT labelsReplaced();
    }
}

// Makes the three collation keys of a row through a cache by text, so equal texts are normally
// keyed once. Keys are returned by value, so clearing the cache leaves those already in rows
// intact.
void LabelRows::fillKeys(LabelRow& row)
{
    const auto key = [this](const QString& text) {
        auto it = m_textKeys.constFind(text);
        if (it == m_textKeys.constEnd()) {
            if (m_textKeys.size() > 100000) m_textKeys.clear();
            it = m_textKeys.insert(text, m_collator.sortKey(text));
        }
        return *it;
    };
    row.nameKey = key(row.label.nameSortKey());
    row.genresKey = key(row.label.genresSortKey());
    row.artistKey = key(row.artistSortKey());
}

// Works out the displayed positions again and picks the mildest news for the view: dataChanged
// when order and membership are as before, a reset otherwise. `forceReset` is needed whenever
// m_rows was refilled with other labels, because equal position lists such as 0, 1, 2 may then
// mean different ones.
void LabelRows::refreshDisplayed(const QSet<int>& changedRows, bool forceReset, bool allChanged)
{
    std::vector<int> next = displayedRowPositions(
        m_rows, m_query, m_query.filters.needsSubmittedLabels() ? submitted() : QSet<QString>());
    if (!forceReset && next == m_displayed) {
        if (allChanged && !m_displayed.empty()) {
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kLabelColumnCount - 1));
        } else {
            announceChangedRows(changedRows);
        }
        Q_EMIT displayedRowsChanged();
        return;
    }
    beginResetModel();
    m_displayed = std::move(next);
    // The inverse of m_displayed, with -1 for a row that is filtered out: positions 2, 0 displayed
    // of three rows give 1, -1, 0.
    m_displayRowOfPosition.assign(m_rows.size(), -1);
    for (size_t row = 0; row < m_displayed.size(); ++row) {
        m_displayRowOfPosition[static_cast<size_t>(m_displayed[row])] = static_cast<int>(row);
    }
    endResetModel();
    Q_EMIT displayedRowsChanged();
}

void LabelRows::announceChangedRows(const QSet<int>& positions)
{
    for (int position : positions) {
        const int row = m_displayRowOfPosition[static_cast<size_t>(position)];
        if (row >= 0) {
            Q_EMIT dataChanged(index(row, 0), index(row, kLabelColumnCount - 1));
        }
    }
}

QStringList LabelRows::displayedIds() const
{
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(m_displayed.size()));
    for (int position : m_displayed) {
        ids.append(m_rows[static_cast<size_t>(position)].id());
    }
    return ids;
}

// Answers -1 both for an unknown id and for a label the filters hide; rowForId() tells the two
// apart.
int LabelRows::displayRowOf(const QString& labelId) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id() == labelId) {
            return m_displayRowOfPosition[i];
        }
    }
    return -1;
}

// Finds hidden labels too. The pointer leads into m_rows and is good only until the rows are
// rebuilt or replaced.
const LabelRow* LabelRows::rowForId(const QString& labelId) const
{
    for (const LabelRow& row : m_rows) {
        if (row.id() == labelId) return &row;
    }
    return nullptr;
}

// Taken from each label, not from the displayed ones, so choosing a genre does not shrink the
// choice.
QStringList LabelRows::genreOptions() const
{
    QSet<QString> tokens;
    for (const Label& label : m_labels) {
        for (const QString& token : splitLabelGenres(label.genres)) tokens.insert(token);
    }
    return sortedByCodePoint(tokens);
}

int LabelRows::rowCount(const QModelIndex& parent) const
{
    // Qt asks with a valid parent for the children of a cell; a flat table has none.
    return parent.isValid() ? 0 : static_cast<int>(m_displayed.size());
}

int LabelRows::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kLabelColumnCount;
}

namespace {

// A cell's text, with a flag that tells an absent value from a real text; data() hands it out
// under MissingRole.
struct CellValue {
    QString text;
    bool missing = false;
};

CellValue cellOf(const LabelRow& row, LabelColumn column)
{
    switch (column) {
    case LabelColumn::Name: return {row.label.name};
    case LabelColumn::Genres: return {row.label.genres.value_or(QString())};
    case LabelColumn::Artists: return {row.aggregatedArtists.join(QStringLiteral(", "))};
    case LabelColumn::Tracks: return {QString::number(row.trackCount)};
    case LabelColumn::Type:
        return row.label.labelType ? CellValue{labelTypeDisplayName(*row.label.labelType)}
                                   : CellValue{missingText(), true};
    case LabelColumn::AvgBpm: return {row.avgBpmText(), !row.avgBpm};
    case LabelColumn::BpmRange: return {row.bpmRangeText(), !row.bpmMin};
    case LabelColumn::AvgLufs: return {row.avgLufsText(), !row.avgLufs};
    case LabelColumn::LufsRange: return {row.lufsRangeText(), !row.lufsMin || !row.lufsMax};
    case LabelColumn::AvgRms: return {row.avgRmsText(), !row.avgRms};
    case LabelColumn::AvgCrest: return {row.avgCrestText(), !row.avgCrest};
    case LabelColumn::Rating: return {QString::number(row.label.rating)};
    case LabelColumn::ViewTracks: return {tab_texts::kViewTracks};
    }
    return {};
}

}  // namespace

QVariant LabelRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kLabelColumnCount) {
        return {};
    }
    const LabelRow& row = displayedRow(index.row());
    const auto column = static_cast<LabelColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole: return cellOf(row, column).text;
    case Qt::ToolTipRole:
        // Only these two columns repeat their text as a tooltip, as they hold lists that can
        // outgrow the cell.
        if (column == LabelColumn::Genres || column == LabelColumn::Artists) {
            return cellOf(row, column).text;
        }
        return {};
    case MissingRole: return cellOf(row, column).missing;
    case RatingRole: return static_cast<int>(row.label.rating);
    case LabelIdRole: return row.id();
    default: return {};
    }
}

QVariant LabelRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kLabelColumnCount) {
        return {};
    }
    // The titles stand in column order, as the section is the index; the last is empty because
    // that column has no heading.
    static const QString titles[kLabelColumnCount] = {
        tab_texts::kColumnName,     tab_texts::kColumnGenres,   tab_texts::kColumnArtists,
        tab_texts::kColumnTracks,   tab_texts::kColumnType,     tab_texts::kColumnAvgBpm,
        tab_texts::kColumnBpmRange, tab_texts::kColumnAvgLufs,  tab_texts::kColumnLufsRange,
        tab_texts::kColumnAvgRms,   tab_texts::kColumnAvgCrest, tab_texts::kColumnRating,
        QString(),
    };
    return titles[section];
}

}  // namespace quelto::labels
