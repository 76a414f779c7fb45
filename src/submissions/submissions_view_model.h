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

// Lookups over one published list of submissions, rebuilt with every publication: the row of
// each id, the rows of each track (My Tracks' "Sent", in list order) and every (track id,
// label id) that a live submission joins.
struct SubmissionIndexes {
    using TrackLabelPair = QPair<QString, QString>;

    QHash<QString, int> rows;
    QHash<QString, QList<int>> rowsByTrack;
    QSet<TrackLabelPair> livePairs;

    static SubmissionIndexes build(const std::vector<storage::Submission>& submissions);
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
    using TrackLabelPair = SubmissionIndexes::TrackLabelPair;  // (track id, label id)

    explicit SubmissionsViewModel(storage::DatabaseManager& database, QObject* parent = nullptr);

    // --- reading (valid until the next publication) ---
    const std::vector<Submission>& submissions() const { return m_submissions; }
    // The row of the live submission with that id, -1 when there is none.
    int rowOf(const QString& id) const { return m_indexes.rows.value(id, -1); }
    const Submission* find(const QString& id) const;
    // My Tracks' "Sent": the rows of the submissions of one track, in list order; rebuilt on
    // every publication.
    QList<int> rowsOfTrack(const QString& trackId) const
    {
        return m_indexes.rowsByTrack.value(trackId);
    }
    std::vector<Submission> submissionsOfTrack(const QString& trackId) const;
    // Every (track id, label id) that a live submission joins; rebuilt on every publication.
    const QSet<TrackLabelPair>& livePairs() const { return m_indexes.livePairs; }
    bool hasLivePair(const QString& trackId, const QString& labelId) const
    {
        return m_indexes.livePairs.contains(TrackLabelPair(trackId, labelId));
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
    SubmissionIndexes m_indexes;
};

}  // namespace quelto::submissions
