/*
 * Runs one scan in three passes that share state held by a single-use scanner. The folder pass
 * lists each enabled folder, notes each listed path as seen, settles files whose path the library
 * knows and hashes the local ones it does not. Once all folders are done, the hashed files are
 * matched by content against the library, which relinks moved tracks or yields new audio. The last
 * pass takes tracks neither seen nor relinked, follows their bookmarks and marks the rest missing.
 * Each pass relies on the complete results of the one before, so their order is fixed; the plan is
 * then assembled from the collected lists.
 */
#include "watch/watch_scan.h"

#include <algorithm>
#include <unordered_map>

#include <QHash>
#include <QSet>

#include "platform/logger.h"
#include "platform/deadline.h"
#include "import/import_minimum_duration.h"
#include "import/storage_classification.h"
#include "platform/preferences.h"
#include "storage/database_pool.h"
#include "watch/scan_outcome_writer.h"
#include "watch/volume_path.h"
#include "watch/watch_texts.h"
#include "watch/watched_folder_store.h"

namespace quelto::watch {

namespace {

using import::Deadline;

// A listed file whose path is not in the index, kept until all folders are listed. The size is the
// one from the listing, and matching needs it beside the hash.
struct Candidate {
    QString path;
    QString hash;
    qint64 size = 0;
};

// What the bounded part of one folder's pass found.
struct FolderVisit {
    // Stays false on each early return of the bounded part, so a default visit means an
    // unavailable folder.
    bool available = false;
    QString resolvedPath;
    std::optional<QByteArray> refreshedBookmark;
    FolderListing listing;
};

// The shortest audio a scan offers for import; nullopt for no minimum.
std::optional<double> minimumDuration(const Preferences* preferences)
{
    // Without preferences the sixty setting applies, not "no minimum".
    return import::minimumSeconds(preferences ? import::currentMinimumDuration(*preferences)
                                              : import::ImportMinimumDuration::Sixty);
}

// Formats a limit for log lines without trailing zeros: 1500 ms gives "1.5", 2000 ms gives "2".
QString seconds(std::chrono::milliseconds limit)
{
    return QString::number(static_cast<double>(limit.count()) / 1000.0);
}

// Holds the state of one scan. The lists only grow and are not cleared, so an instance serves a
// single run().
class Scanner {
public:
    Scanner(const std::shared_ptr<storage::DatabasePool>& pool, const Preferences* preferences,
            const WatchEnvironment& environment)
        : m_pool(pool),
          m_preferences(preferences),
          m_environment(environment),
          m_mounts(environment.mounts()),
          m_writer(pool, environment, m_mounts)
    {
    }

    WatchScanPlan run()
    {
        auto folders = m_pool->read(
            [](SQLite::Database& db) { return WatchedFolderStore::fetchEnabledFolders(db); });
        if (!folders) {
            logFailure(texts::kStageFoldersRead, folders.error());
            return {};
        }
        auto index = m_pool->read(
            [](SQLite::Database& db) { return WatchedFolderStore::fetchLibraryIndex(db); });
        if (!index) {
            logFailure(texts::kStageIndexRead, index.error());
            return {};
        }
        m_folders = std::move(*folders);
        m_index = std::move(*index);
        // try_emplace keeps the first index when an id occurs more than once, so firstFile() gives
        // the earliest row. Positions are stored, so m_index.files must not be reordered or
        // changed after this.
        for (size_t i = 0; i < m_index.files.size(); ++i) {
            m_firstFile.try_emplace(m_index.files[i].id, i);
        }
        for (const StoredFolder& folder : m_folders) {
            scanFolder(folder);
        }
        // Matching waits until all folders are listed, because a moved file can turn up before its
        // old folder is scanned. If a file went from B to A and A is listed first, matching at
        // once would find B not yet scanned, take the content for known and miss the move.
        matchCandidates();
        // Runs after matching, so that tracks just relinked to a new path are not reported missing
        // at their old one.
        findMissing();
        return plan();
    }

private:
    static void logFailure(QStringView stage, const Error& error)
    {
        Logger::imports().error(QStringLiteral("%1: %2").arg(stage, error.description()));
    }

    // Does the disk work of one folder under the folder deadline. An error means the bounded call
    // itself failed, for example by timing out; a folder that was checked and found unusable comes
    // back as a successful visit with available false.
    Result<FolderVisit> visit(const StoredFolder& folder) const
    {
        const import::BookmarkResolver resolver = m_environment.resolver(m_mounts);
        const auto fileKind = m_environment.fileKind;
        const auto listAudioFiles = m_environment.listAudioFiles;
        const MountTable mounts = m_mounts;
        const QByteArray bookmark = folder.bookmark;
        const QString displayPath = folder.displayPath;
        // The lambda works on the local copies made above and does not capture the scanner or the
        // folder, so it needs neither of them to stay alive while it runs.
        return Deadline::run<FolderVisit>(
            m_environment.folderDeadline, [=](const CancelToken& cancel) -> Result<FolderVisit> {
                FolderVisit visit;
                const auto resolved = resolver.resolve(bookmark, displayPath);
                if (!resolved) {
                    return visit;
                }
                const QString path = WatchFolderLogic::pathKey(resolved->path);
                // The empty mount point of a drive that is away is not the folder.
                if (!VolumePath::isVolumeReachable(path, mounts) ||
                    fileKind(path) != FileKind::Directory) {
                    return visit;
                }
                visit.available = true;
                visit.resolvedPath = path;
                // Handed back rather than stored here, so a visit that misses its deadline writes
                // nothing to the database.
                visit.refreshedBookmark = resolved->refreshedBookmark;
                visit.listing = listAudioFiles(path, cancel);
                return visit;
            });
    }

    void scanFolder(const StoredFolder& folder)
    {
        const QString name = WatchFolderLogic::folderName(folder.displayPath);
        // A cancelled listing counts as unavailable too: it may be partial, and files it did not
        // reach would look missing. Only a timeout gets a log line; the other causes show up just
        // as a name in the plan.
        const Result<FolderVisit> visited = visit(folder);
        // A folder that could not be read holds files we know nothing of: none is missing.
        if (!visited || !visited->available || visited->listing.cancelled ||
            visited->listing.unreadableFolders.contains(visited->resolvedPath)) {
            if (!visited && import::isTimeout(visited.error())) {
                Logger::imports().notice(
                    QStringLiteral("%1: %2 did not answer within %3 s")
                        .arg(texts::kStageList, name, seconds(m_environment.folderDeadline)));
            }
            m_unavailableNames.append(name);
            return;
        }
        // Taken after the listing succeeded, so an unavailable folder keeps its earlier scan time.
        // The results of both writes are dropped on purpose: a failed one does not stop the scan
        // of the files.
        const QString now = m_environment.nowText();
        if (visited->refreshedBookmark) {
            (void)m_pool->write([&](SQLite::Database& db) {
                return WatchedFolderStore::updateFolderBookmark(db, *visited->refreshedBookmark,
                                                                folder.id);
            });
        }
        (void)m_pool->write([&](SQLite::Database& db) {
            return WatchedFolderStore::updateLastScanned(db, now, folder.id);
        });
        // The display path goes into the plan, while the resolved key is what listed files and
        // tracks are compared with. The two can differ when the bookmark leads somewhere else than
        // the stored path.
        m_scannedPaths.append(folder.displayPath);
        m_scannedFolderKeys.append(visited->resolvedPath);
        m_unreadableKeys.append(visited->listing.unreadableFolders);

        // The count starts with the files that vanished during listing, and hashing failures add
        // to it. The stall flag is cleared so that a timeout in one folder does not keep the next
        // from being hashed.
        m_leftOut = visited->listing.vanishedFiles;
        m_hashingStalled = false;
        for (const ListedFile& file : visited->listing.files) {
            examineFile(file);
        }
        if (m_leftOut > 0) {
            Logger::imports().notice(
                QStringLiteral("%1: left out %2 files of %3 that could not be read")
                    .arg(texts::kStageList)
                    .arg(m_leftOut)
                    .arg(name));
        }
    }

    void examineFile(const ListedFile& file)
    {
        const QString key = WatchFolderLogic::pathKey(file.path);
        // Recorded before any early return, so a file that is skipped below, such as one in cloud
        // storage, still counts as present and its track is not taken for missing.
        m_seenKeys.insert(key);
        if (import::classifyCloudStorage(file.path, m_mounts) != import::CloudStorageKind::Local) {
            return;
        }
        const auto entry = m_index.paths.constFind(key);
        if (entry == m_index.paths.constEnd()) {
            addCandidate(file);
            return;
        }
        // The path is known, so a file whose track is in Recently Deleted is neither offered as
        // new nor analysed again.
        if (entry->deleted) {
            return;
        }
        // The size alone decides whether a known file changed: stored 4000 and listed 4000 is
        // unchanged, listed 4100 leads to a new analysis below. A track without a stored size has
        // nothing to compare, so it counts as unchanged and takes the listed size as its baseline.
        if (!entry->size || *entry->size == file.size) {
            if (!entry->size) {
                m_writer.recordSizeChange(entry->id, file.size);
            }
            if (entry->unreachable) {
                m_writer.markFoundAgain(entry->id);
                m_relinked.insert(entry->id);
            }
            return;
        }
        // Counted only when the writer reports success, so the plan does not name a track whose
        // row stayed as it was.
        if (m_writer.reanalyzeTrack(entry->id, file.path, file.size)) {
            m_reanalyzed.push_back(entry->id);
        }
    }

    // Hashes a file unknown by path under the file deadline and queues it for matching. A file
    // left out here is not offered as new in this scan, though its path remains in the seen set.
    void addCandidate(const ListedFile& file)
    {
        // Only unknown files are skipped after a stall; files known by path need no hashing and
        // are still examined.
        if (m_hashingStalled) {
            ++m_leftOut;
            return;
        }
        const auto contentHash = m_environment.contentHash;
        const QString path = file.path;
        const Result<import::FileFingerprint> hashed = Deadline::run<import::FileFingerprint>(
            m_environment.fileDeadline,
            [contentHash, path](const CancelToken&) { return contentHash(path); });
        if (!hashed) {
            // A volume that stopped answering would stall every further file of the folder.
            m_hashingStalled = import::isTimeout(hashed.error());
            ++m_leftOut;
            return;
        }
        m_candidates.push_back(Candidate{file.path, hashed->hash, file.size});
    }

    void matchCandidates()
    {
        for (const Candidate& candidate : m_candidates) {
            // Equal content needs an equal size as well as an equal partial hash.
            std::vector<HashMatch> matches;
            // A hash the library lacks gives an empty list, which moveSource() turns into NoMatch.
            // A match without a stored size is kept, since its size cannot rule it out.
            for (const HashMatch& match : m_index.hashes.value(candidate.hash)) {
                if (!match.size || *match.size == candidate.size) {
                    matches.push_back(match);
                }
            }
            const MoveSource source =
                WatchFolderLogic::moveSource(matches, m_scannedFolderKeys, m_seenKeys);
            switch (source.kind) {
                case MoveSource::Kind::KnownContent:
                    break;
                case MoveSource::Kind::Relink:
                    // A track is relinked once. If it is gone from a.wav and the same content now
                    // lies at b.wav and c.wav, both candidates name that track: b.wav takes it,
                    // and c.wav is neither relinked nor offered as new. If the write for b.wav
                    // fails, c.wav gets its try.
                    if (!m_relinked.contains(source.trackId) &&
                        m_writer.relinkMovedTrack(source.trackId, candidate.path, candidate.size)) {
                        m_relinked.insert(source.trackId);
                    }
                    break;
                case MoveSource::Kind::NoMatch:
                    if (isNewAudio(candidate.path)) {
                        m_newFilePaths.append(candidate.path);
                    }
                    break;
            }
        }
    }

    // Probing comes last because it is needed only for content the library does not hold.
    bool isNewAudio(const QString& path) const
    {
        const import::ProbeOutcome probe = m_environment.probe(path);
        if (probe.kind != import::ProbeOutcome::Kind::Audio) {
            return false;
        }
        // Read at each decision, so a change during the scan applies from then on.
        const std::optional<double> minimum = minimumDuration(m_preferences);
        // Audio of unknown length is accepted. With a minimum of 60 seconds, 60.0 passes and 59.9
        // does not.
        return !minimum || !probe.durationSeconds || *probe.durationSeconds >= *minimum;
    }

    // The pointer leads into m_index.files and stays valid because that vector is not changed once
    // run() has filled it. Null when the id has no file in the index.
    const LibraryFile* firstFile(const TrackId& id) const
    {
        const auto found = m_firstFile.find(id);
        return found == m_firstFile.end() ? nullptr : &m_index.files[found->second];
    }

    // What is at each path, one bounded lookup per mount so that a mount that does not answer
    // holds up only its own tracks; nullopt for those.
    std::vector<std::optional<FileKind>> lookUp(const std::vector<QString>& paths) const
    {
        // Runs parallel to paths. Entries start as nullopt and keep it when their mount fails,
        // which callers must read as "unknown", not as "gone".
        std::vector<std::optional<FileKind>> kinds(paths.size());
        QHash<QString, std::vector<size_t>> byMount;
        QStringList mountOrder;
        for (size_t i = 0; i < paths.size(); ++i) {
            // Positions are grouped rather than paths, so results can be put back in place: paths
            // on mounts A, B, A form the groups {0, 2} and {1}. Paths on no known mount share one
            // group under a null key. The separate order list is needed because QHash has no fixed
            // order.
            const auto mount = m_mounts.containing(paths[i]);
            const QString mountPoint = mount ? mount->mountPoint : QString();
            auto group = byMount.find(mountPoint);
            if (group == byMount.end()) {
                mountOrder.append(mountPoint);
                group = byMount.insert(mountPoint, {});
            }
            group->push_back(i);
        }
        const auto fileKind = m_environment.fileKind;
        for (const QString& mountPoint : mountOrder) {
            const std::vector<size_t>& members = byMount[mountPoint];
            std::vector<QString> groupPaths;
            groupPaths.reserve(members.size());
            for (size_t i : members) {
                groupPaths.push_back(paths[i]);
            }
            const Result<std::vector<FileKind>> found = Deadline::run<std::vector<FileKind>>(
                m_environment.fileDeadline,
                [fileKind, groupPaths](const CancelToken& cancel) -> Result<std::vector<FileKind>> {
                    std::vector<FileKind> result;
                    result.reserve(groupPaths.size());
                    for (const QString& path : groupPaths) {
                        // Cancellation is noticed between two lookups, not during one. It fails
                        // the whole group, so results already gathered for it are dropped.
                        if (cancel.isCancelled()) {
                            return fail(cancellationError());
                        }
                        result.push_back(fileKind(path));
                    }
                    return result;
                });
            if (!found) {
                Logger::imports().notice(
                    QStringLiteral("%1: the files of %2 tracks on %3 could not be checked within "
                                   "%4 s; they were left as they are")
                        .arg(texts::kStageCheck)
                        .arg(members.size())
                        .arg(mountPoint, seconds(m_environment.fileDeadline)));
                continue;
            }
            for (size_t j = 0; j < members.size(); ++j) {
                kinds[members[j]] = (*found)[j];
            }
        }
        return kinds;
    }

    // Gathers suspects from two sources, then puts them through the same filter and bookmark
    // check. Tracks under scanned folders are judged by the listing alone; tracks outside the
    // watched folders have no listing and need a lookup on disk.
    void findMissing()
    {
        std::vector<TrackId> candidates =
            WatchFolderLogic::missingTrackIDs(m_index.files, m_scannedFolderKeys, m_seenKeys);

        // Uses all enabled folders, not just the scanned ones, so that tracks in an unavailable
        // folder do not pass for outside tracks and get looked up.
        QStringList storedKeys;
        for (const StoredFolder& folder : m_folders) {
            storedKeys.append(WatchFolderLogic::pathKey(folder.displayPath));
        }
        std::vector<const LibraryFile*> outside;
        std::vector<QString> outsidePaths;
        for (const TrackId& id :
             WatchFolderLogic::trackIDsOutsideFolders(m_index.files, storedKeys)) {
            const LibraryFile* file = firstFile(id);
            // Unreachable volumes are dropped before the lookup, since a path on an unmounted
            // drive would come back as None and look like a deleted file.
            if (m_relinked.contains(id) || file == nullptr ||
                !VolumePath::isVolumeReachable(file->pathKey, m_mounts)) {
                continue;
            }
            outside.push_back(file);
            outsidePaths.push_back(file->pathKey);
        }
        const std::vector<std::optional<FileKind>> kinds = lookUp(outsidePaths);
        for (size_t i = 0; i < outside.size(); ++i) {
            if (!kinds[i]) {
                continue;
            }
            // A directory at the track's path means the file is gone just as much as nothing
            // there. Whatever else is found counts as present and clears an earlier unreachable
            // state.
            if (*kinds[i] == FileKind::None || *kinds[i] == FileKind::Directory) {
                candidates.push_back(outside[i]->id);
            } else if (outside[i]->unreachable) {
                m_writer.markFoundAgain(outside[i]->id);
                m_relinked.insert(outside[i]->id);
            }
        }

        std::vector<TrackId> toMark;
        for (const TrackId& id : candidates) {
            const LibraryFile* file = firstFile(id);
            // A drive that is away, or a folder that could not be read, holds files that are
            // neither missing nor found.
            if (m_relinked.contains(id) || file == nullptr ||
                !VolumePath::isVolumeReachable(file->pathKey, m_mounts) ||
                WatchFolderLogic::isInsideAny(file->pathKey, m_unreadableKeys)) {
                continue;
            }
            // Each continue here moves on to the next track, as the file is accounted for. Only
            // NotFound and WriteFailed leave the switch by break and reach the missing list.
            switch (m_writer.relinkByBookmark(id, file->pathKey)) {
                case BookmarkFollow::Relinked:
                    m_relinked.insert(id);
                    continue;
                case BookmarkFollow::AtStoredPath:
                    if (file->unreachable) {
                        m_writer.markFoundAgain(id);
                        m_relinked.insert(id);
                    }
                    continue;
                case BookmarkFollow::NotFound:
                case BookmarkFollow::WriteFailed:
                    break;
            }
            // A track already unreachable is still reported as missing, but is not marked again,
            // so it does not appear among the changed tracks.
            m_missing.push_back(id);
            if (!file->unreachable) {
                toMark.push_back(id);
            }
        }
        // The writer must get the list before it is moved into the member on the next line.
        m_writer.markMissing(toMark);
        m_markedMissing = std::move(toMark);
    }

    WatchScanPlan plan() const
    {
        WatchScanPlan plan;
        plan.newFilePaths = m_newFilePaths;
        plan.reanalyzedCount = static_cast<int>(m_reanalyzed.size());
        for (const StoredFolder& folder : m_folders) {
            plan.watchedPaths.append(folder.displayPath);
        }
        plan.scannedPaths = m_scannedPaths;
        plan.unavailableNames = m_unavailableNames;
        plan.folderCount = static_cast<int>(m_folders.size());
        plan.missingTrackIds = m_missing;
        if (!m_missing.empty()) {
            QStringList paths;
            for (const TrackId& id : m_missing) {
                // No null check is needed: findMissing() adds an id to m_missing only after
                // firstFile() found its file.
                paths.append(firstFile(id)->pathKey);
            }
            plan.missingMessage = WatchFolderLogic::missingSummary(
                static_cast<qsizetype>(m_missing.size()),
                WatchFolderLogic::folderNames(paths, plan.watchedPaths));
        }
        plan.relinkedCount = static_cast<int>(m_relinked.size());
        QSet<TrackId> changed;
        // A track can be in more than one list, and the set keeps each id once, at its first
        // place. Reanalysed tracks come first, then newly missing, then relinked ones; the last
        // group has no fixed order because it comes from a QSet.
        const auto addChanged = [&](const TrackId& id) {
            if (!changed.contains(id)) {
                changed.insert(id);
                plan.changedTrackIds.push_back(id);
            }
        };
        std::for_each(m_reanalyzed.begin(), m_reanalyzed.end(), addChanged);
        std::for_each(m_markedMissing.begin(), m_markedMissing.end(), addChanged);
        std::for_each(m_relinked.begin(), m_relinked.end(), addChanged);
        return plan;
    }

    // The pool and the environment are held by reference and must outlive the scanner.
    const std::shared_ptr<storage::DatabasePool>& m_pool;
    const Preferences* m_preferences;
    const WatchEnvironment& m_environment;
    // One snapshot of the mounts serves the whole scan, so its steps agree on what is reachable.
    // It must be declared before m_writer, which is constructed from it.
    const MountTable m_mounts;
    const ScanOutcomeWriter m_writer;

    std::vector<StoredFolder> m_folders;
    LibraryIndex m_index;
    std::unordered_map<TrackId, size_t> m_firstFile;

    QStringList m_unavailableNames;
    QStringList m_scannedPaths;
    QStringList m_scannedFolderKeys;
    QStringList m_unreadableKeys;  // subfolders of scanned folders that could not be read
    // Path keys listed in all scanned folders together, so a file seen in one folder counts as
    // present for the checks of every other.
    QSet<QString> m_seenKeys;
    std::vector<Candidate> m_candidates;
    // Tracks relinked or found again at their stored path. Besides supplying the count, it keeps
    // later steps from relinking a track twice or calling it missing.
    QSet<TrackId> m_relinked;
    std::vector<TrackId> m_reanalyzed;  // gone back to analysis
    QStringList m_newFilePaths;
    std::vector<TrackId> m_missing;
    std::vector<TrackId> m_markedMissing;  // missing, and not marked unreachable before this scan

    // Per folder.
    int m_leftOut = 0;
    bool m_hashingStalled = false;
};

}  // namespace

// The scanner is a temporary, so each scan starts with empty state and its references are used
// only during this call.
WatchScanPlan WatchScan::run(const std::shared_ptr<storage::DatabasePool>& pool,
                             const Preferences* preferences, const WatchEnvironment& environment)
{
    return Scanner(pool, preferences, environment).run();
}

}  // namespace quelto::watch
