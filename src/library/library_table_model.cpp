#include "library/library_table_model.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "library/library_table_texts.h"
#include "library/library_texts.h"
#include "library/row_accessibility.h"
#include "library/row_actions.h"
#include "library/track_list.h"

namespace quelto::library {

using storage::Track;
using analysis::AnalysisStatus;

LibraryTableModel::LibraryTableModel(const TrackList& tracks, QObject* parent)
    : LibraryTableModel(tracks, libraryTableColumns(), parent)
{
}

LibraryTableModel::LibraryTableModel(const TrackList& tracks, const TableColumnSet& columns,
                                     QObject* parent)
    : QAbstractTableModel(parent), m_tracks(tracks), m_columns(columns)
{
    const auto structural = [this] {
        m_structureChanged = true;
        scheduleFlush();
    };
    connect(&m_tracks, &QAbstractItemModel::modelReset, this, [this, structural] {
        // Rows that only went leave every other track as it was: the rows that show them keep
        // their texts, the selection and the place, as after a removal.
        const TrackListSplice* splice = m_tracks.announcedSplice();
        m_tracksReset = m_tracksReset || !splice || !splice->insertedRows.empty();
        structural();
    });
    connect(&m_tracks, &QAbstractItemModel::rowsInserted, this, structural);
    connect(&m_tracks, &QAbstractItemModel::rowsRemoved, this, structural);
    connect(&m_tracks, &QAbstractItemModel::rowsMoved, this, structural);
    connect(&m_tracks, &QAbstractItemModel::dataChanged, this, &LibraryTableModel::noteChangedRows);
    rebuild();
}

void LibraryTableModel::setDisplayedIds(const QStringList& ids, bool allListed, DisplayedChange change)
{
    // The same ids again (a recompute after a changed track) keep the rows, the current row and
    // the selection anchor; the changed rows are repainted through dataChanged.
    if (m_explicitIds && *m_explicitIds == ids && m_explicitIdsListed == allListed) {
        return;
    }
    // A list every id of which is listed takes patches later: the table keeps its own.
    QStringList next = allListed ? patchableCopy(ids) : ids;
    // The lists it replaces (elsewhere when long, see letGoOfIds).
    const qsizetype replaced = std::max(m_displayed.size(), m_explicitIds ? m_explicitIds->size() : 0);
    letGoOfIds(std::exchange(m_explicitIds, std::move(next)), replaced);
    letGoOfIds(std::exchange(m_displayed, {}), replaced);
    letGoOfIds(std::exchange(m_positions, std::nullopt), replaced);
    m_explicitIdsListed = allListed;
    refreshDisplayed();
    publishRows(false, change == DisplayedChange::Any);
    Q_EMIT displayedChanged();
}

bool LibraryTableModel::patchDisplayedIds(const DisplayedEdits& edits, const QStringList& ids)
{
    if (!m_explicitIds || !m_explicitIdsListed ||
        !displayedEditsFit(edits, m_explicitIds->size(), ids.size())) {
        return false;
    }
    // The displayed list shares the explicit one: let go of it first, so that the change is
    // made in place rather than in a copy of every id (the rows have a list of their own).
    m_displayed = {};
    applyDisplayedEdits(*m_explicitIds, edits, [&ids](qsizetype i) { return ids.at(i); });
    refreshDisplayed();
    // Steps that only take ids out or put ids in say which rows came and went: with every row
    // shown after a sort, finding that out again meant indexing 50,000 rows at the first
    // analysis result. A step that swaps ids for others is worked out row by row, as is a list
    // whose tracks were all replaced.
    const bool swaps = std::any_of(edits.cbegin(), edits.cend(), [](const DisplayedEdit& edit) {
        return edit.removed > 0 && edit.inserted > 0;
    });
    if (m_tracksReset || swaps) {
        publishRows(false);
    } else {
        followEdits(edits);
    }
    Q_EMIT displayedChanged();
    return true;
}

void LibraryTableModel::followEdits(const DisplayedEdits& edits)
{
    // The rows stay the first ids of the list as each step leaves it, at most m_rowLimit.
    for (const DisplayedEdit& edit : edits) {
        const qsizetype rows = m_rowIds.size();
        if (edit.removed > 0 && edit.position < rows) {
            removeRowRange(edit.position, std::min(edit.position + edit.removed, rows) - 1);
        }
        // Ids inserted below the rows (past the limit, or past a shorter list) come with the
        // rows filled up at the end.
        if (edit.inserted > 0 && edit.position <= m_rowIds.size() && edit.position < m_rowLimit) {
            insertDisplayedRows(edit.position, std::min<qsizetype>(edit.inserted, m_rowLimit - edit.position));
        }
        if (m_rowIds.size() > m_rowLimit) {
            removeRowRange(m_rowLimit, m_rowIds.size() - 1);
        }
    }
    const qsizetype wanted = std::min<qsizetype>(m_displayed.size(), m_rowLimit);
    if (m_rowIds.size() < wanted) {
        insertDisplayedRows(m_rowIds.size(), wanted - m_rowIds.size());
    }
    Q_ASSERT(m_rowIds == m_displayed.first(wanted));
}

void LibraryTableModel::removeRowRange(qsizetype first, qsizetype last)
{
    beginRemoveRows(QModelIndex(), int(first), int(last));
    for (qsizetype i = first; i <= last; ++i) {
        m_rowOfId.remove(m_rowIds[i]);
    }
    m_rowIds.remove(first, last - first + 1);
    m_texts.erase(m_texts.begin() + first, m_texts.begin() + last + 1);
    forgetRowIndexFrom(first);
    endRemoveRows();
}

void LibraryTableModel::insertDisplayedRows(qsizetype first, qsizetype count)
{
    // The displayed list already holds the new ids where the rows take them.
    beginInsertRows(QModelIndex(), int(first), int(first + count - 1));
    m_rowIds.insert(first, count, QString());
    for (qsizetype i = first; i < first + count; ++i) {
        m_rowIds[i] = m_displayed.at(i);
    }
    std::vector<std::unique_ptr<RowTexts>> blank(static_cast<size_t>(count));
    m_texts.insert(m_texts.begin() + first, std::make_move_iterator(blank.begin()),
                   std::make_move_iterator(blank.end()));
    forgetRowIndexFrom(first);
    endInsertRows();
}

void LibraryTableModel::showAllTracks()
{
    beginResetModel();
    m_explicitIds.reset();
    rebuild();
    endResetModel();
    Q_EMIT displayedChanged();
}

int LibraryTableModel::displayedPosition(const QString& trackId) const
{
    return static_cast<int>(m_displayed.indexOf(trackId));
}

void LibraryTableModel::setRowLimit(int limit)
{
    limit = std::max(limit, 0);
    if (limit == m_rowLimit) {
        return;
    }
    const int before = rowCount();
    m_rowLimit = limit;
    const int after = std::min(displayedCount(), m_rowLimit);
    if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        rebuildRows();
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows(QModelIndex(), after, before - 1);
        rebuildRows();
        endRemoveRows();
    }
    Q_EMIT displayedChanged();
}

void LibraryTableModel::setCurrentTrackId(const std::optional<QString>& trackId)
{
    if (trackId == m_currentTrackId) {
        return;
    }
    const std::optional<QString> previous = std::exchange(m_currentTrackId, trackId);
    if (previous) {
        emitRowChanged(rowOf(*previous));
    }
    if (m_currentTrackId) {
        emitRowChanged(rowOf(*m_currentTrackId));
    }
}

void LibraryTableModel::setPlaying(bool playing)
{
    if (playing == m_isPlaying) {
        return;
    }
    m_isPlaying = playing;
    if (m_currentTrackId) {
        emitRowChanged(rowOf(*m_currentTrackId));
    }
}

const Track* LibraryTableModel::trackAt(int row) const
{
    if (row < 0 || row >= m_rowIds.size()) {
        return nullptr;
    }
    return findTrack(m_rowIds[row]);
}

const Track* LibraryTableModel::findTrack(const QString& trackId) const
{
    const Track* track = m_tracks.find(trackId);
    return track || !m_deletedTracks ? track : m_deletedTracks->find(trackId);
}

void LibraryTableModel::setDeletedTracks(const TrackList* deleted)
{
    if (deleted == m_deletedTracks) {
        return;
    }
    if (m_deletedTracks) {
        disconnect(m_deletedTracks, nullptr, this, nullptr);
    }
    m_deletedTracks = deleted;
    if (deleted) {
        // Rare changes: each one rebuilds the rows.
        const auto structural = [this] {
            m_structureChanged = true;
            m_rebuildAnyway = true;
            scheduleFlush();
        };
        connect(deleted, &QAbstractItemModel::modelReset, this, structural);
        connect(deleted, &QAbstractItemModel::rowsInserted, this, structural);
        connect(deleted, &QAbstractItemModel::rowsRemoved, this, structural);
        connect(deleted, &QAbstractItemModel::dataChanged, this, structural);
    }
}

const QHash<QString, int>& LibraryTableModel::displayedPositions() const
{
    if (!m_positions) {
        m_positions = displayPositions(m_displayed);
    }
    return *m_positions;
}

std::optional<QSet<QString>> LibraryTableModel::displayedAmong(const QSet<QString>& ids) const
{
    if (ids.isEmpty()) {
        return std::nullopt;
    }
    // Mostly every selected id is a row: then the whole list is not looked at, as long as the
    // row index is up to date or a page of rows brings it there. With every row shown, a sort or
    // a step leaves 50,000 rows to index again: the owner of the list is asked instead, or else
    // each displayed id is looked up in the selection (hashing each id once, storing none).
    if (m_rowIds.size() - m_indexedRows <= kTablePageSize &&
        std::all_of(ids.cbegin(), ids.cend(), [this](const QString& id) { return rowOf(id) >= 0; })) {
        return std::nullopt;
    }
    QSet<QString> kept;
    bool answered = m_displaysTrack && m_explicitIds && m_explicitIdsListed;
    for (auto it = ids.cbegin(); answered && it != ids.cend(); ++it) {
        const std::optional<bool> shown = m_displaysTrack(*it);
        answered = shown.has_value();
        if (shown.value_or(false)) {
            kept.insert(*it);
        }
    }
    if (!answered) {
        kept.clear();
        for (const QString& id : m_displayed) {
            if (ids.contains(id)) {
                kept.insert(id);
            }
        }
    }
    if (kept.size() == ids.size()) {
        return std::nullopt;
    }
    return kept;
}

std::vector<const Track*> LibraryTableModel::displayedTracks(const QStringList& ids) const
{
    if (ids.isEmpty()) {
        return {};
    }
    return displayedTargets(ids, displayedPositions(),
                            [this](const QString& id) { return findTrack(id); });
}

QItemSelection LibraryTableModel::selectionOf(const QSet<QString>& ids) const
{
    QItemSelection selection;
    if (ids.isEmpty()) {
        return selection;
    }
    const int lastColumn = columnCount() - 1;
    int first = -1;
    const int rows = rowCount();
    for (int row = 0; row <= rows; ++row) {
        const bool selected = row < rows && ids.contains(m_rowIds[row]);
        if (selected && first < 0) {
            first = row;
        } else if (!selected && first >= 0) {
            selection.append(QItemSelectionRange(index(first, 0), index(row - 1, lastColumn)));
            first = -1;
        }
    }
    return selection;
}

RowStatusIcon LibraryTableModel::statusIcon(const Track& track, bool isCurrent, bool isPlaying,
                                            bool marksPermissionDenied)
{
    if (isCurrent) {
        return isPlaying ? RowStatusIcon::Playing : RowStatusIcon::Paused;
    }
    if (marksPermissionDenied && track.analysisFailureReason == texts::kReasonPermissionDenied) {
        return RowStatusIcon::PermissionDenied;
    }
    if (track.analysisStatus == AnalysisStatus::Unreachable) {
        return RowStatusIcon::Unreachable;
    }
    if (track.analysisStatus == AnalysisStatus::Failed) {
        return RowStatusIcon::Failed;
    }
    return RowStatusIcon::None;
}

QString LibraryTableModel::titleTooltip(const Track& track, bool marksPermissionDenied)
{
    if (marksPermissionDenied && track.analysisFailureReason == texts::kReasonPermissionDenied) {
        return table_texts::kTooltipPermissionDenied;
    }
    if (track.analysisStatus == AnalysisStatus::Unreachable) {
        return track.analysisFailureReason.value_or(table_texts::kTooltipUnreachable);
    }
    if (track.analysisStatus == AnalysisStatus::Failed) {
        return track.analysisFailureReason.value_or(table_texts::kTooltipFailed);
    }
    return {};
}

void LibraryTableModel::flushPendingChanges()
{
    if (!m_flushScheduled) {
        return;
    }
    m_flushScheduled = false;
    const bool rebuildAnyway = std::exchange(m_rebuildAnyway, false);
    if (std::exchange(m_structureChanged, false) &&
        (rebuildAnyway || m_builtAtLive != m_tracks.structureVersion() ||
         m_builtAtDeleted != deletedStructureVersion())) {
        refreshDisplayed();
        publishRows(rebuildAnyway);
        Q_EMIT displayedChanged();
        // Rows that stayed and changed meanwhile are repainted below.
    }
    // One change over the rows it spans, as the track list announces its batches.
    if (std::exchange(m_allRowsChanged, false)) {
        m_changedIds.clear();
        if (rowCount() > 0) {
            for (std::unique_ptr<RowTexts>& texts : m_texts) {
                texts.reset();
            }
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        }
        return;
    }
    const QSet<QString> changed = std::exchange(m_changedIds, {});
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(changed.size()));
    for (const QString& id : changed) {
        const int row = rowOf(id);
        if (row < 0 || row >= rowCount()) {
            continue;
        }
        m_texts[static_cast<size_t>(row)].reset();
        rows.push_back(row);
    }
    if (rows.empty()) {
        return;
    }
    // The changed rows alone, a run of neighbours as one change: one span from the first to
    // the last would name every row between (tens of thousands with every row shown) as
    // changed to every listener. Many scattered runs go as that one span all the same.
    std::sort(rows.begin(), rows.end());
    constexpr int kMostChangedRuns = 16;
    std::vector<std::pair<int, int>> runs;
    for (const int row : rows) {
        if (!runs.empty() && runs.back().second + 1 >= row) {
            runs.back().second = row;
        } else {
            runs.emplace_back(row, row);
        }
    }
    if (runs.size() > kMostChangedRuns) {
        runs = {{rows.front(), rows.back()}};
    }
    for (const auto& [first, last] : runs) {
        Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
    }
}

int LibraryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rowIds.size());
}

int LibraryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns.count();
}

QVariant LibraryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowIds.size()) {
        return {};
    }
    const Track* track = trackAt(index.row());
    if (!track) {
        return {};
    }
    const TableColumn column = columnKind(index.column());
    const bool isCurrent = m_currentTrackId && *m_currentTrackId == track->id.value;
    const auto sent = [&] {
        RowTexts& texts = const_cast<RowTexts&>(textsOf(index.row(), *track));
        if (texts.sent < 0) {
            texts.sent = sentCount(track->id.value);
        }
        return texts.sent;
    };
    switch (role) {
        case Qt::DisplayRole:
            if (column == TableColumn::Sent) {
                const int count = sent();
                return count >= 2 ? QString::number(count) : QString();
            }
            return textsOf(index.row(), *track).text[static_cast<size_t>(index.column())];
        case MissingRole:
            return bool(textsOf(index.row(), *track).missing & (1u << index.column()));
        case Qt::ToolTipRole:
            if (column == TableColumn::Title) {
                return titleTooltip(*track, m_marksPermissionDenied);
            }
            if (column == TableColumn::Sent) {
                return sent() > 0 ? sentSummary(track->id.value) : QString();
            }
            return {};
        case Qt::AccessibleTextRole:
            if (column == TableColumn::Title) {
                return rowAccessibilityLabel(track->title, isCurrent, track->playCount);
            }
            if (column == TableColumn::Sent) {
                return QString::number(sent());
            }
            return textsOf(index.row(), *track).text[static_cast<size_t>(index.column())];
        case TrackIdRole:
            return track->id.value;
        case StatusIconRole:
            return static_cast<int>(
                statusIcon(*track, isCurrent, m_isPlaying, m_marksPermissionDenied));
        case IsCurrentRole:
            return isCurrent;
        case SentCountRole:
            return column == TableColumn::Sent ? QVariant(sent()) : QVariant();
        case PermissionDeniedRole:
            return m_marksPermissionDenied &&
                   track->analysisFailureReason == texts::kReasonPermissionDenied;
        case PlayedRole:
            return track->playCount >= 1;
        case OwnWorkRole:
            return track->isOwnWork;
        case RatingRole:
            return static_cast<int>(track->starRating);
        case ArtworkPathRole:
            return track->artworkPath.value_or(QString());
        case ArtworkVersionRole:
            return m_tracks.contains(track->id.value) || !m_deletedTracks
                       ? m_tracks.rowVersion(track->id.value)
                       : m_deletedTracks->rowVersion(track->id.value);
        default:
            return {};
    }
}

QVariant LibraryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.count()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return m_columns.at(section).header.toString();
    }
    return {};
}

Qt::ItemFlags LibraryTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

void LibraryTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.count() || !m_columns.at(column).sortable) {
        return;
    }
    Q_EMIT sortRequested(m_columns.at(column).id.toString(), order);
}

quint64 LibraryTableModel::deletedStructureVersion() const
{
    return m_deletedTracks ? m_deletedTracks->structureVersion() : 0;
}

void LibraryTableModel::rebuild()
{
    refreshDisplayed();
    rebuildRows();
}

void LibraryTableModel::refreshDisplayed()
{
    m_builtAtLive = m_tracks.structureVersion();
    m_builtAtDeleted = deletedStructureVersion();
    m_displayed.clear();
    m_positions.reset();
    if (m_explicitIds) {
        const auto listed = [this](const QString& id) {
            return m_tracks.contains(id) || (m_deletedTracks && m_deletedTracks->contains(id));
        };
        const QStringList& ids = *m_explicitIds;
        // Usually every id is listed: the list is then shared, not copied id by id.
        const auto firstMissing =
            m_explicitIdsListed ? ids.cend() : std::find_if_not(ids.cbegin(), ids.cend(), listed);
        if (firstMissing == ids.cend()) {
            m_displayed = ids;
        } else {
            m_displayed.reserve(ids.size());
            std::copy(ids.cbegin(), firstMissing, std::back_inserter(m_displayed));
            std::copy_if(firstMissing + 1, ids.cend(), std::back_inserter(m_displayed), listed);
        }
    } else {
        m_displayed.reserve(m_tracks.size());
        for (const Track& track : m_tracks.tracks()) {
            m_displayed.append(track.id.value);
        }
    }
}

void LibraryTableModel::rebuildRows()
{
    const qsizetype rows = std::min<qsizetype>(m_displayed.size(), m_rowLimit);
    // The rows are moved in place when the displayed list is patched, which changes it in
    // place too: the two share nothing.
    m_rowIds = patchableCopy(m_displayed, rows);
    m_rowOfId.clear();
    m_indexedRows = 0;
    m_scannedLookups = 0;
    m_texts.clear();
    m_texts.resize(static_cast<size_t>(rows));
}

int LibraryTableModel::rowOf(const QString& trackId) const
{
    // The first few lookups after the rows were rebuilt read the rows not indexed yet instead
    // of indexing them: a sort with every row shown asks for one row (the selection anchor's),
    // and indexing 50,000 ids for it held the sort's repaint for 15 ms. Past a few lookups (a
    // whole selection's) the rest are indexed once.
    constexpr int kScansBeforeIndexing = 4;
    if (m_indexedRows < m_rowIds.size() && m_scannedLookups < kScansBeforeIndexing) {
        ++m_scannedLookups;
        // Entries of rows from m_indexedRows on may be stale: those rows are read instead.
        if (const auto found = m_rowOfId.constFind(trackId);
            found != m_rowOfId.cend() && found.value() < m_indexedRows) {
            return found.value();
        }
        const auto tail = m_rowIds.cbegin() + m_indexedRows;
        const auto at = std::find(tail, m_rowIds.cend(), trackId);
        return at == m_rowIds.cend() ? -1 : static_cast<int>(at - m_rowIds.cbegin());
    }
    indexRows();
    return m_rowOfId.value(trackId, -1);
}

void LibraryTableModel::indexRows() const
{
    if (m_indexedRows >= m_rowIds.size()) {
        return;
    }
    m_rowOfId.reserve(m_rowIds.size());
    for (qsizetype row = m_indexedRows; row < m_rowIds.size(); ++row) {
        m_rowOfId.insert(m_rowIds[row], static_cast<int>(row));
    }
    m_indexedRows = m_rowIds.size();
}

void LibraryTableModel::publishRows(bool reset, bool tryMoves)
{
    reset = std::exchange(m_tracksReset, false) || reset;
    if (!reset) {
        // Compared in place: a copy of 50,000 ids only to compare them cost a full view's sort
        // 5 ms.
        const qsizetype rows = std::min<qsizetype>(m_displayed.size(), m_rowLimit);
        if (rows == m_rowIds.size() &&
            std::equal(m_rowIds.cbegin(), m_rowIds.cend(), m_displayed.cbegin())) {
            return;
        }
        if (tryMoves && moveRowsTo(m_displayed.first(rows))) {
            return;
        }
    }
    m_changedIds.clear();
    m_allRowsChanged = false;
    beginResetModel();
    rebuildRows();
    endResetModel();
}

namespace {

// The place in old[head, oldEnd) of each id of next[head, newEnd), -1 where it has none.
// Ids are mostly copies of the list's own ids, sharing their text: those are matched by the
// text's address, which reads no text (hashing 50,000 ids' texts held a sort or a cancelled
// run's return for tens of milliseconds). Only the ids left over are matched by their text.
std::vector<int> oldPlaces(const QStringList& old, qsizetype head, qsizetype oldEnd,
                           const QStringList& next, qsizetype newEnd)
{
    const auto address = [](const QString& id) { return reinterpret_cast<quintptr>(id.constData()); };
    QHash<quintptr, int> byAddress;
    byAddress.reserve(oldEnd - head);
    for (qsizetype row = head; row < oldEnd; ++row) {
        byAddress.insert(address(old[row]), static_cast<int>(row));
    }
    std::vector<int> places(static_cast<size_t>(std::max<qsizetype>(newEnd - head, 0)), -1);
    std::vector<char> matched(static_cast<size_t>(std::max<qsizetype>(oldEnd - head, 0)), 0);
    qsizetype unmatched = 0;
    for (qsizetype i = head; i < newEnd; ++i) {
        const auto found = byAddress.constFind(address(next[i]));
        // The same address and length: the same text.
        if (found != byAddress.cend() && old[found.value()].size() == next[i].size()) {
            places[size_t(i - head)] = found.value();
            matched[size_t(found.value() - head)] = 1;
        } else {
            ++unmatched;
        }
    }
    if (unmatched == 0) {
        return places;
    }
    QHash<QString, int> byText;
    for (qsizetype row = head; row < oldEnd; ++row) {
        if (!matched[size_t(row - head)]) {
            byText.insert(old[row], static_cast<int>(row));
        }
    }
    if (byText.isEmpty()) {
        return places;
    }
    for (qsizetype i = head; i < newEnd; ++i) {
        if (int& place = places[size_t(i - head)]; place < 0) {
            place = byText.value(next[i], -1);
        }
    }
    return places;
}

}  // namespace

bool LibraryTableModel::moveRowsTo(const QStringList& next)
{
    // Rows equal at both ends stay where they are (a track that came or went leaves the rest of
    // 50,000 rows as they were): only the rows between are compared.
    const qsizetype oldCount = m_rowIds.size();
    const qsizetype newCount = next.size();
    qsizetype head = 0;
    while (head < oldCount && head < newCount && m_rowIds[head] == next[head]) {
        ++head;
    }
    qsizetype tail = 0;
    while (tail < oldCount - head && tail < newCount - head &&
           m_rowIds[oldCount - 1 - tail] == next[newCount - 1 - tail]) {
        ++tail;
    }
    const qsizetype oldEnd = oldCount - tail;  // the old rows between: [head, oldEnd)
    const qsizetype newEnd = newCount - tail;  // and the new ones: [head, newEnd)
    // Between them, the rows that stay in place: the longest run of old rows that `next` keeps
    // in the same order (a longest increasing subsequence of their old row numbers). Every
    // other row goes, and every row of `next` not among them comes (a track whose sort value
    // changed does both).
    const std::vector<int> placeOf = oldPlaces(m_rowIds, head, oldEnd, next, newEnd);
    std::vector<int> oldRows;   // old row of each id of `next` that was a row, in next's order
    std::vector<qsizetype> at;  // its index in `next`
    for (qsizetype i = head; i < newEnd; ++i) {
        if (const int row = placeOf[size_t(i - head)]; row >= 0) {
            oldRows.push_back(row);
            at.push_back(i);
        }
    }
    std::vector<int> tails;  // tails[k]: index into oldRows ending the best run of k + 1
    std::vector<int> before(oldRows.size(), -1);
    for (int j = 0; j < static_cast<int>(oldRows.size()); ++j) {
        const auto place = std::lower_bound(tails.begin(), tails.end(), oldRows[size_t(j)],
                                            [&oldRows](int t, int row) { return oldRows[size_t(t)] < row; });
        if (place != tails.begin()) {
            before[size_t(j)] = *(place - 1);
        }
        if (place == tails.end()) {
            tails.push_back(j);
        } else {
            *place = j;
        }
    }
    // Which old rows and which places of `next` between the ends stay, by position.
    std::vector<bool> oldStays(static_cast<size_t>(oldEnd - head), false);
    std::vector<bool> newStays(static_cast<size_t>(newEnd - head), false);
    qsizetype staying = head + tail;
    for (int j = tails.empty() ? -1 : tails.back(); j >= 0; j = before[size_t(j)]) {
        oldStays[static_cast<size_t>(oldRows[size_t(j)] - head)] = true;
        newStays[static_cast<size_t>(at[size_t(j)] - head)] = true;
        ++staying;
    }
    // Runs of rows that go and of rows that come; many runs, or few rows staying (a new sort,
    // a new filter), reset.
    constexpr int kMostRuns = 16;
    const auto runsOf = [](const std::vector<bool>& stays) {
        int runs = 0;
        for (size_t i = 0; i < stays.size(); ++i) {
            runs += !stays[i] && (i == 0 || stays[i - 1]) ? 1 : 0;
        }
        return runs;
    };
    if (staying * 2 < oldCount || runsOf(oldStays) + runsOf(newStays) > kMostRuns) {
        return false;
    }
    const auto inPlace = [head](const std::vector<bool>& stays, qsizetype i) {
        return i < head || i - head >= static_cast<qsizetype>(stays.size()) ||
               stays[static_cast<size_t>(i - head)];
    };
    // Removed from the bottom up, so that the rows above keep their numbers.
    for (qsizetype last = oldEnd - 1; last >= head;) {
        if (inPlace(oldStays, last)) {
            --last;
            continue;
        }
        qsizetype first = last;
        while (first > head && !inPlace(oldStays, first - 1)) {
            --first;
        }
        removeRowRange(first, last);
        last = first - 1;
    }
    // Then inserted from the top down: the rows above each run already match `next`.
    for (qsizetype first = head; first < newEnd;) {
        if (inPlace(newStays, first)) {
            ++first;
            continue;
        }
        qsizetype end = first + 1;
        while (end < newEnd && !inPlace(newStays, end)) {
            ++end;
        }
        insertDisplayedRows(first, end - first);
        first = end;
    }
    return true;
}

void LibraryTableModel::scheduleFlush()
{
    if (m_flushScheduled) {
        return;
    }
    m_flushScheduled = true;
    QMetaObject::invokeMethod(this, &LibraryTableModel::flushPendingChanges, Qt::QueuedConnection);
}

void LibraryTableModel::noteChangedRows(const QModelIndex& first, const QModelIndex& last)
{
    m_tracks.forEachChangedRow(first.row(), last.row(), [this](int row) {
        if (m_allRowsChanged) {
            return;
        }
        // More changes than rows shown (a pass over the whole library): every row is
        // repainted, cheaper than noting and finding tens of thousands of ids.
        if (m_changedIds.size() > std::max<qsizetype>(rowCount(), kFewChangedRows)) {
            m_allRowsChanged = true;
            m_changedIds.clear();
            return;
        }
        m_changedIds.insert(m_tracks.at(row).id.value);
    });
    scheduleFlush();
}

const LibraryTableModel::RowTexts& LibraryTableModel::textsOf(int row, const Track& track) const
{
    std::unique_ptr<RowTexts>& slot = m_texts[static_cast<size_t>(row)];
    if (!slot) {
        auto texts = std::make_unique<RowTexts>();
        for (int column = 0; column < m_columns.count(); ++column) {
            CellText cell = cellText(track, columnKind(column));
            texts->text[static_cast<size_t>(column)] = std::move(cell.text);
            if (cell.missing) {
                texts->missing |= 1u << column;
            }
        }
        slot = std::move(texts);
    }
    return *slot;
}

void LibraryTableModel::emitRowChanged(int row)
{
    if (row < 0 || row >= rowCount()) {
        return;
    }
    m_texts[static_cast<size_t>(row)].reset();
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int LibraryTableModel::sentCount(const QString&) const { return 0; }

QString LibraryTableModel::sentSummary(const QString&) const { return {}; }

void LibraryTableModel::invalidateSentColumn()
{
    const int column = m_columns.indexOf(TableColumn::Sent);
    if (column < 0 || rowCount() == 0) {
        return;
    }
    for (const std::unique_ptr<RowTexts>& texts : m_texts) {
        if (texts) {
            texts->sent = -1;
        }
    }
    Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column));
}

}  // namespace quelto::library
