/*
 * Checks how dragged tracks become files to offer, using a database, files in a temporary folder
 * and bookmarks made for them. resolveDragSources() turns the sources into resolutions, reading a
 * stored bookmark where the source holds none. applyDragResolutions() then builds the file list
 * and calls hooks for unreachable tracks and repaired bookmarks. Keeping the two steps apart lets
 * a test look at the kind of a resolution before its effects.
 */
#include "library/track_drag.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <thread>

#include "storage/track_record.h"
#include "support/log_capture.h"
#include "support/storage_fixture.h"

namespace quelto::library {
namespace {

using namespace Qt::StringLiterals;

using Kind = DragResolution::Kind;

class TrackDragTest : public storage::StorageTest {
protected:
    QString makeFile(const QString& name)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
        return path;
    }

    // A listed track as the library lists it: the bookmark stored, not loaded.
    DragSource insert(const QString& id, const QString& path, std::optional<QByteArray> bookmark)
    {
        storage::Track track;
        track.id = storage::TrackId{id};
        track.filePath = path;
        track.title = QStringLiteral("Title ") + id;
        track.fileBookmark = std::move(bookmark);
        track.analysisStatus = analysis::AnalysisStatus::Completed;
        track.createdAt = track.updatedAt = QStringLiteral("2026-01-01T00:00:00Z");
        EXPECT_TRUE(pool().write([&](SQLite::Database& db) { return track.insert(db); }));
        // Cleared only after the insert, so the table has the bookmark but the returned source
        // does not, and resolving has to read it.
        track.fileBookmark.reset();
        return DragSource::of(track);
    }

    // Records the offered files along with the ids the hooks were called with, so that a test can
    // compare the effects as plain lists.
    struct Applied {
        QStringList files;
        QStringList unreachable;
        QStringList refreshed;
    };
    Applied apply(const std::vector<DragResolution>& resolutions)
    {
        Applied applied;
        DragHooks hooks{
            [&](const QString& id, const QString&) { applied.unreachable.append(id); },
            [&](const QString& id, const QByteArray&) { applied.refreshed.append(id); },
        };
        applied.files = applyDragResolutions(resolutions, hooks);
        return applied;
    }

    QTemporaryDir files;
    import::BookmarkResolver resolver;
    testing_support::LogCapture log;
};

TEST_F(TrackDragTest, FilesAreFoundThroughTheirStoredBookmarksInOneRead)
{
    const QString a = makeFile(QStringLiteral("a.wav"));
    const QString b = makeFile(QStringLiteral("b.wav"));
    const std::vector<DragSource> sources{insert(u"A"_s, a, resolver.makeBookmark(a).value()),
                                          insert(u"B"_s, b, resolver.makeBookmark(b).value())};
    const std::vector<DragResolution> resolutions =
        resolveDragSources(&pool(), resolver, sources);
    ASSERT_EQ(resolutions.size(), 2u);
    EXPECT_EQ(resolutions[0].kind, Kind::File);
    const Applied applied = apply(resolutions);
    EXPECT_EQ(applied.files, (QStringList{a, b}));
    EXPECT_TRUE(applied.unreachable.isEmpty());
    // A bookmark that still fits its file is not handed out for storing again.
    EXPECT_TRUE(applied.refreshed.isEmpty());
}

TEST_F(TrackDragTest, ALostFileIsLoggedAndReportedUnreachable)
{
    const QString gone = makeFile(QStringLiteral("gone.wav"));
    // The bookmark has to be made while the file exists; removing the file afterwards leaves a
    // bookmark that leads nowhere.
    const DragSource source = insert(u"LOST"_s, gone, resolver.makeBookmark(gone).value());
    ASSERT_TRUE(QFile::remove(gone));
    const Applied applied = apply(resolveDragSources(&pool(), resolver, {source}));
    EXPECT_TRUE(applied.files.isEmpty());
    EXPECT_EQ(applied.unreachable, QStringList{u"LOST"_s});
    const QStringList lines =
        log.messages(QStringLiteral("bookmarks"), QStringLiteral("Could not resolve bookmark for drag of LOST: "));
    // One line for the lost file, logged as an error and naming the track, next to the unreachable
    // report.
    EXPECT_EQ(lines.size(), 1);
    EXPECT_EQ(log.levelOf(QStringLiteral("bookmarks"), lines.value(0)), QStringLiteral("error"));
}

TEST_F(TrackDragTest, ATrackWithoutBookmarkIsReportedUnreachableWithoutALogLine)
{
    // The file itself exists, but its path alone is not enough to offer it. A track without a
    // bookmark is an expected case, so it is reported but not logged.
    const DragSource source = insert(u"NONE"_s, makeFile(QStringLiteral("n.wav")), std::nullopt);
    const Applied applied = apply(resolveDragSources(&pool(), resolver, {source}));
    EXPECT_TRUE(applied.files.isEmpty());
    EXPECT_EQ(applied.unreachable, QStringList{u"NONE"_s});
    EXPECT_TRUE(log.messages(QStringLiteral("bookmarks"), QStringLiteral("NONE")).isEmpty());
}

TEST_F(TrackDragTest, ADatabaseErrorIsNoReasonToCallAFileUnreachable)
{
    const QString path = makeFile(QStringLiteral("there.wav"));
    const DragSource source = insert(u"DB"_s, path, resolver.makeBookmark(path).value());
    // Makes the read of the bookmark fail while the file and its bookmark stay intact.
    exec("ALTER TABLE tracks RENAME TO tracks_elsewhere");
    const std::vector<DragResolution> resolutions = resolveDragSources(&pool(), resolver, {source});
    ASSERT_EQ(resolutions.size(), 1u);
    EXPECT_EQ(resolutions[0].kind, Kind::ReadFailed);
    // A failed read says nothing about the file, so neither hook runs; the log line checked below
    // is its one trace.
    const Applied applied = apply(resolutions);
    EXPECT_TRUE(applied.files.isEmpty());
    EXPECT_TRUE(applied.unreachable.isEmpty()) << "no unreachable notice, no status change";
    EXPECT_EQ(log.messages(QStringLiteral("bookmarks"), QStringLiteral("drag of DB")).size(), 1);
}

TEST_F(TrackDragTest, AReplacedFileIsOfferedAndItsBookmarkRepaired)
{
    const QString path = makeFile(QStringLiteral("swap.wav"));
    // Taken before the swap, so that it describes the first file and no longer fits the one that
    // replaces it.
    const QByteArray bookmark = resolver.makeBookmark(path).value();
    // Another file at the same path: a new inode.
    const QString other = makeFile(QStringLiteral("other.wav"));
    // The other file was created while this one still existed, so the two cannot share an inode.
    // Deleting first would let the file system give the same number out again.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(other, path));
    DragSource source = insert(u"STALE"_s, path, std::nullopt);
    source.bookmark = bookmark;  // held in memory: no read needed
    // Passing no pool shows that a bookmark held in the source is resolved without the database.
    // The replacement is offered under the same path, and the refreshed hook receives a new
    // bookmark.
    const Applied applied = apply(resolveDragSources(nullptr, resolver, {source}));
    EXPECT_EQ(applied.files, QStringList{path});
    EXPECT_EQ(applied.refreshed, QStringList{u"STALE"_s});
}

TEST_F(TrackDragTest, AResolutionThatOverstaysItsLimitOffersNothing)
{
    import::FileSystemAccess slow = import::FileSystemAccess::system();
    // Identifying a file takes at least 400 ms here against a limit of 50 ms. The real lookup
    // still follows, so it is the delay that withholds the file and not a failure.
    slow.identify = [](const QString& path) -> Result<import::FileIdentity> {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return import::FileSystemAccess::system().identify(path);
    };
    const QString path = makeFile(QStringLiteral("slow.wav"));
    DragSource source = insert(u"SLOW"_s, path, std::nullopt);
    // Made with the fixture's own resolver and not the slow one, so the delay falls within the
    // timed call.
    source.bookmark = resolver.makeBookmark(path).value();
    const std::vector<DragResolution> resolutions = resolveDragSourcesWithin(
        library.sharedPool(), import::BookmarkResolver(slow), {source}, std::chrono::milliseconds(50));
    // Running out of time gives no resolution at all and not a failed one, so the track is not
    // reported as unreachable for being slow.
    EXPECT_TRUE(resolutions.empty());
}

}  // namespace
}  // namespace quelto::library
