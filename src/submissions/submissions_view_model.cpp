/*
 * Keeps the live submissions in memory and turns each change into a statement run through the
 * database pool. Creating and deleting write first and then call load(), which reads the list
 * again and hands it to publish(); update() swaps a single element in place and signals its row.
 * Both paths pass through reindex(), so the id map, the per-track chains and the label pairs stay
 * in step with the list.
 */
#include "submissions/submissions_view_model.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>

#include "platform/context_await.h"
#include "platform/logger.h"
#include "platform/values.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/record_io.h"
#include "submissions/submission_texts.h"

namespace quelto::submissions {
namespace {

using storage::Submission;

// The published order comes from this ORDER BY alone. Nothing sorts the list in memory, so a
// record replaced by update() keeps its place until the next load().
constexpr const char* kLoadSql =
    "SELECT * FROM submissions WHERE deleted_at IS NULL ORDER BY created_at DESC";
// softDelete() builds a second form of this text for several ids. Both take deleted_at, updated_at
// and then the ids, so their placeholders have to change together.
constexpr const char* kSoftDeleteSql =
    "UPDATE submissions SET deleted_at = ?, updated_at = ? WHERE id = ?";
// A save never touches deleted_at, and never reaches a row that was soft-deleted meanwhile:
// a save racing a delete of the same id leaves it deleted.
constexpr const char* kUpdateSql =
    "UPDATE submissions SET track_id = ?, label_id = ?, status = ?, submitted_at = ?, "
    "response_at = ?, response_text = ?, notes = ?, accepted_at = ?, release_date = ?, "
    "submission_link = ?, created_at = ?, updated_at = ? WHERE id = ? AND deleted_at IS NULL";
// SQLite limits the variables one statement may bind. A full chunk binds 502: the 500 ids and two
// timestamps.
constexpr int kIdsPerStatement = 500;

Error noLibraryError()
{
    return Error{QStringLiteral("database"), 0, texts::kLibraryNotOpen, false};
}

void logFailure(const QString& stage, const Error& error)
{
    Logger::database().logError(stage, error);
}

// Builds the record in memory only. The id is made here, so the caller knows it without reading
// the row back, and `now` is passed in so that a batch can share one timestamp.
Submission newDraft(const QString& trackId, const QString& labelId, const QString& now)
{
    Submission s;
    s.id = storage::SubmissionId{newUuid()};
    s.trackId = storage::TrackId{trackId};
    s.labelId = storage::LabelId{labelId};
    s.status = storage::SubmissionStatus::Draft;
    s.createdAt = now;
    s.updatedAt = now;
    return s;
}

// Values are bound by position: the twelve SET columns in the order of kUpdateSql, then the id for
// its WHERE clause. A column added to one list must be added at the same place in the other.
Result<void> writeUpdate(SQLite::Database& db, const Submission& s)
{
    SQLite::Statement statement(db, kUpdateSql);
    storage::bindValues(statement,
                        {s.trackId.value, s.labelId.value, storage::toDbValue(s.status),
                         storage::toDbValue(s.submittedAt), storage::toDbValue(s.responseAt),
                         storage::toDbValue(s.responseText), storage::toDbValue(s.notes),
                         storage::toDbValue(s.acceptedAt), storage::toDbValue(s.releaseDate),
                         storage::toDbValue(s.submissionLink), s.createdAt, s.updatedAt,
                         s.id.value});
    // exec() gives the number of rows changed, and SQLite counts a matched row even if its values
    // stay the same. Zero therefore means that no live row has this id.
    if (statement.exec() == 0) {
        return fail(storage::recordError(storage::RecordErrorCode::NotFound, texts::kNoLiveRow));
    }
    return {};
}

void softDelete(SQLite::Database& db, const QStringList& ids, const QString& now)
{
    // 1200 ids run as chunks of 500, 500 and 200; mid() returns just the rest for the last one.
    for (qsizetype start = 0; start < ids.size(); start += kIdsPerStatement) {
        const QStringList chunk = ids.mid(start, kIdsPerStatement);
        QStringList marks(chunk.size(), QStringLiteral("?"));
        // Three ids end in "IN (?,?,?)". Only placeholders go into the text; the ids themselves
        // are bound below.
        const QString sql =
            chunk.size() == 1
                ? QString::fromLatin1(kSoftDeleteSql)
                : QStringLiteral("UPDATE submissions SET deleted_at = ?, updated_at = ? WHERE id IN (") +
                      marks.join(QLatin1Char(',')) + QLatin1Char(')');
        SQLite::Statement statement(db, sql.toStdString());
        std::vector<storage::DbValue> values{now, now};
        for (const QString& id : chunk) {
            values.emplace_back(id);
        }
        storage::bindValues(statement, values);
        statement.exec();
    }
}

}  // namespace

SubmissionsViewModel::SubmissionsViewModel(storage::DatabaseManager& database, QObject* parent)
    : QObject(parent), m_database(database)
{
}

// The pointer aims into m_submissions: a load replaces that vector, and update() overwrites the
// element. Code that waits for an operation should keep the id and look it up again.
const Submission* SubmissionsViewModel::find(const QString& id) const
{
    const int row = rowOf(id);
    return row < 0 ? nullptr : &m_submissions[static_cast<size_t>(row)];
}

std::vector<Submission> SubmissionsViewModel::submissionsOfTrack(const QString& trackId) const
{
    std::vector<Submission> found;
    for (int row : m_sent.rowsOf(trackId)) {
        found.push_back(m_submissions[static_cast<size_t>(row)]);
    }
    return found;
}

// For rows of tracks A, B, A, row 2 becomes A's first, row 1 becomes B's, then row 0 links to row
// 2 and takes over as A's first. rowsOf(A) then walks 0, 2.
TrackSubmissionIndex TrackSubmissionIndex::build(const std::vector<Submission>& submissions)
{
    TrackSubmissionIndex index;
    const int count = static_cast<int>(submissions.size());
    index.m_first.reserve(count);
    index.m_next.assign(submissions.size(), -1);
    // Backwards, so that each track's entry ends on its first row and the chain runs forwards.
    for (int row = count - 1; row >= 0; --row) {
        const QString& trackId = submissions[static_cast<size_t>(row)].trackId.value;
        const auto first = index.m_first.find(trackId);
        if (first == index.m_first.end()) {
            index.m_first.insert(trackId, row);
        } else {
            // The old first row has to be stored as this row's successor before the entry moves to
            // this row, or the rest of the chain is lost.
            index.m_next[static_cast<size_t>(row)] = *first;
            *first = row;
        }
    }
    return index;
}

// An unknown track starts at -1 and gives an empty list. The rows are positions in the list the
// index was built from.
QList<int> TrackSubmissionIndex::rowsOf(const QString& trackId) const
{
    QList<int> rows;
    for (int row = m_first.value(trackId, -1); row >= 0; row = m_next[static_cast<size_t>(row)]) {
        rows.append(row);
    }
    return rows;
}

// Has to run after each change of m_submissions and before the signal, because receivers look rows
// up here. An element replaced in place needs it too, since its track or label may differ.
void SubmissionsViewModel::reindex()
{
    m_rows.clear();
    m_rows.reserve(static_cast<qsizetype>(m_submissions.size()));
    for (int row = 0; row < static_cast<int>(m_submissions.size()); ++row) {
        m_rows.insert(m_submissions[static_cast<size_t>(row)].id.value, row);
    }
    m_sent = TrackSubmissionIndex::build(m_submissions);
    m_livePairs.reset();
}

// Several submissions of one track to one label fold into one pair. The returned reference lasts
// until reindex() drops the set.
const QSet<SubmissionsViewModel::TrackLabelPair>& SubmissionsViewModel::livePairs() const
{
    if (!m_livePairs) {
        QSet<TrackLabelPair> pairs;
        pairs.reserve(static_cast<qsizetype>(m_submissions.size()));
        for (const Submission& s : m_submissions) {
            pairs.insert(TrackLabelPair(s.trackId.value, s.labelId.value));
        }
        m_livePairs = std::move(pairs);
    }
    return *m_livePairs;
}

void SubmissionsViewModel::publish(std::vector<Submission> submissions)
{
    m_submissions = std::move(submissions);
    reindex();
    Q_EMIT submissionsChanged();
}

QCoro::Task<> SubmissionsViewModel::load()
{
    // The local shared_ptr keeps the pool alive while the coroutine is suspended.
    const std::shared_ptr<storage::DatabasePool> pool = m_database.pool();
    if (!pool) {
        logFailure(texts::kStageLoad, noLibraryError());
        co_return;
    }
    auto read = awaitOn(this, pool->readAsync([](SQLite::Database& db) {
        return storage::queryRecords<Submission>(db, QString::fromLatin1(kLoadSql));
    }));
    Result<std::vector<Submission>> rows = co_await read;
    if (!rows) {
        logFailure(texts::kStageLoad, rows.error());
        co_return;
    }
    publish(std::move(*rows));
}

QCoro::Task<std::optional<Submission>> SubmissionsViewModel::create(QString trackId,
                                                                    QString labelId)
{
    const Submission record = newDraft(trackId, labelId, isoNow());
    const std::shared_ptr<storage::DatabasePool> pool = m_database.pool();
    if (!pool) {
        logFailure(texts::kStageCreate, noLibraryError());
        co_return std::nullopt;
    }
    auto write = awaitOn(
        this, pool->writeAsync([record](SQLite::Database& db) { return record.insert(db); }));
    const Result<void> written = co_await write;
    if (!written) {
        logFailure(texts::kStageCreate, written.error());
        co_return std::nullopt;
    }
    // Loading before returning lets the caller find the new row in the list. If the load fails,
    // the record is still returned, as its insert has succeeded.
    co_await load();
    co_return record;
}

QCoro::Task<> SubmissionsViewModel::createAndOpen(QString trackId, QString labelId)
{
    const std::optional<Submission> made = co_await create(trackId, labelId);
    if (made) {
        Q_EMIT openInTracker(made->id.value);
    }
}

QCoro::Task<std::vector<Submission>> SubmissionsViewModel::createMany(QStringList trackIds,
                                                                      QString labelId)
{
    // The whole batch shares one created_at, so the load's ORDER BY sets no order among its rows.
    const QString now = isoNow();
    std::vector<Submission> records;
    records.reserve(static_cast<size_t>(trackIds.size()));
    for (const QString& trackId : trackIds) {
        records.push_back(newDraft(trackId, labelId, now));
    }
    const std::shared_ptr<storage::DatabasePool> pool = m_database.pool();
    if (!pool) {
        logFailure(texts::kStageCreate, noLibraryError());
        co_return std::vector<Submission>();
    }
    // A refused insert undoes its own statement only; the transaction goes on with the rest.
    using Outcomes = std::vector<std::optional<Error>>;
    auto write = awaitOn(this, pool->writeAsync([records](SQLite::Database& db) {
        // One entry per record, in the same order, empty for an inserted row. With the second of
        // three refused, the entries are none, error, none, and the first and third records are
        // returned.
        Outcomes outcomes;
        outcomes.reserve(records.size());
        for (const Submission& record : records) {
            Result<void> inserted = record.insert(db);
            outcomes.push_back(inserted ? std::nullopt : std::optional<Error>(inserted.error()));
        }
        return outcomes;
    }));
    const Result<Outcomes> outcomes = co_await write;
    // This is a failure of the write as a whole, so there are no outcomes per row to go through.
    if (!outcomes) {
        logFailure(texts::kStageCreate, outcomes.error());
        co_return std::vector<Submission>();
    }
    std::vector<Submission> made;
    for (size_t i = 0; i < records.size(); ++i) {
        if ((*outcomes)[i]) {
            logFailure(texts::kStageCreate, *(*outcomes)[i]);
        } else {
            made.push_back(records[i]);
        }
    }
    if (!made.empty()) {
        co_await load();
    }
    co_return made;
}

QCoro::Task<> SubmissionsViewModel::update(Submission edited)
{
    // SubmissionInspector::setSubmission() recognises a saved record by its changed updatedAt.
    edited.updatedAt = isoNow();
    const std::shared_ptr<storage::DatabasePool> pool = m_database.pool();
    if (!pool) {
        logFailure(texts::kStageUpdate, noLibraryError());
        co_return;
    }
    auto write = awaitOn(
        this, pool->writeAsync([edited](SQLite::Database& db) { return writeUpdate(db, edited); }));
    const Result<void> written = co_await write;
    if (!written) {
        logFailure(texts::kStageUpdate, written.error());
        co_return;
    }
    // Looked up only after the wait, because a load finishing meanwhile may have moved or dropped
    // the record. The row is already saved by then, so a missing one is no failure.
    const int row = rowOf(edited.id.value);
    if (row < 0) {
        co_return;
    }
    m_submissions[static_cast<size_t>(row)] = edited;
    reindex();
    Q_EMIT submissionReplaced(row);
}

QCoro::Task<> SubmissionsViewModel::remove(QString id)
{
    const QStringList ids{id};
    co_await removeMany(ids);
}

QCoro::Task<> SubmissionsViewModel::removeMany(QStringList ids)
{
    if (ids.isEmpty()) {
        co_return;
    }
    // One id is the common case (the inspector's Delete): a no-row delete still reloads.
    const QString now = isoNow();
    const std::shared_ptr<storage::DatabasePool> pool = m_database.pool();
    if (!pool) {
        logFailure(texts::kStageDelete, noLibraryError());
        co_return;
    }
    auto write = awaitOn(this, pool->writeAsync([ids, now](SQLite::Database& db) {
        softDelete(db, ids, now);
    }));
    const Result<void> written = co_await write;
    if (!written) {
        logFailure(texts::kStageDelete, written.error());
        co_return;
    }
    co_await load();
}

}  // namespace quelto::submissions
