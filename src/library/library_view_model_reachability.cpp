// File reachability: tracks whose file went missing, volumes that come back, relinking a track
// to a moved file, and plays counted by the player.
#include <SQLiteCpp/Database.h>

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include "analysis/analysis_worker.h"
#include "platform/logger.h"
#include "import/audio_file_collector.h"
#include "import/bookmark_resolver.h"
#include "import/file_facts.h"
#include "library/library_import_texts.h"
#include "library/library_queries.h"
#include "library/library_texts.h"
#include "library/library_view_model.h"
#include "storage/row_writers.h"
#include "platform/mount_watcher.h"
#include "platform/values.h"

namespace quelto::library {

using storage::Track;

namespace {

// The status test in the WHERE clause makes the flip safe to repeat: a live completed row changes
// once, and a second report of the same track changes no row. Pending, running and failed rows
// keep their state and their failure reason.
constexpr const char* kFlipUnreachableSql =
    "UPDATE tracks\nSET analysis_status = 'unreachable',\n    analysis_failure_reason = ?,\n"
    "    analysis_failed_at = ?,\n    updated_at = ?\n"
    "WHERE id = ? AND analysis_status = 'completed' AND deleted_at IS NULL";

// Paths below a volume are matched by their exact leading text (?1 is the volume path with its
// one trailing slash): no LIKE, so "_" and "%" in a path are plain characters and letter case
// counts, as it does on the file system.
constexpr const char* kSelectUnreachableOnVolumeSql =
    "SELECT id FROM tracks\nWHERE analysis_status = 'unreachable'\n  AND deleted_at IS NULL\n"
    "  AND substr(file_path, 1, length(?1)) = ?1\nORDER BY rowid";
// A row that still has its waveform goes straight back to completed, since its analysis results
// are in the row; one without goes to pending. The numbered parameters let ?1 serve twice while
// the caller binds just the prefix and the time.
constexpr const char* kRecoverOnVolumeSql =
    "UPDATE tracks\nSET analysis_status = CASE\n        WHEN waveform_peaks IS NOT NULL THEN "
    "'completed'\n"
    "        ELSE 'pending'\n    END,\n    analysis_failure_reason = NULL,\n    analysis_failed_at "
    "= NULL,\n"
    "    updated_at = ?2\nWHERE analysis_status = 'unreachable'\n  AND deleted_at IS NULL\n"
    "  AND substr(file_path, 1, length(?1)) = ?1";
// Runs after the recovery in the same write, so it counts the rows just moved to pending together
// with those under the volume that were pending before.
constexpr const char* kCountPendingOnVolumeSql =
    "SELECT COUNT(*) FROM tracks\nWHERE analysis_status = 'pending'\n  AND deleted_at IS NULL\n"
    "  AND substr(file_path, 1, length(?1)) = ?1";

// A duplicate needs the same partial hash and the same size.
constexpr const char* kCountSameContentSql =
    "SELECT COUNT(*) FROM tracks WHERE file_hash = ? AND file_size = ? AND deleted_at IS NULL AND "
    "id != ?";

// What the recovery write hands back to the GUI side: the rows to republish and the amount of work
// for the worker.
struct VolumeRecovery {
    QStringList ids;
    qint64 pendingCount = 0;
};

// The file a relink points at, read off the GUI thread as the import reads a file.
struct RelinkFile {
    import::FileFacts facts;
    QByteArray bookmark;
};

// Gives both the facts and the bookmark or an error, so a relink never writes a path with half of
// its data. It touches no view model state, which lets relinkTrack run it on a pool thread.
Result<RelinkFile> readRelinkFile(const QString& path)
{
    auto facts = import::readFileFacts(path);
    if (!facts) {
        return fail(facts.error());
    }
    auto bookmark = import::BookmarkResolver().makeBookmark(path);
    if (!bookmark) {
        return fail(bookmark.error().toError());
    }
    return RelinkFile{*facts, *bookmark};
}

// Takes a value only if it really is a string: a missing key or a number gives nullopt instead of
// a converted text. An empty string still counts as a value.
std::optional<QString> textValue(const QVariantMap& info, const QString& key)
{
    const QVariant value = info.value(key);
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

}  // namespace

void LibraryViewModel::startFileAccessObservers(MountWatcher* mounts)
{
    if (m_importState.didStartFileAccessObservers) {
        return;
    }
    // Set before the null check, so the first call decides: after a call without a watcher, a
    // later call with one connects nothing. The flag also keeps a second call from connecting
    // twice, which would run each recovery twice.
    m_importState.didStartFileAccessObservers = true;
    if (mounts) {
        connect(mounts, &MountWatcher::volumeMounted, this,
                &LibraryViewModel::handleVolumeDidMount);
    }
}

void LibraryViewModel::handleTrackUnreachable(const QVariantMap& info)
{
    const auto trackId = textValue(info, QStringLiteral("trackID"));
    const auto title = textValue(info, QStringLiteral("title"));
    if (!trackId || !title) {
        return;
    }
    const QVariant alert = info.value(QStringLiteral("alert"));
    // A missing or non-boolean entry counts as true, so just an explicit false keeps the alert
    // away.
    const bool showAlert = alert.typeId() == QMetaType::Bool ? alert.toBool() : true;
    // The coroutine starts at once and goes on after its task handle is dropped; nothing here
    // waits for the result. Its parameters are taken by value because info may be gone by the time
    // it resumes.
    auto running = markTrackUnreachable(*trackId, *title, showAlert);
    Q_UNUSED(running);
}

void LibraryViewModel::handlePlayRecorded(const QVariantMap& info)
{
    const auto trackId = textValue(info, QStringLiteral("trackID"));
    if (!trackId) {
        return;
    }
    applyRecordedPlay(*trackId, textValue(info, QStringLiteral("lastPlayedAt")));
}

void LibraryViewModel::handleVolumeDidMount(const QString& volumePath)
{
    auto running = recoverTracksOnVolume(volumePath);
    Q_UNUSED(running);
}

QCoro::Task<> LibraryViewModel::markTrackUnreachable(QString trackId, QString title, bool alert)
{
    OperationScope scope(*this);
    // The alert comes before the write and does not depend on it: the user hears of the missing
    // file even if the row was not completed and stays unchanged.
    if (alert) {
        setReachabilityAlert(ReachabilityAlert{newUuid(), title});
    }
    const QString now = isoNow();
    auto flip = writeDb([trackId, now](SQLite::Database& db) {
        return execute(db, kFlipUnreachableSql, {texts::kReasonNotLocated, now, now, trackId}) > 0;
    });
    const Result<bool> flipped = co_await flip;
    // A failed write and a flip that matched no row end here alike, as neither leaves anything to
    // republish.
    if (!flipped || !*flipped) {
        co_return;
    }
    co_await requestAnalysisRefresh(trackId);
    Logger::bookmarks().notice(texts::kLogFlippedUnreachable.arg(trackId));
}

// Changes just the listed copy of the track and writes nothing to the database. A track that is
// not listed is skipped. With a play count of 4 and a time given, the row is republished with 5
// and that time as both last played and updated; without a time, the count alone moves.
void LibraryViewModel::applyRecordedPlay(const QString& trackId,
                                         const std::optional<QString>& lastPlayedAt)
{
    const Track* listed = m_tracks->find(trackId);
    if (!listed) {
        return;
    }
    Track track = *listed;
    track.playCount += 1;
    if (lastPlayedAt) {
        track.lastPlayedAt = lastPlayedAt;
        track.updatedAt = *lastPlayedAt;
    }
    m_tracks->replace(track);
}

QCoro::Task<> LibraryViewModel::recoverTracksOnVolume(QString volumePath)
{
    OperationScope scope(*this);
    const QString now = isoNow();
    // The closing slash keeps neighbours apart: "/Volumes/USB" becomes "/Volumes/USB/", which
    // matches "/Volumes/USB/a.wav" but not "/Volumes/USB2/a.wav".
    const QString prefix = volumePath.endsWith(u'/') ? volumePath : volumePath + u'/';
    auto recover = writeDb([prefix, now](SQLite::Database& db) {
        VolumeRecovery recovery;
        // The ids must be read before the update, because afterwards the status no longer tells
        // which rows were unreachable.
        SQLite::Statement select(db, kSelectUnreachableOnVolumeSql);
        select.bind(1, prefix.toStdString());
        while (select.executeStep()) {
            recovery.ids.append(QString::fromStdString(select.getColumn(0).getString()));
        }
        if (recovery.ids.isEmpty()) {
            return recovery;
        }
        execute(db, kRecoverOnVolumeSql, {prefix, now});
        recovery.pendingCount = queryCount(db, kCountPendingOnVolumeSql, {prefix});
        return recovery;
    });
    const Result<VolumeRecovery> recovered = co_await recover;
    if (!recovered) {
        Logger::database().logError(texts::kStageVolumeMountRecover, recovered.error());
        co_return;
    }
    if (recovered->ids.isEmpty()) {
        co_return;
    }
    for (const QString& id : recovered->ids) {
        co_await requestAnalysisRefresh(id);
    }
    // Comes before the worker gets its count: if analysis was idle, this call may begin a new
    // session and reset the worker's statistics, and the added rows belong to that new session.
    co_await refreshAnalysisInFlight();
    if (recovered->pendingCount > 0 && m_worker) {
        m_worker->addPending(recovered->pendingCount);
        m_worker->start();
    }
    Logger::bookmarks().notice(
        texts::kLogVolumeReconnected.arg(volumePath).arg(recovered->ids.size()));
}

// Returns nullopt on success and otherwise the text that says why the relink was refused or
// failed. The extension is checked first, before any file or database access.
QCoro::Task<std::optional<QString>> LibraryViewModel::relinkTrack(QString trackId, QString path)
{
    if (!import::hasAudioFileExtension(path)) {
        co_return texts::kRelinkNotAudio;
    }
    OperationScope scope(*this);
    auto reading = awaitOn(this, QtConcurrent::run([path] { return readRelinkFile(path); }));
    const Result<RelinkFile> file = co_await reading;
    if (!file) {
        co_return texts::kRelinkUnreadable;
    }
    const QString now = isoNow();
    const RelinkFile chosen = *file;
    // The write has three outcomes: an error for a failed read or save, a text for a refusal, and
    // an empty optional once the row is saved. Both refusals return before the row is saved.
    auto relink = writeDb(
        [trackId, path, chosen, now](SQLite::Database& db) -> Result<std::optional<QString>> {
            const import::FileFingerprint& print = chosen.facts.fingerprint;
            // The track's own id is left out, so pointing it at a moved copy of its own file is no
            // duplicate. Trashed rows do not count either. An unknown size is compared as 0.
            if (queryCount(db, kCountSameContentSql, {print.hash, print.size.value_or(0), trackId}) >
                0) {
                return std::optional<QString>(texts::kRelinkDuplicate);
            }
            auto row = fetchTrack(db, trackId);
            if (!row) {
                return fail(row.error());
            }
            if (!*row) {
                return std::optional<QString>(texts::kRelinkTrackGone);
            }
            // The same content is what the row describes: the size and partial hash of the
            // file its figures were measured on. Other content brings its own length.
            Track& track = **row;
            // The result picks the branch below: the same content keeps its analysis and is marked
            // as found, other content has to be analysed anew.
            const bool sameContent = !describeFile(track, chosen.facts);
            track.filePath = path;
            track.fileBookmark = chosen.bookmark;
            track.updatedAt = now;
            if (sameContent) {
                track.markFileFoundAgain();
            } else {
                track.queueForAnalysis();
            }
            if (auto saved = persistExistingColumns(db, track); !saved) {
                return fail(saved.error());
            }
            return std::optional<QString>();
        });
    const Result<std::optional<QString>> written = co_await relink;
    if (!written) {
        Logger::database().logError(texts::kStageRelinkTrack, written.error());
        co_return texts::kRelinkWriteFailed;
    }
    if (*written) {
        co_return *written;
    }
    co_await requestAnalysisRefresh(trackId);
    // Started in both cases, although this relink queued the track just when its content differs.
    if (m_worker) {
        m_worker->start();
    }
    co_return std::nullopt;
}

}  // namespace quelto::library
