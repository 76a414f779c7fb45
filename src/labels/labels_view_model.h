#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <vector>

#include "labels/label_record.h"
#include "platform/result.h"

namespace quelto::storage {
class DatabaseManager;
class LockedOutRetry;
}

namespace quelto::labels {

// The one observable store of the live labels, ordered by name (byte-wise, so capitals come
// first). Views read labels() and change labels only through the operations below.
//
// Lives on the GUI thread. Each operation takes its timestamp at once, runs its database work
// on the pool's threads and comes back to this object's thread to publish; the returned future
// finishes after that. Operations never fail to their caller: an error is logged on the
// database logger with the operation's stage and labels() stays as it was. Operations are not
// serialised against each other: two overlapping loads publish in the order they finish.
//
// The app connects the custom-curve-changed event to load().
class LabelsViewModel : public QObject {
    Q_OBJECT
public:
    explicit LabelsViewModel(storage::DatabaseManager& database, QObject* parent = nullptr);

    const std::vector<Label>& labels() const { return m_labels; }

    // Reads the live labels and replaces labels() with them.
    QFuture<void> load();
    // Creates an auto-created label for every track label text that names no live label, all
    // in one transaction, then reads the live labels again; labels() is published again only
    // when they differ from it (at launch the backfill follows a load, and rebuilding every
    // view of 2,000 unchanged labels stalled the window just after its first rows). A write that another process's lock keeps out runs
    // again after a back-off until it goes through (storage::LockedOutRetry).
    QFuture<void> backfillFromTracks();
    // Soft-deletes the label (no row is no error), then load()s.
    QFuture<void> deleteLabel(const LabelId& id);
    // Writes the whole label with updatedAt = now through the column-tolerant writer (a
    // soft-deleted row comes back to life with the label's absent deletedAt), then replaces the
    // element with that id in place, without re-sorting. A row that no longer exists fails.
    QFuture<void> update(const Label& label);
    // Writes only the columns in which `draft` differs from `base` (the stored label the edit
    // started from), plus updated_at = now, then re-reads the row and replaces the element with
    // it in place. Values merged into the row meanwhile by others (a track's genre, a rating)
    // survive. A row that no longer exists fails.
    QFuture<void> updateChangedFields(const Label& base, const Label& draft);
    // Inserts the new label, then load()s. The future gives whether the insert succeeded; a
    // failure is logged under "label_create" and nothing is reloaded. The work continues with
    // this store as its context, whoever asked for it.
    QFuture<bool> create(const Label& label);
    // The names of the soft-deleted labels (still unique in the table); empty when the read
    // fails, which is logged.
    QFuture<QStringList> softDeletedNames();
    // Writes the rating clamped to 0..5 with updated_at = now, then patches the element.
    QFuture<void> setRating(const LabelId& id, qint64 rating);
    // The same rating for many labels in one transaction with one publish: all are written or,
    // when the write fails, none (logged under the rating stage).
    QFuture<void> setRatings(const std::vector<LabelId>& ids, qint64 rating);

Q_SIGNALS:
    // labels() was replaced or one element patched.
    void labelsChanged();

private:
    enum class Publish { Always, WhenChanged };
    QFuture<void> load(Publish publish);
    Label* find(const LabelId& id);
    // load() once `written` succeeded; its failure is logged under `stage` instead.
    template <class T>
    QFuture<void> reloadAfter(QFuture<Result<T>> written, const QString& stage);

    static constexpr int kBackfillRetry = 0;

    storage::DatabaseManager& m_database;
    std::vector<Label> m_labels;
    storage::LockedOutRetry* m_lockedOut;
};

}  // namespace quelto::labels
