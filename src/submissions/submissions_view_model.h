#pragma once

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "storage/submission_record.h"

namespace quelto::storage {
class DatabaseManager;
}

namespace quelto::submissions {

// My Tracks' "Sent": the rows of each track's submissions in one published list, in list
// order. Built once per publication: one hash entry per track and a chain through the rows.
class TrackSubmissionIndex {
public:
    static TrackSubmissionIndex build(const std::vector<storage::Submission>& submissions);
    QList<int> rowsOf(const QString& trackId) const;
    bool contains(const QString& trackId) const { return m_first.contains(trackId); }

private:
    QHash<QString, int> m_first;  // track id -> its first row
    std::vector<int> m_next;      // row -> the track's next row, -1 after its last
};

// The one observable store of the live demo submissions, newest first (by created_at text),
// and the only road by which the program creates, saves or deletes one.
//
// Lives on the GUI thread. Each operation takes its timestamp at once, runs its database work
// on the pool's threads and resumes here (awaitOn) to publish. Operations never fail to their
// caller: a failure is logged on the database logger under the operation's stage and the list
// stays as it was; with no library open they log the same way. Operations are not serialised
// against each other: overlapping loads publish in the order they finish.
//
// Publication: submissionsChanged() after the whole list is replaced (every load),
// submissionReplaced(row) after a saved record took the place of one element.
class SubmissionsViewModel : public QObject {
    Q_OBJECT
public:
    using Submission = storage::Submission;
    using TrackLabelPair = QPair<QString, QString>;  // (track id, label id)

    explicit SubmissionsViewModel(storage::DatabaseManager& database, QObject* parent = nullptr);

    // --- reading (valid until the next publication) ---
    const std::vector<Submission>& submissions() const { return m_submissions; }
    // The row of the live submission with that id, -1 when there is none.
    int rowOf(const QString& id) const { return m_rows.value(id, -1); }
    const Submission* find(const QString& id) const;
    // My Tracks' "Sent": the rows of the submissions of one track, in list order; rebuilt on
    // every publication.
    QList<int> rowsOfTrack(const QString& trackId) const { return m_sent.rowsOf(trackId); }
    const TrackSubmissionIndex& sentIndex() const { return m_sent; }
    std::vector<Submission> submissionsOfTrack(const QString& trackId) const;
    // Every (track id, label id) that a live submission joins; made on first use after each
    // publication.
    const QSet<TrackLabelPair>& livePairs() const;
    bool hasLivePair(const QString& trackId, const QString& labelId) const
    {
        return livePairs().contains(TrackLabelPair(trackId, labelId));
    }

    // --- operations ---
    // Reads the live submissions and replaces the list with them.
    QCoro::Task<> load();
    // Inserts a new draft for the track and label (neither is checked), then loads. The new
    // record as built (upper-case UUID, createdAt = updatedAt = now), or none on failure.
    QCoro::Task<std::optional<Submission>> create(QString trackId, QString labelId);
    // create(), then openInTracker(id) when a record came back.
    QCoro::Task<> createAndOpen(QString trackId, QString labelId);
    // One draft per track id for one label, in one write: a row that fails is logged under
    // "submission_create" and left out, the others are kept; one load after. The records
    // made, in the order of `trackIds`.
    QCoro::Task<std::vector<Submission>> createMany(QStringList trackIds, QString labelId);
    // Saves the record (status as the caller set it) with updatedAt = now, then replaces the
    // element with its id in place (no reload, no re-sort). A row that is gone or was
    // soft-deleted meanwhile is not written: the save fails and a deleted submission stays
    // deleted.
    QCoro::Task<> update(Submission edited);
    // Soft-deletes the submission (no row is no error), then loads.
    QCoro::Task<> remove(QString id);
    // Soft-deletes every id in one transaction (500 ids a statement), then loads once.
    QCoro::Task<> removeMany(QStringList ids);

Q_SIGNALS:
    void submissionsChanged();
    void submissionReplaced(int row);
    // A submission made by createAndOpen(): the tracker should come to the front and show it.
    void openInTracker(const QString& submissionId);

private:
    void publish(std::vector<Submission> submissions);

    storage::DatabaseManager& m_database;
    std::vector<Submission> m_submissions;
    void reindex();

    QHash<QString, int> m_rows;  // id -> row
    TrackSubmissionIndex m_sent;
    mutable std::optional<QSet<TrackLabelPair>> m_livePairs;
};

}  // namespace quelto::submissions
