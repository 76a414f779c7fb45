/*
 * Keeps an in-memory list of labels in step with the labels table. A change goes to the database
 * through writeOn(), and its result comes back through thenOn() to this object, where the list is
 * touched. Deleting, creating and backfilling read the whole list again through load(), while
 * edits and ratings patch the element that find() gives and emit labelsChanged(). Memory changes
 * only after the write has succeeded, so the list never shows a value that the database refused.
 */
#include "labels/labels_view_model.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>

#include "platform/context_await.h"
#include "platform/logger.h"
#include "labels/label_editing.h"
#include "labels/label_enrichment.h"
#include "labels/labels_strings.h"
#include "storage/row_writers.h"
#include "platform/values.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/record_io.h"
#include "storage/locked_out_retry.h"

namespace quelto::labels {
namespace {

// The timestamps come first and the id last, so the value list in deleteLabel() must keep this
// order.
constexpr const char* kSoftDelete = "UPDATE labels SET deleted_at = ?, updated_at = ? WHERE id = ?";
constexpr const char* kSoftDeletedNames = "SELECT name FROM labels WHERE deleted_at IS NOT NULL";
constexpr const char* kSetRating = "UPDATE labels SET rating = ?, updated_at = ? WHERE id = ?";

// Gives a missing library the form of a database error, so the continuations log it like any
// failed read or write.
Error noLibraryError()
{
    return Error{QStringLiteral("database"), 0, strings::kLibraryNotOpen, false};
}

// Runs `work` on the pool's writer, or fails at once when no library is open.
template <class F>
QFuture<storage::PoolResult<F>> writeOn(storage::DatabaseManager& database, F work)
{
    const std::shared_ptr<storage::DatabasePool> pool = database.pool();
    // A finished future that holds the failure keeps callers on one path: their thenOn() step sees
    // it as a failed write.
    if (!pool) {
        return QtFuture::makeReadyFuture(storage::PoolResult<F>(fail(noLibraryError())));
    }
    return pool->writeAsync(std::move(work));
}

// A write of one statement with bound values.
QFuture<Result<void>> writeStatement(storage::DatabaseManager& database, const char* sql,
                                     std::vector<storage::DbValue> values)
{
    // The work runs after this function has returned, and only the pointer to the SQL is captured,
    // so the text must outlive the call, as the constants above do. The values are moved into the
    // closure.
    return writeOn(database, [sql, values = std::move(values)](SQLite::Database& db) {
        SQLite::Statement statement(db, sql);
        storage::bindValues(statement, values);
        statement.exec();
    });
}

}  // namespace

LabelsViewModel::LabelsViewModel(storage::DatabaseManager& database, QObject* parent)
    : QObject(parent), m_database(database), m_lockedOut(new storage::LockedOutRetry(this))
{
}

// Linear search that gives a pointer into m_labels, or null when the label is not in the list. The
// pointer holds only until the list is replaced, so callers look the element up after a write
// instead of keeping it across one.
Label* LabelsViewModel::find(const LabelId& id)
{
    const auto it =
        std::find_if(m_labels.begin(), m_labels.end(), [&](const Label& l) { return l.id == id; });
    return it == m_labels.end() ? nullptr : &*it;
}

QFuture<void> LabelsViewModel::load() { return load(Publish::Always); }

QFuture<void> LabelsViewModel::load(Publish publish)
{
    const std::shared_ptr<storage::DatabasePool> pool = m_database.pool();
    // Without a pool the read is a ready failure, so the step below handles both cases.
    QFuture<Result<std::vector<Label>>> read =
        pool ? pool->readAsync([](SQLite::Database& db) { return Label::fetchLive(db); })
             : QtFuture::makeReadyFuture(Result<std::vector<Label>>(fail(noLibraryError())));
    return thenOn(this, read, [this, publish](Result<std::vector<Label>> labels) {
        if (!labels) {
            Logger::database().logError(strings::kStageLoad, labels.error());
            return;
        }
        // Vector equality compares size and then elements in order, so a mere change of order also
        // counts as a change and is published.
        if (publish == Publish::WhenChanged && *labels == m_labels) {
            return;
        }
        m_labels = std::move(*labels);
        Q_EMIT labelsChanged();
    });
}

template <class T>
QFuture<void> LabelsViewModel::reloadAfter(QFuture<Result<T>> written, const QString& stage)
{
    // The step itself gives a future: a finished one after a failure, or the one from load().
    // unwrap() flattens the nesting, so the caller's future ends after the reload and not already
    // after the write.
    return thenOn(this, written,
                  [this, stage](Result<T> result) {
                      if (!result) {
                          Logger::database().logError(stage, result.error());
                          return QtFuture::makeReadyFuture();
                      }
                      return load();
                  })
        .unwrap();
}

QFuture<void> LabelsViewModel::backfillFromTracks()
{
    const QString now = isoNow();
    QFuture<Result<int>> written = writeOn(
        m_database, [now](SQLite::Database& db) { return createLabelsNamedByTracks(now, db); });
    return thenOn(this, written,
                  [this](Result<int> created) {
                      // failed() receives the error and the call to repeat, and the error is
                      // logged only when it returns true. The future finishes at once either way,
                      // so whoever waits on it does not wait for a later retry. A retry enters
                      // this method afresh and takes a new timestamp.
                      if (!created) {
                          // Another process holding the write lock only delays the backfill.
                          if (m_lockedOut->failed(kBackfillRetry, created.error(),
                                                  [this] { backfillFromTracks(); })) {
                              Logger::database().logError(strings::kStageBackfill, created.error());
                          }
                          return QtFuture::makeReadyFuture();
                      }
                      // Reported before the reload, so a reload that fails afterwards does not
                      // count as a failed backfill.
                      m_lockedOut->wentThrough(kBackfillRetry);
                      return load(Publish::WhenChanged);
                  })
        .unwrap();
}

QFuture<void> LabelsViewModel::deleteLabel(const LabelId& id)
{
    const QString now = isoNow();
    // One timestamp fills both deleted_at and updated_at, so the two are equal on a freshly
    // deleted row.
    return reloadAfter(writeStatement(m_database, kSoftDelete, {now, now, id.value}),
                       strings::kStageDelete);
}

QFuture<void> LabelsViewModel::update(const Label& label)
{
    // The stamped copy is both what gets written and what later enters the list, so both carry the
    // same updatedAt.
    Label copy = label;
    copy.updatedAt = isoNow();
    QFuture<Result<void>> writing = writeOn(m_database, [copy](SQLite::Database& db) {
        return library::persistExistingColumns(db, copy);
    });
    return thenOn(this, writing, [this, copy](Result<void> written) {
        if (!written) {
            Logger::database().logError(strings::kStageUpdate, written.error());
            return;
        }
        // The list may have been replaced while the write ran. If the label is no longer in it,
        // nothing is patched or published.
        if (Label* element = find(copy.id)) {
            *element = copy;
            Q_EMIT labelsChanged();
        }
    });
}

QFuture<void> LabelsViewModel::updateChangedFields(const Label& base, const Label& draft)
{
    const LabelColumnChanges changes = changedLabelColumns(base, draft);
    QString sql = QStringLiteral("UPDATE labels SET ");
    // With name and rating changed, the text becomes "UPDATE labels SET name = ?, rating = ?,
    // updated_at = ? WHERE id = ?", and the values follow in that order. With no changed column it
    // still is a valid statement that sets only updated_at. Column names go into the SQL as text,
    // so they must come from changedLabelColumns(); the values are bound.
    for (const QString& column : changes.columns) {
        sql += column + QStringLiteral(" = ?, ");
    }
    sql += QStringLiteral("updated_at = ? WHERE id = ?");
    std::vector<storage::DbValue> values = changes.values;
    values.push_back(isoNow());
    values.push_back(draft.id.value);
    const LabelId id = draft.id;
    QFuture<Result<Label>> writing = writeOn(
        m_database, [sql, values = std::move(values), id](SQLite::Database& db) -> Result<Label> {
            SQLite::Statement statement(db, sql.toStdString());
            storage::bindValues(statement, values);
            // exec() gives the number of changed rows, and as the condition is the id, 0 means
            // that there is no such row.
            if (statement.exec() == 0) {
                return fail(Error{QStringLiteral("database"), 0, strings::kLabelGone, false});
            }
            // Read in the same piece of work as the update, so the result also has the columns
            // this edit left alone.
            Result<std::optional<Label>> row = Label::fetchOne(db, id);
            if (!row) {
                return fail(row.error());
            }
            if (!*row) {
                return fail(Error{QStringLiteral("database"), 0, strings::kLabelGone, false});
            }
            return std::move(**row);
        });
    return thenOn(this, writing, [this](Result<Label> written) {
        if (!written) {
            Logger::database().logError(strings::kStageUpdate, written.error());
            return;
        }
        if (Label* element = find(written->id)) {
            *element = std::move(*written);
            Q_EMIT labelsChanged();
        }
    });
}

QFuture<bool> LabelsViewModel::create(const Label& label)
{
    QFuture<Result<void>> writing =
        writeOn(m_database, [label](SQLite::Database& db) { return insertLabel(label, db); });
    return thenOn(this, writing,
                  [this](Result<void> written) {
                      if (!written) {
                          Logger::database().logError(strings::kStageCreate, written.error());
                          return QtFuture::makeReadyFuture(false);
                      }
                      // load() logs its own failure and finishes normally, so the result is true
                      // even when only the reload failed.
                      return load().then([] { return true; });
                  })
        .unwrap();
}

QFuture<QStringList> LabelsViewModel::softDeletedNames()
{
    const std::shared_ptr<storage::DatabasePool> pool = m_database.pool();
    // Unlike in load(), a missing library is not logged here; the caller just gets an empty list.
    if (!pool) {
        return QtFuture::makeReadyFuture(QStringList());
    }
    QFuture<Result<QStringList>> read = pool->readAsync([](SQLite::Database& db) {
        QStringList names;
        SQLite::Statement statement(db, kSoftDeletedNames);
        while (statement.executeStep()) {
            names << QString::fromStdString(statement.getColumn(0).getString());
        }
        return names;
    });
    return thenOn(this, read, [](Result<QStringList> names) {
        if (!names) {
            Logger::database().logError(strings::kStageLoad, names.error());
            return QStringList();
        }
        return *names;
    });
}

QFuture<void> LabelsViewModel::setRating(const LabelId& id, qint64 rating)
{
    // Out-of-range input is pulled to the nearest end and not refused: 7 is stored as 5, and -1 as
    // 0.
    const qint64 clamped = std::clamp<qint64>(rating, 0, 5);
    const QString now = isoNow();
    QFuture<Result<void>> writing =
        writeStatement(m_database, kSetRating, {clamped, now, id.value});
    return thenOn(this, writing, [this, id, clamped, now](Result<void> written) {
        if (!written) {
            Logger::database().logError(strings::kStageRating, written.error());
            return;
        }
        if (Label* element = find(id)) {
            element->rating = clamped;
            element->updatedAt = now;
            Q_EMIT labelsChanged();
        }
    });
}

QFuture<void> LabelsViewModel::setRatings(const std::vector<LabelId>& ids, qint64 rating)
{
    if (ids.empty()) {
        return QtFuture::makeReadyFuture();
    }
    const qint64 clamped = std::clamp<qint64>(rating, 0, 5);
    const QString now = isoNow();
    QFuture<Result<void>> writing = writeOn(m_database, [ids, clamped, now](SQLite::Database& db) {
        SQLite::Statement statement(db, kSetRating);
        for (const LabelId& id : ids) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the reset must come before bindValues() in each round.
            statement.reset();
            storage::bindValues(statement, {clamped, now, id.value});
            statement.exec();
        }
    });
    return thenOn(this, writing, [this, ids, clamped, now](Result<void> written) {
        if (!written) {
            Logger::database().logError(strings::kStageRating, written.error());
            return;
        }
        // Ids that are not in the list are skipped, and the signal is sent only if at least one
        // element was patched.
        bool changed = false;
        for (const LabelId& id : ids) {
            if (Label* element = find(id)) {
                element->rating = clamped;
                element->updatedAt = now;
                changed = true;
            }
        }
        if (changed) {
            Q_EMIT labelsChanged();
        }
    });
}

}  // namespace quelto::labels
