#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "storage/submission_record.h"

namespace quelto::library {
class TrackList;
}

namespace quelto::labels {
class LabelsViewModel;
}

namespace quelto::submissions {

class SubmissionsViewModel;

// The A&R Tracker's rows: indexes into the store's list, kept when the status filter allows
// them, then stably sorted by the sort column's stored text (plain UTF-16 order; a missing
// date is the empty text, so it comes first ascending). Rebuilt (one model reset) when the
// store publishes, the filter changes or the sort changes.
//
// Cells are read on demand: the track by TrackList::find, the label from a name table rebuilt
// when the labels change, the shown dates from a per-row cache filled on first paint and
// dropped on every publication. A change of the tracks or labels repaints its column alone.
class SubmissionsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Track, Label, Status, Submitted, Responded, Accepted, Released, Created };
    static constexpr int kColumnCount = 8;

    enum Role {
        IdRole = Qt::UserRole + 1,  // the submission id
        ArtistRole,                 // Track column: the artist line ("Unknown Artist")
        StatusRole,                 // int of the SubmissionStatus
        MissingRole,                // bool: the cell shows the en dash
        ReleasedMarkRole,           // Released column: a release date is shown
    };

    SubmissionsTableModel(SubmissionsViewModel& store, const library::TrackList* tracks,
                          labels::LabelsViewModel* labels, QObject* parent = nullptr);

    // --- the tab's state ---
    const QSet<storage::SubmissionStatus>& statusFilter() const { return m_filter; }
    void setStatusFilter(const QSet<storage::SubmissionStatus>& filter);
    // Adds the status when absent, removes it when present.
    void toggleStatus(storage::SubmissionStatus status);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    static bool isSortable(int column) { return column != Track && column != Label; }

    // --- the visible rows ---
    int visibleCount() const { return static_cast<int>(m_visible.size()); }
    const storage::Submission& submissionAt(int row) const;
    QString idAt(int row) const;
    // -1 when the id is not visible.
    int rowOfId(const QString& id) const { return m_visibleRows.value(id, -1); }
    QStringList visibleIds() const;

    // --- QAbstractItemModel ---
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Track and Label are not sortable: sorting by them changes nothing.
    void sort(int column, Qt::SortOrder order) override;

    // Filter and sort again (a model reset).
    void rebuild();

private:
    struct DateTexts {
        std::array<QString, 5> text;  // Submitted, Responded, Accepted, Released, Created
        bool filled = false;
    };
    const DateTexts& datesOf(int storeRow) const;
    void followLabels();
    void repaintColumn(Column column);

    SubmissionsViewModel& m_store;
    const library::TrackList* m_tracks;
    labels::LabelsViewModel* m_labels;
    QHash<QString, QString> m_labelNames;
    QSet<storage::SubmissionStatus> m_filter;
    int m_sortColumn = Created;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    std::vector<int> m_visible;       // store rows
    QHash<QString, int> m_visibleRows;  // id -> visible row
    mutable std::vector<DateTexts> m_dates;  // by store row
};

}  // namespace quelto::submissions
