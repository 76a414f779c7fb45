/*
 * Checks that a bookmark, a byte string made from a file's path, leads back to the file after the
 * disk has changed. Each test creates files in its own temporary directory, makes a bookmark, then
 * replaces, moves, deletes or locks the file and resolves. A good result carries the path, a stale
 * flag and, when the stored bytes should be replaced, a refreshed bookmark; a failed one carries
 * an error kind. Where the disk alone can't produce a situation, a test swaps one function of
 * FileSystemAccess, such as the mount table or the file lookup, and keeps the rest real.
 */
#include "import/bookmark_resolver.h"

#include <cerrno>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/posix_error.h"
#include "support/generated_audio.h"
#include "support/storage_fixture.h"

namespace quelto::import {
namespace {

using Kind = BookmarkError::Kind;

const QString kCategory = QStringLiteral("bookmarks");

class BookmarkResolverTest : public testing::Test {
protected:
    // The folder part is created first, because `relative` may name folders that don't exist yet:
    // "My Stick/Sets/a.wav" needs "My Stick/Sets" before a.wav can be written in it.
    QString makeFile(const QString& relative, const QByteArray& content = "RIFF....WAVE")
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return test::writeFile(QFileInfo(path).absolutePath(), QFileInfo(path).fileName(), content);
    }

    // A resolver on the real file system that sees `mountinfo` as its mount table, with the
    // stick's file system known by the UUID "1234-ABCD".
    static BookmarkResolver withMounts(const QByteArray& mountinfo)
    {
        MountTable table = MountTable::parse(mountinfo);
        // The device numbers 8 and 17 match the "8:17" that stickAt() writes into its mountinfo
        // line. Change one and the other has to follow, or the UUID no longer belongs to the
        // stick's mount.
        table.attachUuids({{QStringLiteral("1234-ABCD"), QStringLiteral("/dev/sdb1"), 8, 17}});
        FileSystemAccess fs = FileSystemAccess::system();
        // The table is captured by value, since the returned resolver outlives this function's
        // locals.
        fs.mounts = [table] { return table; };
        return BookmarkResolver(fs);
    }

    // A mountinfo line for the stick mounted at `mountPoint` (spaces escaped as the kernel does).
    static QByteArray stickAt(const QString& mountPoint, const QString& root = QStringLiteral("/"))
    {
        QByteArray point = QFile::encodeName(mountPoint);
        // Fields in mountinfo are separated by spaces, so a raw space in "My Stick" would shift
        // every field after it. It is written as "My\040Stick".
        point.replace(" ", "\\040");
        // The first line is the root mount with id 27, and the stick's line names 27 as its
        // parent. After the device numbers comes the folder of the file system that is mounted,
        // then the mount point.
        return "27 1 254:0 / / rw - ext4 /dev/vda rw\n88 27 8:17 " + QFile::encodeName(root) + " " +
               point + " rw - vfat /dev/sdb1 rw\n";
    }

    QTemporaryDir m_dir;
    BookmarkResolver m_resolver;
};

TEST_F(BookmarkResolverTest, FreshBookmarkNeedsNoRepair)
{
    // Capture starts before the bookmark is made, so the final check covers making as well as
    // resolving.
    storage::LogCapture log;
    const QString path = makeFile(QStringLiteral("Music/a.wav"));
    const auto bookmark = m_resolver.makeBookmark(path);
    ASSERT_TRUE(bookmark.has_value());
    const auto resolved = m_resolver.resolve(*bookmark, path);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->path, path);
    EXPECT_FALSE(resolved->isStale);
    // With nothing refreshed, the caller has no new bytes to store.
    EXPECT_FALSE(resolved->refreshedBookmark.has_value());
    EXPECT_TRUE(log.messages(kCategory).isEmpty());
}

TEST_F(BookmarkResolverTest, FileReplacedAtThePathIsStale)
{
    const QString path = makeFile(QStringLiteral("a.wav"));
    const QByteArray bookmark = m_resolver.makeBookmark(path).value();
    // Saved the way editors do: a new file renamed over the old one.
    const QString replacement = makeFile(QStringLiteral("a.wav.new"), "new content");
    // The POSIX call is used because it replaces an existing target, which QFile::rename() refuses
    // to do. Afterwards the path is the same but a different file stands there.
    ASSERT_TRUE(::rename(QFile::encodeName(replacement).constData(),
                         QFile::encodeName(path).constData()) == 0);

    const auto resolved = m_resolver.resolve(bookmark, path);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->path, path);
    EXPECT_TRUE(resolved->isStale);
    ASSERT_TRUE(resolved->refreshedBookmark.has_value());
    // The refreshed bytes must describe the new file. If they still described the old one, each
    // later resolve would report stale again.
    const auto again = m_resolver.resolve(*resolved->refreshedBookmark, path);
    EXPECT_FALSE(again->isStale);
    EXPECT_FALSE(again->refreshedBookmark.has_value());
}

TEST_F(BookmarkResolverTest, DriveMountedElsewhereIsFoundByUuid)
{
    const QString oldRoot = m_dir.filePath(QStringLiteral("My Stick"));
    const QString path = makeFile(QStringLiteral("My Stick/Sets/a.wav"));
    const QByteArray bookmark = withMounts(stickAt(oldRoot)).makeBookmark(path).value();

    // The stick comes back under another name.
    const QString newRoot = m_dir.filePath(QStringLiteral("My Stick 1"));
    // Renaming the folder stands in for a remount: the files stay the same, while their absolute
    // path and the mount point change.
    ASSERT_TRUE(QDir().rename(oldRoot, newRoot));
    const BookmarkResolver now = withMounts(stickAt(newRoot));
    // The stored path still points below the old mount point, where nothing exists now, so the
    // file can only be reached through what the bookmark holds.
    const auto resolved = now.resolve(bookmark, path);
    ASSERT_TRUE(resolved.has_value());
    // The part below the mount point is kept and joined to the new one: "/Sets/a.wav" under "My
    // Stick" becomes "/Sets/a.wav" under "My Stick 1".
    EXPECT_EQ(resolved->path, newRoot + QStringLiteral("/Sets/a.wav"));
    EXPECT_TRUE(resolved->isStale);
    ASSERT_TRUE(resolved->refreshedBookmark.has_value());
    EXPECT_FALSE(now.resolve(*resolved->refreshedBookmark, path)->isStale);

    // Mounted again, this time only its Sets folder (a bind mount).
    const QString bindRoot = m_dir.filePath(QStringLiteral("bind"));
    ASSERT_TRUE(QDir().rename(newRoot + QStringLiteral("/Sets"), bindRoot));
    // This starts again from the first bookmark. The file is "/Sets/a.wav" within the stick's file
    // system and the mount shows only "/Sets", so that prefix comes off and "/a.wav" is joined to
    // the bind folder.
    const auto viaBind =
        withMounts(stickAt(bindRoot, QStringLiteral("/Sets"))).resolve(bookmark, path);
    ASSERT_TRUE(viaBind.has_value());
    EXPECT_EQ(viaBind->path, bindRoot + QStringLiteral("/a.wav"));
}

TEST_F(BookmarkResolverTest, MissingFileMayHaveMoved)
{
    const QString path = makeFile(QStringLiteral("a.wav"));
    const QByteArray bookmark = m_resolver.makeBookmark(path).value();
    QFile::remove(path);
    const auto resolved = m_resolver.resolve(bookmark, path);
    ASSERT_FALSE(resolved.has_value());
    EXPECT_EQ(resolved.error().kind, Kind::ResolutionFailed);
    // Here the error has no underlying cause and gets the "may have moved" text; resolveOnce() on
    // a deleted file does carry one, as the last test shows.
    EXPECT_FALSE(resolved.error().underlying.has_value());
    EXPECT_EQ(resolved.error().description(),
              QStringLiteral("Could not resolve bookmark \u2013 file may have moved"));
    EXPECT_EQ(resolved.error().toError().code, 2);
}

TEST_F(BookmarkResolverTest, NoOrUnreadableBookmarkIsRebuiltFromTheStoredPath)
{
    const QString path = makeFile(QStringLiteral("a.wav"));
    // The three inputs are no bookmark at all, bytes that don't parse, and well-formed JSON with a
    // version that isn't accepted. All three end in the same recovery.
    for (const std::optional<QByteArray>& bookmark :
         {std::optional<QByteArray>(), std::optional<QByteArray>("not json"),
          std::optional<QByteArray>(R"({"version":99,"path":"/x"})")}) {
        SCOPED_TRACE(bookmark.value_or("absent").toStdString());
        storage::LogCapture log;
        const auto resolved = m_resolver.resolve(bookmark, path);
        ASSERT_TRUE(resolved.has_value());
        // A rebuilt bookmark is not reported as stale although there are new bytes to store. Code
        // that decides whether to save must look at refreshedBookmark, not at isStale.
        EXPECT_FALSE(resolved->isStale);
        ASSERT_TRUE(resolved->refreshedBookmark.has_value());
        EXPECT_EQ(log.messages(kCategory),
                  QStringList{QStringLiteral("Recovered bookmark from stored path for a.wav")});
        // Once stored, the rebuilt bookmark resolves as fresh.
        EXPECT_FALSE(m_resolver.resolve(resolved->refreshedBookmark, path)->refreshedBookmark);
    }
}

TEST_F(BookmarkResolverTest, PermissionDeniedOnTheRealFileSystem)
{
    const QString path = makeFile(QStringLiteral("locked/a.wav"));
    const QString file = makeFile(QStringLiteral("b.wav"));
    // Both bookmarks have to be made while the files can still be reached, before the permissions
    // are taken away.
    const QByteArray bookmark = m_resolver.makeBookmark(path).value();
    const QByteArray fileBookmark = m_resolver.makeBookmark(file).value();
    const QString folder = m_dir.filePath(QStringLiteral("locked"));
    QFile::setPermissions(folder, {});  // nothing inside can be looked at
    QFile::setPermissions(file, {});    // seen, but not readable
    {
        // Permission bits don't hold back a process with root's file override, so the lookups run
        // under this guard. The braces end it before the folder is unlocked again.
        const storage::WithoutFileOverride asAnyUser;
        for (const auto& [bytes, stored] :
             {std::pair{bookmark, path}, std::pair{fileBookmark, file}}) {
            SCOPED_TRACE(stored.toStdString());
            const auto resolved = m_resolver.resolve(bytes, stored);
            ASSERT_FALSE(resolved.has_value());
            EXPECT_EQ(resolved.error().kind, Kind::AccessDenied);
        }
    }
    // The owner's rights are given back so that the temporary directory can delete the folder's
    // contents.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(BookmarkResolverTest, PermissionDeniedIsNotTakenForAMove)
{
    // A file system that refuses everything with EACCES.
    const QString path = makeFile(QStringLiteral("a.wav"));
    const QByteArray bookmark = m_resolver.makeBookmark(path).value();
    FileSystemAccess fs = FileSystemAccess::system();
    // Only the lookup is replaced. The bookmark was made beforehand with the ordinary resolver,
    // which this refusal doesn't touch.
    fs.identify = [](const QString&) -> Result<FileIdentity> {
        return fail(posixError(EACCES, QStringLiteral("Could not look at a.wav")));
    };
    const BookmarkResolver denied(fs);

    const auto resolved = denied.resolve(bookmark, path);
    ASSERT_FALSE(resolved.has_value());
    EXPECT_EQ(resolved.error().kind, Kind::AccessDenied);
    EXPECT_TRUE(
        resolved.error().description().startsWith(QStringLiteral("Access denied to <bookmark>: ")));

    // Without a bookmark the resolver falls back on the stored path, and a refusal there must also
    // come out as AccessDenied, not as a failed resolution.
    const auto recovered = denied.resolve(std::nullopt, path);
    ASSERT_FALSE(recovered.has_value());
    EXPECT_EQ(recovered.error().kind, Kind::AccessDenied);

    const auto once = denied.resolveOnce(bookmark);
    ASSERT_FALSE(once.has_value());
    EXPECT_EQ(once.error().kind, Kind::AccessDenied);
}

TEST_F(BookmarkResolverTest, BookmarkOfAMissingFileCannotBeMade)
{
    const auto bookmark = m_resolver.makeBookmark(m_dir.filePath(QStringLiteral("gone.wav")));
    ASSERT_FALSE(bookmark.has_value());
    EXPECT_EQ(bookmark.error().kind, Kind::CreationFailed);
    // The description nests two messages: the outer one says what was attempted, the inner one
    // what the lookup ran into. Both use the bare file name, not the full path.
    EXPECT_TRUE(bookmark.error().description().startsWith(
        QStringLiteral("Could not create bookmark for gone.wav: Could not look at gone.wav: ")));
}

TEST_F(BookmarkResolverTest, OneShotResolutionRepairsNothing)
{
    const QString path = makeFile(QStringLiteral("a.wav"));
    const QByteArray bookmark = m_resolver.makeBookmark(path).value();
    {
        storage::LogCapture log;
        // The one-shot call takes no stored path and returns just a path, so it has neither a
        // fallback nor a way to hand back a refreshed bookmark.
        EXPECT_EQ(m_resolver.resolveOnce(bookmark).value(), path);
        EXPECT_TRUE(log.messages(kCategory).isEmpty());
    }
    const QString replacement = makeFile(QStringLiteral("b.wav"), "other");
    ASSERT_TRUE(::rename(QFile::encodeName(replacement).constData(),
                         QFile::encodeName(path).constData()) == 0);
    {
        storage::LogCapture log;
        // A replaced file still gives its path. Staleness shows only in the log line checked next.
        EXPECT_EQ(m_resolver.resolveOnce(bookmark).value(), path);
        EXPECT_EQ(log.messages(kCategory),
                  QStringList{
                      QStringLiteral("Stale bookmark during one-shot staging; URL still usable")});
    }
    QFile::remove(path);
    const auto gone = m_resolver.resolveOnce(bookmark);
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().kind, Kind::ResolutionFailed);
    ASSERT_TRUE(gone.error().underlying.has_value());
    // The system's error code is kept, so a caller can tell a missing file from other causes.
    EXPECT_EQ(gone.error().underlying->code, ENOENT);
    EXPECT_TRUE(gone.error().description().startsWith(
        QStringLiteral("Could not resolve bookmark \u2013 ")));
}

}  // namespace
}  // namespace quelto::import
