#include "labels/label_rows.h"

#include <algorithm>
#include <cmath>

#include <QLocale>

#include "labels/labels_tab_texts.h"
#include "labels/labels_view_model.h"
#include "platform/values.h"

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

// Calls `f` with each name of the contribution's artist list, then of its remixer list.
template <class F>
void forEachArtistName(const TrackContribution& c, F f)
{
    forEachCommaItem(c.artist, f);
    forEachCommaItem(c.remixers, f);
}

TrackContribution contributionOf(const storage::Track& track)
{
    return contributionOf(track, track.label ? track.label->trimmed().toLower() : QString());
}

TrackContribution contributionOf(const storage::Track& track, QString key)
{
    TrackContribution c;
    c.key = std::move(key);
    if (track.analysisStatus == analysis::AnalysisStatus::Completed) {
        c.lufs = track.lufsIntegrated;
        c.crest = track.crestFactor;
        c.rms = track.rmsLevel;
    }
    c.bpm = track.bpm;
    c.artist = track.artist;
    c.remixers = track.remixers;
    return c;
}

// --- LabelTrackIndex ---

LabelTrackIndex::LabelTrackIndex() : m_artistCollator(collationLocale())
{
    m_artistCollator.setCaseSensitivity(Qt::CaseInsensitive);
}

QString LabelTrackIndex::keyOf(const std::optional<QString>& labelText)
{
    if (!labelText || labelText->isEmpty()) {
        return {};
    }
    auto it = m_keys.constFind(*labelText);
    if (it == m_keys.constEnd()) {
        if (m_keys.size() > 100000) m_keys.clear();
        it = m_keys.insert(*labelText, labelText->trimmed().toLower());
    }
    return *it;
}

void LabelTrackIndex::reset(const std::vector<storage::Track>& tracks)
{
    m_byTrack.clear();
    m_tracksByKey.clear();
    m_figures.clear();
    m_artistCounts.clear();
    m_byTrack.reserve(static_cast<qsizetype>(tracks.size()));
    for (const storage::Track& track : tracks) {
        TrackContribution c = contributionOf(track, keyOf(track.label));
        countArtists(c, 1);
        if (!c.key.isEmpty()) {
            m_tracksByKey[c.key].append(track.id.value);
            Figures& f = m_figures[c.key];
            ++f.trackCount;
            if (c.lufs) f.lufs.push_back(*c.lufs);
            if (c.crest) f.crest.push_back(*c.crest);
            if (c.rms) f.rms.push_back(*c.rms);
            if (c.bpm) f.bpm.push_back(*c.bpm);
            forEachArtistName(c, [&f](const QString& name) { f.artists.insert(name); });
        }
        m_byTrack.insert(track.id.value, std::move(c));
    }
    m_artistOptionsDirty = true;
}

void LabelTrackIndex::countArtists(const TrackContribution& c, int delta)
{
    forEachArtistName(c, [this, delta](const QString& name) {
        auto it = m_artistCounts.find(name);
        if (it == m_artistCounts.end()) {
            if (delta > 0) {
                m_artistCounts.insert(name, delta);
                m_artistOptionsDirty = true;
            }
            return;
        }
        *it += delta;
        if (*it <= 0) {
            m_artistCounts.erase(it);
            m_artistOptionsDirty = true;
        }
    });
}

void LabelTrackIndex::remove(const QString& trackId, QSet<QString>& touchedKeys)
{
    const auto it = m_byTrack.constFind(trackId);
    if (it == m_byTrack.constEnd()) {
        return;
    }
    const TrackContribution old = it.value();
    m_byTrack.erase(it);
    countArtists(old, -1);
    if (!old.key.isEmpty()) {
        QStringList& ids = m_tracksByKey[old.key];
        ids.removeOne(trackId);
        if (ids.isEmpty()) {
            m_tracksByKey.remove(old.key);
        }
        recompute(old.key);
        touchedKeys.insert(old.key);
    }
}

void LabelTrackIndex::put(const storage::Track& track, QSet<QString>& touchedKeys)
{
    remove(track.id.value, touchedKeys);
    TrackContribution c = contributionOf(track, keyOf(track.label));
    countArtists(c, 1);
    const QString key = c.key;
    m_byTrack.insert(track.id.value, std::move(c));
    if (!key.isEmpty()) {
        m_tracksByKey[key].append(track.id.value);
        recompute(key);
        touchedKeys.insert(key);
    }
}

void LabelTrackIndex::recompute(const QString& key)
{
    const auto ids = m_tracksByKey.constFind(key);
    if (ids == m_tracksByKey.constEnd()) {
        m_figures.remove(key);
        return;
    }
    Figures f;
    for (const QString& id : *ids) {
        const TrackContribution& c = m_byTrack[id];
        ++f.trackCount;
        if (c.lufs) f.lufs.push_back(*c.lufs);
        if (c.crest) f.crest.push_back(*c.crest);
        if (c.rms) f.rms.push_back(*c.rms);
        if (c.bpm) f.bpm.push_back(*c.bpm);
        forEachArtistName(c, [&f](const QString& name) { f.artists.insert(name); });
    }
    m_figures.insert(key, std::move(f));
}

const QCollatorSortKey& LabelTrackIndex::artistKey(const QString& name) const
{
    auto it = m_artistKeys.constFind(name);
    if (it == m_artistKeys.constEnd()) {
        if (m_artistKeys.size() > 200000) {
            m_artistKeys.clear();
        }
        it = m_artistKeys.insert(name, m_artistCollator.sortKey(name));
    }
    return *it;
}

void LabelTrackIndex::fillFigures(const QString& key, LabelRow& row) const
{
    row.trackCount = 0;
    row.analysedCount = 0;
    row.lufsMin = row.lufsMax = row.avgLufs = row.avgCrest = row.avgRms = std::nullopt;
    row.bpmMin = row.bpmMax = row.avgBpm = std::nullopt;
    row.aggregatedArtists.clear();
    const auto it = m_figures.constFind(key);
    if (it == m_figures.constEnd()) {
        return;
    }
    const Figures& f = *it;
    row.trackCount = f.trackCount;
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
    // One key lookup per name, then a sort on the keys.
    std::vector<std::pair<QCollatorSortKey, const QString*>> keyed;
    keyed.reserve(static_cast<size_t>(f.artists.size()));
    for (const QString& name : f.artists) keyed.emplace_back(artistKey(name), &name);
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    row.aggregatedArtists.reserve(static_cast<qsizetype>(keyed.size()));
    for (const auto& [key, name] : keyed) row.aggregatedArtists.append(*name);
}

const QStringList& LabelTrackIndex::artistOptions() const
{
    if (m_artistOptionsDirty) {
        QSet<QString> names;
        names.reserve(m_artistCounts.size());
        for (auto it = m_artistCounts.cbegin(); it != m_artistCounts.cend(); ++it) {
            names.insert(it.key());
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
    const QString search = query.search.normalized(QString::NormalizationForm_C).toLower();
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
        m_index.reset(m_sources.tracks());
    }
    rebuildRows();
    refreshDisplayed({}, true);
}

void LabelRows::connectTracks()
{
    const QAbstractItemModel* model = m_sources.trackModel;
    if (!model || !m_sources.tracks) {
        return;
    }
    connect(model, &QAbstractItemModel::modelReset, this, &LabelRows::tracksReset);
    connect(model, &QAbstractItemModel::layoutChanged, this, &LabelRows::tracksReset);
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
    m_index.reset(m_sources.tracks());
    for (LabelRow& row : m_rows) {
        m_index.fillFigures(row.label.name.toLower(), row);
        fillKeys(row);
    }
    refreshDisplayed({}, false, true);
    Q_EMIT artistOptionsChanged();
}

void LabelRows::tracksChanged(int first, int last)
{
    const std::vector<storage::Track>& tracks = m_sources.tracks();
    QSet<QString> keys;
    for (int row = std::max(first, 0); row <= last && row < static_cast<int>(tracks.size()); ++row) {
        m_index.put(tracks[static_cast<size_t>(row)], keys);
    }
    afterTracksTouched(keys);
}

void LabelRows::tracksInserted(int first, int last) { tracksChanged(first, last); }

void LabelRows::tracksAboutToBeRemoved(int first, int last)
{
    const std::vector<storage::Track>& tracks = m_sources.tracks();
    for (int row = std::max(first, 0); row <= last && row < static_cast<int>(tracks.size()); ++row) {
        m_index.remove(tracks[static_cast<size_t>(row)].id.value, m_pendingRemovedKeys);
    }
}

void LabelRows::afterTracksTouched(const QSet<QString>& keys)
{
    if (m_index.artistOptionsDirty()) {
        Q_EMIT artistOptionsChanged();
    }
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
        LabelRow row;
        row.label = label;
        const QString key = label.name.toLower();  // the stored name is not trimmed
        m_index.fillFigures(key, row);
        row.searchName = label.name.normalized(QString::NormalizationForm_C).toLower();
        fillKeys(row);
        m_rowsByKey[key].append(static_cast<int>(m_rows.size()));
        m_rows.push_back(std::move(row));
    }
}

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

int LabelRows::displayRowOf(const QString& labelId) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id() == labelId) {
            return m_displayRowOfPosition[i];
        }
    }
    return -1;
}

const LabelRow* LabelRows::rowForId(const QString& labelId) const
{
    for (const LabelRow& row : m_rows) {
        if (row.id() == labelId) return &row;
    }
    return nullptr;
}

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
    return parent.isValid() ? 0 : static_cast<int>(m_displayed.size());
}

int LabelRows::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kLabelColumnCount;
}

namespace {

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
