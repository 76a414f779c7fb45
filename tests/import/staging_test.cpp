/*
 * Exercises the life of a staging copy: it is named, made as a hard link or a real copy in a
 * private folder, read by an operation, checked against its source and removed. Temporary folders
 * stand in for the music and staging folders, with /dev/shm as a second file system where there is
 * one. Child processes serve where one process can't show the behaviour: a copy held by another
 * live process, and access by another user. The clean-up tests plant files by hand and check which
 * ones survive.
 */
#include "import/staging.h"

#include <cerrno>
#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QThread>
#include <QTemporaryDir>

#include "import/storage_classification.h"
#include "support/child_test.h"
#include "support/generated_audio.h"
#include "support/storage_fixture.h"

namespace quelto::import {
namespace {

// These two variables pass the staging folder and the source path from the parent test to the
// child process that holds a copy.
constexpr auto kHolderFolderVariable = "QUELTO_TEST_STAGING_HOLDER_FOLDER";
constexpr auto kHolderSourceVariable = "QUELTO_TEST_STAGING_HOLDER_SOURCE";
// The child prints this once it has its copy, and the parent waits for the same text before it
// looks at the folder.
constexpr auto kHoldingMarker = "STAGING COPY HELD";

// Anchored at the start only, so an extension may follow the upper-case UUID.
const QRegularExpression kUuidName(
    QStringLiteral("^quelto_staging_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));

// Follows symbolic links and does not pass on a failure of stat, so call it for paths that exist.
struct stat statOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

class StagingTest : public testing::Test {
protected:
    // Looks both directly in the staging folder and in the private folder inside it, so a copy put
    // in the wrong one of the two is noticed as well.
    QStringList leftovers() const
    {
        const auto names = [](const QString& folder) {
            return QDir(folder).entryList({QStringLiteral("quelto_staging_*")}, QDir::Files);
        };
        return names(m_staging.path()) + names(StagingCopies::privateFolder(m_staging.path()));
    }

    QTemporaryDir m_sources;
    QTemporaryDir m_staging;
    // Takes the path of m_staging, so it must be declared after it.
    StagingCopies m_copies{m_staging.path()};
};

TEST_F(StagingTest, NamesKeepTheSourceExtension)
{
    // Only the part after the last dot of the file name counts, with its case kept. A name that
    // merely starts with a dot has no extension, and a dot in a folder name is ignored.
    const struct {
        const char* source;
        const char* suffix;
    } cases[] = {
        {"/music/Track.WAV", ".WAV"}, {"/music/set.2024.flac", ".flac"},
        {"/music/no extension", ""},  {"/music/.hidden", ""},
        {"/music.d/plain", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const QString name = StagingCopies::stagingName(QString::fromUtf8(c.source));
        EXPECT_TRUE(kUuidName.match(name).hasMatch()) << name.toStdString();
        // The prefix "quelto_staging_" has 15 characters and a UUID with its hyphens 36, so
        // "Track.WAV" gives 15 + 36 + 4 = 55.
        EXPECT_EQ(name.size(), 15 + 36 + qstrlen(c.suffix));
        EXPECT_TRUE(name.endsWith(QString::fromUtf8(c.suffix)));
    }
    // Two copies of one source may exist at once, so the same source must not give the same name
    // twice.
    EXPECT_NE(StagingCopies::stagingName(QStringLiteral("a.wav")),
              StagingCopies::stagingName(QStringLiteral("a.wav")));
}

TEST_F(StagingTest, OperationReadsACopyThatIsRemovedAfterwards)
{
    const QString source =
        test::writeFile(m_sources.path(), QStringLiteral("a.flac"), "fLaC audio");
    // Keeps the path the operation was given, so that the copy's place and name can be checked
    // after it is gone.
    QString seen;
    const auto result = m_copies.withStagingCopy<QByteArray>(
        source, [&](const QString& staged) -> Result<QByteArray> {
            seen = staged;
            QFile file(staged);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, QByteArray("fLaC audio"));
    EXPECT_EQ(QFileInfo(seen).absolutePath(),
              QFileInfo(StagingCopies::privateFolder(m_staging.path())).absoluteFilePath());
    EXPECT_TRUE(seen.endsWith(QStringLiteral(".flac")));
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_TRUE(QFile::exists(source));
}

TEST_F(StagingTest, FailingOperationStillRemovesItsCopy)
{
    const QString source = test::writeFile(m_sources.path(), QStringLiteral("a.wav"), "RIFF");
    const auto result = m_copies.withStagingCopy<int>(source, [&](const QString&) -> Result<int> {
        // Shows that the copy exists while the operation runs; without this the empty list at the
        // end would prove little.
        EXPECT_EQ(leftovers().size(), 1);
        return fail(QStringLiteral("waveform"), 3, QStringLiteral("no audio track"));
    });
    ASSERT_FALSE(result.has_value());
    // The operation's own error must come through, not one from removing the copy.
    EXPECT_EQ(result.error().code, 3);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(StagingTest, MissingSourceFailsWithoutRunningTheOperation)
{
    bool ran = false;
    const auto result = m_copies.withStagingCopy<int>(
        m_sources.filePath(QStringLiteral("gone.wav")), [&](const QString&) -> Result<int> {
            ran = true;
            return 0;
        });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, ENOENT);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(StagingTest, SameFileSystemLinksAndAnotherCopiesPrivately)
{
    const QString source = test::writeFile(m_sources.path(), QStringLiteral("a.wav"), "RIFF....");
    const auto linked = m_copies.makeCopy(source);
    ASSERT_TRUE(linked.has_value());
    // A hard link shares the inode of its source. The two temporary folders could lie on different
    // file systems, where no link is possible, so the check depends on the device.
    if (statOf(source).st_dev == statOf(m_staging.path()).st_dev) {
        EXPECT_EQ(statOf(linked->path()).st_ino, statOf(source).st_ino);
    }

    // /dev/shm is a file system of its own on most machines: there the copy is a real one.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/quelto-test-XXXXXX"));
    // Without a second file system the copy would be a link again, and the checks below on a new
    // inode would fail.
    if (!elsewhere.isValid() || statOf(elsewhere.path()).st_dev == statOf(source).st_dev) {
        GTEST_SKIP() << "no second file system to copy across";
    }
    const auto copied = StagingCopies(elsewhere.path()).makeCopy(source);
    ASSERT_TRUE(copied.has_value());
    EXPECT_NE(statOf(copied->path()).st_ino, statOf(source).st_ino);
    // The mask drops the file type bits. A real copy is a new file with a mode of its own,
    // readable by its owner alone.
    EXPECT_EQ(statOf(copied->path()).st_mode & 07777, 0600u);
    QFile file(copied->path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("RIFF...."));
}

// Writes `bytes` over the file at `path` in place (the same file, as cp over it leaves it).
void rewriteInPlace(const QString& path, const QByteArray& bytes)
{
    // Opening with WriteOnly truncates the file but keeps its inode, so a staging link sees the
    // new bytes too. A failed ASSERT returns from this helper only, and the calling test goes on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// What a staging copy holds is one version of its source: a link whose file was written or
// removed, a copy taken while the source changed, and a source rewritten or replaced at its path
// are told; a source deleted leaves a real copy as good as it was.
TEST_F(StagingTest, ACopyTellsWhetherItHoldsTheSourceAsItIs)
{
    // DuringTheCopy and LinkedDuringTheCopy act through a hook while the copy is being made; the
    // other changes are applied after makeCopy has returned.
    enum class Change { None, InPlace, DuringTheCopy, Replaced, Removed, Touched, LinkedElsewhere, LinkedDuringTheCopy, TimeSetBack };
    const struct {
        const char* name;
        StagingMethod method;
        Change change;
        bool unchanged;
    } cases[] = {
        {"linked, untouched", StagingMethod::LinkWhereItCan, Change::None, true},
        {"linked, rewritten in place", StagingMethod::LinkWhereItCan, Change::InPlace, false},
        {"linked, the same bytes written again", StagingMethod::LinkWhereItCan, Change::Touched,
         false},
        {"linked, replaced by another file", StagingMethod::LinkWhereItCan, Change::Replaced,
         false},
        // Its removal moves the change time of the linked file, as a write whose modification
        // time was set back does: the content tells them apart.
        {"linked, removed", StagingMethod::LinkWhereItCan, Change::Removed, true},
        // Another reader's staging link (another library's process) made and removed meanwhile.
        {"linked, linked elsewhere and let go", StagingMethod::LinkWhereItCan,
         Change::LinkedElsewhere, true},
        // A tag editor that keeps file times: the same size and modification time, other bytes.
        {"linked, edited with its modification time set back", StagingMethod::LinkWhereItCan,
         Change::TimeSetBack, false},
        {"copied, linked elsewhere and let go", StagingMethod::Copy, Change::LinkedElsewhere, true},
        {"copied, linked elsewhere while it was copied", StagingMethod::Copy,
         Change::LinkedDuringTheCopy, true},
        {"copied, edited with its modification time set back", StagingMethod::Copy,
         Change::TimeSetBack, false},
        {"copied, untouched", StagingMethod::Copy, Change::None, true},
        {"copied, written while it was copied", StagingMethod::Copy, Change::DuringTheCopy,
         false},
        {"copied, rewritten in place", StagingMethod::Copy, Change::InPlace, false},
        {"copied, removed", StagingMethod::Copy, Change::Removed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source =
            test::writeFile(m_sources.path(), QStringLiteral("a.wav"), "RIFF first version");
        // A new object for each case, so that a hook set for one case doesn't run in the next.
        StagingCopies copies(m_staging.path(), c.method);
        const QByteArray other = QFile::encodeName(m_sources.filePath(QStringLiteral("other")));
        // Past the clock tick of the last change, so that the link moves the change time.
        const auto linkElsewhere = [&] {
            QThread::msleep(20);
            // Making and dropping another hard link moves the change time of the source but leaves
            // its bytes and modification time alone. Such a change must not count as an edit.
            ASSERT_EQ(::link(QFile::encodeName(source).constData(), other.constData()), 0);
            ASSERT_EQ(::unlink(other.constData()), 0);
        };
        // The hook has to be in place before makeCopy, which is when it runs.
        if (c.change == Change::DuringTheCopy) {
            copies.setWhileCopying([&] { rewriteInPlace(source, "RIFF second version"); });
        } else if (c.change == Change::LinkedDuringTheCopy) {
            copies.setWhileCopying(linkElsewhere);
        }
        auto copy = copies.makeCopy(source);
        ASSERT_TRUE(copy.has_value());
        // LinkWhereItCan falls back to a real copy when source and staging folder are on different
        // devices, so the method alone doesn't decide this.
        EXPECT_EQ(copy->isLinked(), c.method == StagingMethod::LinkWhereItCan &&
                                        statOf(source).st_dev == statOf(m_staging.path()).st_dev);
        switch (c.change) {
            case Change::None:
            case Change::DuringTheCopy:
            case Change::LinkedDuringTheCopy:
                break;
            case Change::InPlace:
                rewriteInPlace(source, "RIFF second version");
                break;
            case Change::Touched:
                // Past the clock tick of the staging: a kernel without fine-grained file times
                // would give the write the same time.
                QThread::msleep(20);
                // The bytes end up as they were, but the file was written to and its modification
                // time moves on; the table counts that as changed.
                rewriteInPlace(source, "RIFF first version");
                break;
            case Change::Replaced:
                // Removing first makes the file written next a new one at the same path. A staging
                // link still refers to the old file, so equal bytes don't make it a copy of what
                // is there now.
                ASSERT_TRUE(QFile::remove(source));
                test::writeFile(m_sources.path(), QStringLiteral("a.wav"), "RIFF first version");
                break;
            case Change::Removed:
                ASSERT_TRUE(QFile::remove(source));
                break;
            case Change::LinkedElsewhere:
                linkElsewhere();
                break;
            case Change::TimeSetBack: {
                // Taken before the rewrite, as its times are put back afterwards.
                const struct stat before = statOf(source);
                QThread::msleep(20);
                // "fir5t" is as long as "first", so the size stays at 18 bytes and can't give the
                // edit away.
                rewriteInPlace(source, "RIFF fir5t version");
                // The order is access time, then modification time. Setting them moves the change
                // time to the present, so with equal size and modification time, the change time
                // and the bytes are what still differ.
                const timespec times[2] = {before.st_atim, before.st_mtim};
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0), 0);
                ASSERT_EQ(statOf(source).st_size, before.st_size);
                break;
            }
        }
        EXPECT_EQ(copy->isUnchanged(), c.unchanged);
        // Both files go before the next case, which writes its source under the same name; the
        // check after the loop also relies on no copy being left.
        copy->remove();
        QFile::remove(source);
    }
    EXPECT_TRUE(leftovers().isEmpty());
}

// A read whose source changed under it fails as such, whatever it returned, and its copy goes.
TEST_F(StagingTest, AReadOfASourceThatChangedFailsAsChanged)
{
    const QString source = test::writeFile(m_sources.path(), QStringLiteral("a.wav"), "RIFF one");
    const auto result = m_copies.withStagingCopy<int>(source, [&](const QString&) -> Result<int> {
        // The operation changes the source and then reports success, so the failure expected below
        // can only come from the check made after it.
        rewriteInPlace(source, "RIFF two");
        return 1;
    });
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(isChangedWhileStaged(result.error()));
    EXPECT_EQ(result.error().message, QStringLiteral("a.wav changed while it was read"));
    EXPECT_TRUE(leftovers().isEmpty());

    StagingCopies copying(m_staging.path(), StagingMethod::Copy);
    // Here the source changes during the copying, before there is a copy to read, so the operation
    // must not be called at all.
    copying.setWhileCopying([&] { rewriteInPlace(source, "RIFF three"); });
    bool ran = false;
    const auto torn = copying.withStagingCopy<int>(source, [&](const QString&) -> Result<int> {
        ran = true;
        return 1;
    });
    ASSERT_FALSE(torn.has_value());
    EXPECT_TRUE(isChangedWhileStaged(torn.error()));
    EXPECT_FALSE(ran) << "a copy of no one version is not read";
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(StagingTest, BookmarkedCopyResolvesWithoutRepair)
{
    const BookmarkResolver resolver;
    const QString source = test::writeFile(m_sources.path(), QStringLiteral("a.wav"), "RIFF");
    // One bookmark serves the whole test: first for the original file, then for its replacement,
    // and last when the path is empty.
    const QByteArray bookmark = resolver.makeBookmark(source).value();
    const auto size = [](const QString& staged) -> Result<qint64> {
        return QFileInfo(staged).size();
    };

    // The operation returns the size of the staged file: "RIFF" has 4 bytes, and "RIFF and more"
    // below has 13, which tells the two files apart.
    EXPECT_EQ(m_copies.withBookmarkedCopy<qint64>(bookmark, resolver, size).value(), 4);

    // Replaced at its path: the stale line is logged once and the new file used.
    test::writeFile(m_sources.path(), QStringLiteral("b.wav"), "RIFF and more");
    // A rename puts another file, with another inode, under the bookmarked path without a moment
    // in which the path is missing.
    ASSERT_EQ(::rename(QFile::encodeName(m_sources.filePath(QStringLiteral("b.wav"))).constData(),
                       QFile::encodeName(source).constData()),
              0);
    {
        storage::LogCapture log;
        EXPECT_EQ(m_copies.withBookmarkedCopy<qint64>(bookmark, resolver, size).value(), 13);
        EXPECT_EQ(log.messages(QStringLiteral("bookmarks")).size(), 1);
    }

    QFile::remove(source);
    bool ran = false;
    const auto gone = m_copies.withBookmarkedCopy<qint64>(bookmark, resolver,
                                                          [&](const QString&) -> Result<qint64> {
                                                              ran = true;
                                                              return 0;
                                                          });
    // The failure happens while the bookmark is resolved, so it carries the bookmark domain, no
    // copy is made and the operation doesn't run.
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().domain, kBookmarkErrorDomain);
    EXPECT_EQ(gone.error().code, static_cast<int>(BookmarkError::Kind::ResolutionFailed));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(leftovers().isEmpty());
}

// Run only as the child of LaunchCleanUpLeavesCopiesALiveProcessHolds: reads a staging copy
// until it is killed, as another running library (or test run) does.
TEST(StagingHolderChild, ReadsACopyUntilKilled)
{
    const QString folder = qEnvironmentVariable(kHolderFolderVariable);
    // In an ordinary run of the whole suite the variable isn't set, and the test must not block
    // there.
    if (folder.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of StagingTest";
    }
    const StagingCopies copies(folder);
    (void)copies.withStagingCopy<int>(qEnvironmentVariable(kHolderSourceVariable),
                                      [](const QString&) -> Result<int> {
                                          std::fputs(kHoldingMarker, stdout);
                                          std::fputc('\n', stdout);
                                          // Output to a pipe is buffered, so without the flush the
                                          // marker would stay in this process while the parent
                                          // waits for it.
                                          std::fflush(stdout);
                                          // pause returns when a signal handler has run, so the
                                          // loop keeps the copy held after that as well.
                                          for (;;) {
                                              ::pause();  // until SIGKILL
                                          }
                                      });
    // Reached only when withStagingCopy returns, for instance because the copy failed and the
    // operation never ran.
    ADD_FAILURE() << "the parent did not kill this process";
}

// Another process's launch clean-up (or the tests') leaves a copy that a live process reads,
// whether the copy is a hard link or a real copy on another file system; a crash's copy goes.
TEST_F(StagingTest, LaunchCleanUpLeavesCopiesALiveProcessHolds)
{
    const QString source = test::writeFile(m_sources.path(), QStringLiteral("a.wav"), "RIFF....");
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/quelto-test-XXXXXX"));
    // An empty string marks the second folder as unavailable, and the loop passes over it.
    const QString folders[] = {m_staging.path(), elsewhere.isValid() ? elsewhere.path() : QString()};
    for (const QString& folder : folders) {
        if (folder.isEmpty()) {
            continue;
        }
        SCOPED_TRACE(folder.toStdString());
        const auto names = [&folder] {
            return QDir(StagingCopies::privateFolder(folder))
                .entryList({QStringLiteral("quelto_staging_*")}, QDir::Files);
        };
        testing_support::ChildTest holder(
            QStringLiteral("StagingHolderChild.ReadsACopyUntilKilled"),
            {{QString::fromLatin1(kHolderFolderVariable), folder},
             {QString::fromLatin1(kHolderSourceVariable), source}});
        ASSERT_TRUE(holder.start());
        // The child has made its copy before it prints the marker, so listing the folder any
        // earlier could find nothing.
        ASSERT_TRUE(holder.waitForOutput(kHoldingMarker)) << holder.output().toStdString();
        const QStringList held = names();
        ASSERT_EQ(held.size(), 1);
        // No process holds this file, so it looks like the copy of a crashed run. Its counterpart
        // below is planted directly in the staging folder, because the clean-up has to cover both
        // places.
        test::writeFile(StagingCopies::privateFolder(folder),
                        QStringLiteral("quelto_staging_crashed.wav"), "x");
        test::writeFile(folder, QStringLiteral("quelto_staging_earlier.wav"),
                        "x");  // an earlier version's
        {
            // A copy this process holds stays as well.
            const auto own = m_copies.makeCopy(source);
            ASSERT_TRUE(own.has_value());
            StagingCopies::removeLeftovers(m_staging.path());
            EXPECT_TRUE(QFile::exists(own->path()));
        }

        StagingCopies::removeLeftovers(folder);
        // The copy made by this process went at the end of the block above, so what remains must
        // be exactly the child's copy. In the first round both were in the same private folder.
        EXPECT_EQ(names(), held);

        // A killed process runs no destructors, so its copy stays on disk. The same clean-up that
        // spared it a moment ago must now remove it.
        holder.kill();
        StagingCopies::removeLeftovers(folder);
        EXPECT_TRUE(names().isEmpty());
        EXPECT_FALSE(
            QFile::exists(QDir(folder).filePath(QStringLiteral("quelto_staging_earlier.wav"))));
    }
}

// Whether the user `uid` can open `path` for reading: asked of a child process that takes
// that user's identity (only a process running as root can).
std::optional<bool> userCanOpen(const QString& path, uid_t uid)
{
    if (::geteuid() != 0) {
        return std::nullopt;
    }
    // Encoded before the fork, so that the child makes nothing but system calls before it exits.
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        // The user must change last: after setuid the process no longer has the right to change
        // its groups. Exit code 2 reports that the identity could not be taken, 0 that the file
        // opened and 1 that it did not.
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) {
            ::_exit(2);
        }
        ::_exit(::open(name.constData(), O_RDONLY) >= 0 ? 0 : 1);
    }
    int status = 0;
    // Code 2, a failed fork or wait, and a child ended by a signal all give no answer rather than
    // a refusal.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 2) {
        return std::nullopt;
    }
    return WEXITSTATUS(status) == 0;
}

constexpr uid_t kOtherUser = 65534;  // nobody

// A shared folder as the system's temporary folder is (01777), with the user's source in a
// private folder beside it (0700) on the same file system.
class SharedFolderTest : public testing::Test {
protected:
    // QTemporaryDir creates its folder for the owner alone, so the root is opened to 0755;
    // otherwise other users would be stopped there and the modes further down would prove nothing.
    // The modes are set with chmod because those given at creation are cut by the umask.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ::chmod(QFile::encodeName(m_root.path()).constData(), 0755);
        QDir(m_root.path()).mkpath(QStringLiteral("home"));
        QDir(m_root.path()).mkpath(QStringLiteral("tmp"));
        ::chmod(QFile::encodeName(home()).constData(), 0700);
        ::chmod(QFile::encodeName(shared()).constData(), 01777);
    }
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString shared() const { return m_root.filePath(QStringLiteral("tmp")); }

    QTemporaryDir m_root;
};

TEST_F(SharedFolderTest, NoOtherUserCanOpenACopyAndTheSourceKeepsItsMode)
{
    const QString source = test::writeFile(home(), QStringLiteral("demo.flac"), "fLaC unreleased");
    ::chmod(QFile::encodeName(source).constData(), 0644);
    // The copy will be a hard link and so shares its mode with the source. Narrowing the copy
    // would narrow the user's file as well, so the privacy has to come from the folder around it.
    const StagingCopies copies(shared());

    const auto copy = copies.makeCopy(source);
    ASSERT_TRUE(copy.has_value()) << copy.error().message.toStdString();
    EXPECT_EQ(statOf(copy->path()).st_ino, statOf(source).st_ino) << "the same file system links";
    EXPECT_EQ(statOf(source).st_mode & 07777, 0644u);

    // Others reach the copy only if it and every folder above it inside the shared one let
    // them: none may.
    ASSERT_TRUE(copy->path().startsWith(shared() + QLatin1Char('/')));
    // Starts with the copy's read bit for others and is then combined with the search bit of each
    // folder up to the shared one. With 0644 it starts true, and a folder of mode 0700 turns it
    // false.
    bool othersReach = (statOf(copy->path()).st_mode & S_IROTH) != 0;
    // The prefix check above guarantees that this climb meets the shared folder; otherwise it
    // would stay at the root folder without end.
    for (QString folder = QFileInfo(copy->path()).absolutePath(); folder != shared();
         folder = QFileInfo(folder).absolutePath()) {
        SCOPED_TRACE(folder.toStdString());
        const struct stat st = statOf(folder);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        othersReach = othersReach && (st.st_mode & S_IXOTH) != 0;
    }
    EXPECT_FALSE(othersReach);
    // Tries the access for real where possible; without root there is no answer and the mode
    // checks above stand alone.
    if (const std::optional<bool> opens = userCanOpen(copy->path(), kOtherUser)) {
        EXPECT_FALSE(*opens) << "another local user opened the copy";
    }

    const QString path = copy->path();
    StagingCopies::removeLeftovers(shared());  // a live copy stays
    EXPECT_TRUE(QFile::exists(path));
}

// A name taken before the first copy: only a real folder of this user's own is used (its mode
// narrowed); in place of anything else no copy is made and the clean-up does not go in.
TEST_F(SharedFolderTest, AFolderFoundUnderThePrivateNameIsUsedOnlyWhenItIsOurs)
{
    const QString source = test::writeFile(home(), QStringLiteral("demo.flac"), "fLaC");
    const QString folder = StagingCopies::privateFolder(shared());
    const QString elsewhere = m_root.filePath(QStringLiteral("elsewhere"));
    // What is already sitting under the private folder's name when the first copy is asked for.
    enum class Found { OwnWideFolder, Link, File, OthersFolder };
    const struct {
        const char* name;
        Found found;
        bool used;
    } cases[] = {
        {"our own folder open to all", Found::OwnWideFolder, true},
        {"a link to another folder", Found::Link, false},
        {"a plain file", Found::File, false},
        {"another user's folder", Found::OthersFolder, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder);  // a link or a file; a folder goes whole
        QDir(folder).removeRecursively();
        QDir(elsewhere).removeRecursively();
        QDir().mkpath(elsewhere);
        // The file carries the staging prefix, so a clean-up that went through the link would
        // delete it.
        const QString planted =
            test::writeFile(elsewhere, QStringLiteral("quelto_staging_x.wav"), "x");
        switch (c.found) {
            case Found::OwnWideFolder:
                QDir().mkpath(folder);
                ::chmod(QFile::encodeName(folder).constData(), 0777);
                break;
            case Found::Link:
                ASSERT_TRUE(QFile::link(elsewhere, folder));
                break;
            case Found::File:
                test::writeFile(shared(), QFileInfo(folder).fileName(), "x");
                break;
            case Found::OthersFolder:
                if (::geteuid() != 0) {
                    // This continues the outer loop, so the checks after the switch are left out
                    // for this case as well.
                    continue;  // only root can give a folder away
                }
                QDir().mkpath(folder);
                ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kOtherUser, kOtherUser),
                          0);
                break;
        }

        // The StagingCopies object is a temporary that is gone after this statement, while the
        // copy is used further down.
        const auto copy = StagingCopies(shared()).makeCopy(source);
        EXPECT_EQ(copy.has_value(), c.used);
        if (copy) {
            EXPECT_EQ(QFileInfo(copy->path()).absolutePath(), folder);
            // The folder was found with 0777, so this shows that its mode is narrowed before use.
            EXPECT_EQ(statOf(folder).st_mode & 07777, 0700u);
        } else {
            // The code is EPERM, yet it must not be classed as a denied permission, and the
            // message has to name the folder.
            EXPECT_EQ(copy.error().code, EPERM);
            EXPECT_FALSE(isPermissionDenied(copy.error()))
                << "a folder held by someone else is no fault of the user's file";
            EXPECT_TRUE(copy.error().message.contains(folder))
                << copy.error().message.toStdString();
        }
        // No copy may have been written through the link: the folder still holds just the planted
        // file.
        EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files),
                  QStringList{QStringLiteral("quelto_staging_x.wav")});
        StagingCopies::removeLeftovers(shared());
        EXPECT_TRUE(QFile::exists(planted)) << "the clean-up followed the link";
        QFile::remove(folder);
    }
}

TEST_F(StagingTest, HeldCopyGoesWithItsHolder)
{
    const QString source = test::writeFile(m_sources.path(), QStringLiteral("a.wav"), "RIFF....");
    QString path;
    {
        auto copy = m_copies.makeCopy(source);
        ASSERT_TRUE(copy.has_value());
        path = copy->path();
        // The variable copy now holds a moved-from object, and the file belongs to moved. The
        // checks below show that the move neither renames nor removes it.
        StagingCopy moved = *std::move(copy);
        EXPECT_EQ(moved.path(), path);
        EXPECT_TRUE(QFile::exists(path));
    }
    // The end of the block removed the copy without a call to remove().
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(StagingTest, LaunchCleanUpRemovesOnlyStagingFiles)
{
    const QString dir = m_staging.path();
    const QString outside = test::writeFile(m_sources.path(), QStringLiteral("keep.wav"), "x");
    // The first two names match the prefix, with or without an extension. The others must stay:
    // the prefix isn't at the start, differs in case or is missing.
    for (const char* name : {"quelto_staging_1.wav", "quelto_staging_2", "xquelto_staging_3.wav",
                             "Quelto_staging_4.wav", "other.wav"}) {
        test::writeFile(dir, QString::fromLatin1(name), "x");
    }
    QDir(dir).mkpath(QStringLiteral("sub"));
    // A folder stays even when its name has the prefix, and a matching file inside another
    // subfolder isn't searched for.
    QDir(dir).mkpath(QStringLiteral("quelto_staging_folder"));
    test::writeFile(dir + QStringLiteral("/sub"), QStringLiteral("quelto_staging_5.wav"), "x");
    QFile::link(outside, QDir(dir).filePath(QStringLiteral("quelto_staging_link.wav")));

    StagingCopies::removeLeftovers(dir);

    // The System flag also lists broken links, so a link left behind would appear here even
    // without its target.
    QStringList remaining =
        QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    // Sorting compares character codes, which puts the upper-case "Quelto" before the lower-case
    // names in the expected list.
    remaining.sort();
    EXPECT_EQ(remaining,
              (QStringList{QStringLiteral("Quelto_staging_4.wav"), QStringLiteral("other.wav"),
                           QStringLiteral("quelto_staging_folder"), QStringLiteral("sub"),
                           QStringLiteral("xquelto_staging_3.wav")}));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/sub/quelto_staging_5.wav")));
    EXPECT_TRUE(QFile::exists(outside));  // the link went, not what it pointed at

    // A staging folder that doesn't exist must be tolerated, so the call only has to return.
    StagingCopies::removeLeftovers(m_staging.filePath(QStringLiteral("no such folder")));
}

}  // namespace
}  // namespace quelto::import
