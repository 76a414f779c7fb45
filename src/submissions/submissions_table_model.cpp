/*
 * Presents the store's submissions as a filtered, sorted table without copying the records.
 * m_visible maps each table row to a store row, and rebuild() recomputes it inside a model reset
 * when the store, the filter or the sort changes. Date texts are cached by store row and filled
 * when data() first needs them. Track and label changes repaint one column, because neither filter
 * nor order depends on them.
 */
#include "submissions/submissions_table_model.h"

#include <algorithm>

#include "labels/labels_view_model.h"
#include "library/track_list.h"
#include "submissions/submission_rules.h"
#include "submissions/submission_texts.h"
#include "submissions/submissions_view_model.h"

namespace quelto::submissions {
namespace {

using storage::Submission;
using storage::SubmissionStatus;

// Returns a reference, so an absent text needs an object that outlives the call; the static one
// serves all of them.
const QString& orEmpty(const std::optional<QString>& text)
{
    static const QString empty;
    return text ? *text : empty;
}

// The stored text a date column sorts and shows; the Created column's is never absent.
const QString& storedDate(const Submission& s, int column)
{
    switch (column) {
        case SubmissionsTableModel::Submitted:
            return orEmpty(s.submittedAt);
        case SubmissionsTableModel::Responded:
            return orEmpty(s.responseAt);
        case SubmissionsTableModel::Accepted:
            return orEmpty(s.acceptedAt);
        case SubmissionsTableModel::Released:
            return orEmpty(s.releaseDate);
        default:
            return s.createdAt;
    }
}

// The status's place in the order of its raw texts: accepted, draft, rejected, released,
// responded, submitted.
int statusTextRank(SubmissionStatus status)
{
    switch (status) {
        case SubmissionStatus::Accepted:
            return 0;
        case SubmissionStatus::Draft:
            return 1;
        case SubmissionStatus::Rejected:
            return 2;
        case SubmissionStatus::Released:
            return 3;
        case SubmissionStatus::Responded:
            return 4;
        case SubmissionStatus::Submitted:
            return 5;
    }
    // Reached only by a value outside the enumerators, which then ranks with accepted.
    return 0;
}

}  // namespace

SubmissionsTableModel::SubmissionsTableModel(SubmissionsViewModel& store,
                                             const library::TrackList* tracks,
                                             labels::LabelsViewModel* labels, QObject* parent)
    : QAbstractTableModel(parent), m_store(store), m_tracks(tracks), m_labels(labels)
{
    // The whole list may differ, so a cached text may belong to another record. The cache is
    // emptied first because the resize in rebuild() keeps the entries it finds.
    connect(&store, &SubmissionsViewModel::submissionsChanged, this, [this] {
        m_dates.clear();
        rebuild();
    });
    // `row` is a store row. One cache entry is marked for refilling, but the table is still
    // rebuilt: a new status or date can move the record or filter it out.
    connect(&store, &SubmissionsViewModel::submissionReplaced, this, [this](int row) {
        if (row >= 0 && row < static_cast<int>(m_dates.size())) {
            m_dates[static_cast<size_t>(row)].filled = false;
        }
        rebuild();
    });
    if (m_tracks) {
        // Titles and artists are looked up on each data() call, so a repaint is enough to show the
        // new ones.
        const auto repaintTracks = [this] { repaintColumn(Track); };
        connect(m_tracks, &QAbstractItemModel::modelReset, this, repaintTracks);
        connect(m_tracks, &QAbstractItemModel::dataChanged, this, repaintTracks);
        connect(m_tracks, &QAbstractItemModel::rowsInserted, this, repaintTracks);
        connect(m_tracks, &QAbstractItemModel::rowsRemoved, this, repaintTracks);
    }
    if (m_labels) {
        connect(m_labels, &labels::LabelsViewModel::labelsChanged, this, [this] {
            // The names must be refreshed before the repaint, since data() reads them from
            // m_labelNames.
            followLabels();
            repaintColumn(Label);
        });
    }
    followLabels();
    rebuild();
}

void SubmissionsTableModel::followLabels()
{
    m_labelNames.clear();
    if (!m_labels) {
        return;
    }
    // The first label with an id wins, as a scan of the list would find it.
    for (const labels::Label& label : m_labels->labels()) {
        if (!m_labelNames.contains(label.id.value)) {
            m_labelNames.insert(label.id.value, label.name);
        }
    }
}

void SubmissionsTableModel::repaintColumn(Column column)
{
    // With no visible rows the last index would be row -1, so no signal is sent.
    if (!m_visible.empty()) {
        Q_EMIT dataChanged(index(0, column), index(visibleCount() - 1, column));
    }
}

void SubmissionsTableModel::setStatusFilter(const QSet<SubmissionStatus>& filter)
{
    // Skips a reset that would change nothing but still make views drop their selection.
    if (filter == m_filter) {
        return;
    }
    m_filter = filter;
    rebuild();
}

void SubmissionsTableModel::toggleStatus(SubmissionStatus status)
{
    QSet<SubmissionStatus> next = m_filter;
    // remove() tells whether the status was in the set. With {Draft, Accepted}, toggling Draft
    // leaves {Accepted}; toggling Accepted next leaves the empty set, which shows every status.
    if (!next.remove(status)) {
        next.insert(status);
    }
    setStatusFilter(next);
}

void SubmissionsTableModel::sort(int column, Qt::SortOrder order)
{
    if (!isSortable(column) || column >= kColumnCount) {
        return;
    }
    if (column == m_sortColumn && order == m_sortOrder) {
        return;
    }
    m_sortColumn = column;
    m_sortOrder = order;
    rebuild();
}

// Filters, sorts, then indexes the rows by id. All of it stays between beginResetModel and
// endResetModel, so views don't read half-built rows.
void SubmissionsTableModel::rebuild()
{
    beginResetModel();
    const std::vector<Submission>& all = m_store.submissions();
    m_visible.clear();
    m_visible.reserve(all.size());
    for (int row = 0; row < static_cast<int>(all.size()); ++row) {
        if (m_filter.isEmpty() || m_filter.contains(all[static_cast<size_t>(row)].status)) {
            m_visible.push_back(row);
        }
    }
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    if (m_sortColumn == Status) {
        // Descending swaps the comparison instead of reversing the result, so ties keep the
        // store's order both ways: store rows 0 and 3, both drafts, stay 0 before 3.
        std::stable_sort(m_visible.begin(), m_visible.end(), [&](int a, int b) {
            const int ra = statusTextRank(all[static_cast<size_t>(a)].status);
            const int rb = statusTextRank(all[static_cast<size_t>(b)].status);
            return descending ? rb < ra : ra < rb;
        });
    } else {
        const int column = m_sortColumn;
        std::stable_sort(m_visible.begin(), m_visible.end(), [&](int a, int b) {
            // Compares the stored texts, not the shown ones, whose short local format would not
            // sort by time. An absent date counts as empty text: first when ascending, last when
            // descending.
            const int c = QString::compare(storedDate(all[static_cast<size_t>(a)], column),
                                           storedDate(all[static_cast<size_t>(b)], column));
            return descending ? c > 0 : c < 0;
        });
    }
    m_visibleRows.clear();
    m_visibleRows.reserve(static_cast<qsizetype>(m_visible.size()));
    for (int row = 0; row < static_cast<int>(m_visible.size()); ++row) {
        // Filled after the sort, which decides the table row that each id gets.
        m_visibleRows.insert(all[static_cast<size_t>(m_visible[static_cast<size_t>(row)])].id.value,
                             row);
    }
    // Sized by the store, not by the visible rows, so texts already cached survive a new filter or
    // sort. It must cover every store row before views read again.
    m_dates.resize(all.size());
    endResetModel();
}

// Goes from table row to store row to record. `row` must lie between 0 and visibleCount() - 1; the
// reference points into the store's own list.
const Submission& SubmissionsTableModel::submissionAt(int row) const
{
    return m_store.submissions()[static_cast<size_t>(m_visible[static_cast<size_t>(row)])];
}

QString SubmissionsTableModel::idAt(int row) const
{
    return submissionAt(row).id.value;
}

QStringList SubmissionsTableModel::visibleIds() const
{
    QStringList ids;
    ids.reserve(visibleCount());
    for (int row = 0; row < visibleCount(); ++row) {
        ids << idAt(row);
    }
    return ids;
}

// Takes a store row, unlike submissionAt. The first request for a row formats all its dates, and
// later ones reuse them.
const SubmissionsTableModel::DateTexts& SubmissionsTableModel::datesOf(int storeRow) const
{
    DateTexts& dates = m_dates[static_cast<size_t>(storeRow)];
    if (!dates.filled) {
        const Submission& s = m_store.submissions()[static_cast<size_t>(storeRow)];
        for (int column = Submitted; column <= Created; ++column) {
            const QString& stored = storedDate(s, column);
            // An absent milestone is kept as a null string, which data() tells apart from a text
            // to show.
            dates.text[static_cast<size_t>(column - Submitted)] =
                stored.isEmpty() && column != Created ? QString() : displayDate(stored);
        }
        dates.filled = true;
    }
    return dates;
}

int SubmissionsTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell, and cells in a flat table have no children.
    return parent.isValid() ? 0 : visibleCount();
}

int SubmissionsTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant SubmissionsTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= visibleCount()) {
        return {};
    }
    const int storeRow = m_visible[static_cast<size_t>(index.row())];
    const Submission& s = m_store.submissions()[static_cast<size_t>(storeRow)];
    const int column = index.column();
    // This role and the next are answered before the column is looked at, so any cell of a row
    // gives its id and status.
    if (role == IdRole) {
        return s.id.value;
    }
    if (role == StatusRole) {
        return static_cast<int>(s.status);
    }
    if (column == Track) {
        const storage::Track* track = m_tracks ? m_tracks->find(s.trackId.value) : nullptr;
        if (role == Qt::DisplayRole) {
            return track && track->title ? *track->title : texts::kMissing;
        }
        if (role == ArtistRole) {
            return track && track->artist ? *track->artist : texts::kUnknownArtist;
        }
        if (role == MissingRole) {
            // A track that is found but has no title counts as missing too, matching the dash
            // shown for it.
            return !(track && track->title);
        }
        return {};
    }
    if (column == Label) {
        const auto name = m_labelNames.constFind(s.labelId.value);
        if (role == Qt::DisplayRole) {
            return name == m_labelNames.cend() ? texts::kMissing : *name;
        }
        if (role == MissingRole) {
            return name == m_labelNames.cend();
        }
        return {};
    }
    if (column == Status) {
        if (role == Qt::DisplayRole) {
            return storage::submissionStatusTitle(s.status);
        }
        if (role == MissingRole) {
            return false;
        }
        return {};
    }
    // The columns handled above have all returned, so a date column is left; counting from
    // Submitted gives its place in the cache.
    const QString& shown = datesOf(storeRow).text[static_cast<size_t>(column - Submitted)];
    if (role == Qt::DisplayRole) {
        return shown.isNull() ? texts::kMissing : shown;
    }
    if (role == MissingRole) {
        return shown.isNull();
    }
    if (role == ReleasedMarkRole) {
        return column == Released && !shown.isNull();
    }
    return {};
}

QVariant SubmissionsTableModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // Indexed by section, so the titles must follow the order of the Column values.
    static const std::array<QString, kColumnCount> titles = {
        texts::kColumnTrack,     texts::kColumnLabel,    texts::kColumnStatus,
        texts::kColumnSubmitted, texts::kColumnResponded, texts::kColumnAccepted,
        texts::kColumnReleased,  texts::kColumnCreated,
    };
    return section >= 0 && section < kColumnCount ? QVariant(titles[static_cast<size_t>(section)])
                                                  : QVariant();
}

}  // namespace quelto::submissions
