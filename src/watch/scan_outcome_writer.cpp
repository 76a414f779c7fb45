/*
 * Turns the decisions of a folder scan into UPDATE statements on the tracks table. Probing a file
 * and making or following a bookmark come before the write is opened, so slow disk work does not
 * hold up the pool's writer. Single-track changes go through writeOne, which binds values in the
 * order of the statement's markers, while markMissing binds many ids chunk by chunk inside one
 * write. relinkByBookmark ends in the same relink statement as relinkMovedTrack, so both kinds of
 * move treat the analysis state alike.
 */
#include "watch/scan_outcome_writer.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "platform/logger.h"
#include "platform/deadline.h"
#include "storage/database_pool.h"
#include "storage/record_io.h"
#include "storage/sql_helpers.h"
#include "storage/track_record.h"
#include "watch/volume_path.h"
#include "watch/watch_texts.h"

namespace quelto::watch {

namespace {

using storage::DbValue;

void logFailure(QStringView stage, const Error& error)
{
    Logger::imports().error(QStringLiteral("%1: %2").arg(stage, error.description()));
}

// Values are bound by position, so their order must match the markers in `sql`. An UPDATE that
// matches no row still succeeds, so the result tells only whether the statement ran.
Result<void> writeOne(storage::DatabasePool& pool, const char* sql,
                      const std::vector<DbValue>& values)
{
    return pool.write([&](SQLite::Database& db) {
        SQLite::Statement statement(db, sql);
        storage::bindValues(statement, values);
        statement.exec();
    });
}

// No bytes become SQL NULL, which COALESCE in the reanalyze and relink statements turns into "keep
// the stored bookmark".
DbValue optionalValue(const std::optional<QByteArray>& bytes)
{
    return bytes ? DbValue(*bytes) : DbValue();
}

struct FollowedFile {
    QString path;  // empty when the bookmark led to no usable file
    qint64 size = 0;
};

}  // namespace

ScanOutcomeWriter::ScanOutcomeWriter(std::shared_ptr<storage::DatabasePool> pool,
                                     WatchEnvironment environment, MountTable mounts)
    : m_pool(std::move(pool)), m_environment(std::move(environment)), m_mounts(std::move(mounts))
{
}

// A bookmark that cannot be made is no failure here: its error is dropped and the caller's write
// goes ahead without one.
std::optional<QByteArray> ScanOutcomeWriter::bookmarkFor(const QString& path) const
{
    auto bookmark = m_environment.resolver(m_mounts).makeBookmark(path);
    return bookmark ? std::optional<QByteArray>(std::move(*bookmark)) : std::nullopt;
}

void ScanOutcomeWriter::markFoundAgain(const TrackId& id) const
{
    // A failure leaves the track as it was; the next scan finds it again.
    (void)writeOne(*m_pool, kFoundAgainSql, {m_environment.nowText(), id.value});
}

// The statement does not test whether the row already had a size and leaves the analysis state
// alone, so choosing the right track is up to the caller.
void ScanOutcomeWriter::recordSizeChange(const TrackId& id, qint64 size) const
{
    (void)writeOne(*m_pool, kSizeSql, {size, m_environment.nowText(), id.value});
}

// The probe's outcome does not decide whether the write happens: a file in which no audio was
// found still goes back to pending, with its stored duration kept.
bool ScanOutcomeWriter::reanalyzeTrack(const TrackId& id, const QString& path, qint64 size) const
{
    const import::ProbeOutcome probe = m_environment.probe(path);
    // NULL unless the probe found audio and measured its length.
    DbValue duration;
    // With 180 seconds stored and no length measured, COALESCE(NULL, 180) keeps the 180.
    if (probe.kind == import::ProbeOutcome::Kind::Audio && probe.durationSeconds) {
        duration = DbValue(*probe.durationSeconds);
    }
    const std::optional<QByteArray> bookmark = bookmarkFor(path);
    const Result<void> written =
        writeOne(*m_pool, kReanalyzeSql,
                 {size, duration, optionalValue(bookmark), m_environment.nowText(), id.value});
    if (!written) {
        logFailure(texts::kStageReanalyze, written.error());
        return false;
    }
    return true;
}

// SQLite evaluates the right-hand sides against the old row, so the CASE tests compare `size` with
// the size stored before this update. An unreachable track with peaks and stored size 1000 becomes
// completed for a file of 1000 bytes, but pending with 0 attempts for one of 1200.
bool ScanOutcomeWriter::relinkMovedTrack(const TrackId& id, const QString& path, qint64 size) const
{
    const std::optional<QByteArray> bookmark = bookmarkFor(path);
    const Result<void> written =
        writeOne(*m_pool, kRelinkSql,
                 {path, optionalValue(bookmark), size, m_environment.nowText(), id.value});
    if (!written) {
        logFailure(texts::kStageRelink, written.error());
        return false;
    }
    return true;
}

BookmarkFollow ScanOutcomeWriter::relinkByBookmark(const TrackId& id,
                                                   const QString& storedPath) const
{
    const std::optional<QByteArray> bookmark = storage::Track::loadBookmark(*m_pool, id);
    if (!bookmark) {
        return BookmarkFollow::NotFound;
    }
    // Following a bookmark looks at other mounts too; one that does not answer must not stall
    // the scan, so the lookup runs under a deadline and owns copies of all it uses.
    const import::BookmarkResolver resolver = m_environment.resolver(m_mounts);
    // Locals keep `this` out of the [=] capture: naming a member inside the lambda would capture
    // the pointer, which could dangle if the lookup outlives this call.
    const auto identify = m_environment.identify;
    const auto fileKind = m_environment.fileKind;
    const QString homeTrash = m_environment.homeTrash;
    const QString stored = storedPath;
    const QByteArray bytes = *bookmark;
    const Result<FollowedFile> followed = import::Deadline::run<FollowedFile>(
        m_environment.fileDeadline, [=](const CancelToken&) -> Result<FollowedFile> {
            const auto resolved = resolver.resolve(bytes, stored);
            // A bookmark can lead into a Trash folder; such a file counts as unusable, so the
            // track is not relinked to it. The empty result is a success with an empty path, which
            // the check after the run treats like a failed or timed-out lookup.
            if (!resolved || fileKind(resolved->path) != FileKind::RegularFile ||
                VolumePath::isInTrash(resolved->path, homeTrash)) {
                return FollowedFile{};
            }
            const auto identity = identify(resolved->path);
            return FollowedFile{WatchFolderLogic::pathKey(resolved->path),
                                identity ? identity->size : 0};
        });
    if (!followed || followed->path.isEmpty()) {
        return BookmarkFollow::NotFound;
    }
    // Both sides are path keys, so a stored "/a//b.mp3" equals a found "/a/b.mp3" and nothing is
    // written.
    if (followed->path == WatchFolderLogic::pathKey(storedPath)) {
        return BookmarkFollow::AtStoredPath;
    }
    return relinkMovedTrack(id, followed->path, followed->size) ? BookmarkFollow::Relinked
                                                                : BookmarkFollow::WriteFailed;
}

void ScanOutcomeWriter::markMissing(const std::vector<TrackId>& ids) const
{
    if (ids.empty()) {
        return;
    }
    const QString now = m_environment.nowText();
    const QString reason = texts::kFileMissingReason.toString();
    QStringList idTexts;
    idTexts.reserve(static_cast<qsizetype>(ids.size()));
    for (const TrackId& id : ids) {
        idTexts.append(id.value);
    }
    // One write covers all chunks, so a failure in a later chunk does not leave the earlier ones
    // marked.
    const Result<void> written = m_pool->write([&](SQLite::Database& db) {
        storage::forEachIdChunk(idTexts, [&](const QStringList& chunk) {
            // The number of markers depends on the chunk, so each chunk prepares its own
            // statement. The reason and the two timestamps take positions 1 to 3, which is why the
            // ids start at 4.
            SQLite::Statement statement(
                db, kMissingSqlPrefix + storage::placeholders(chunk.size()) + ")");
            storage::bindValues(statement, {reason, now, now});
            storage::bindTexts(statement, chunk, 4);
            statement.exec();
        });
    });
    if (!written) {
        logFailure(texts::kStageMissing, written.error());
    }
}

}  // namespace quelto::watch
