#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "storage/track_record.h"

namespace quelto::library {

// One published list of tracks (the library list, Recently Deleted), as an item model on the
// GUI thread. Rows are tracks, at most one per id; a lookup by id is a hash probe.
//
// Changes are announced exactly: a whole new list resets the model; one replaced track emits
// dataChanged for its row alone, an added or removed track the matching row insertion or
// removal. So a view over 50,000 tracks follows one analysis result without a rebuild.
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
    const storage::Track& at(int row) const { return m_tracks[static_cast<size_t>(row)]; }
    // -1 when no track has that id.
    int rowOf(const QString& trackId) const { return m_rows.value(trackId, -1); }
    bool contains(const QString& trackId) const { return m_rows.contains(trackId); }
    // The track with that id, or null. The pointer is valid until the list next changes.
    const storage::Track* find(const QString& trackId) const;

    // --- changing; each emits its own model signals ---

    // Takes the whole list. Tracks after the first with the same id are dropped.
    void replaceAll(std::vector<storage::Track> tracks);
    // Replaces the track with track.id; false (and nothing changes) when there is none.
    bool replace(const storage::Track& track);
    void append(const storage::Track& track);
    void prepend(const storage::Track& track);
    // Removes the track with that id; false when there is none.
    bool remove(const QString& trackId);

    // Many tracks at once, for actions on a large selection. Ids the list does not hold are
    // skipped. A few contiguous runs are announced run by run; a scattered set is announced as
    // one change over the rows it spans (replace) or as a reset (remove), so that listeners
    // do one pass instead of one per track. The number replaced or removed.
    int replaceMany(const std::vector<storage::Track>& tracks);
    int removeMany(const QStringList& trackIds);
    // Above this many runs a batch is announced as one change.
    static constexpr int kMaxAnnouncedRuns = 16;

    // --- QAbstractItemModel ---
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void reindexFrom(int row);

    std::vector<storage::Track> m_tracks;
    QHash<QString, int> m_rows;  // id -> row
};

}  // namespace quelto::library
