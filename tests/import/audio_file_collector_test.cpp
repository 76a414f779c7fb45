/*
 * Runs collectAudioFiles over trees built in a temporary folder and checks where each path ends
 * up: among the candidates, in cloudHosted, in undecodableNames, or nowhere. Calls add to the
 * CollectedFiles they are given, so several roots can share one. The mount table is either empty
 * or parsed from a handwritten mountinfo line, which lets an ordinary local folder count as cloud
 * storage.
 */
#include "import/audio_file_collector.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "import/import_texts.h"
#include "platform/mount_table.h"
#include "support/generated_audio.h"
#include "support/storage_fixture.h"
#include "support/storage_fixture.h"

namespace quelto::import {
namespace {

class AudioFileCollectorTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return QDir(dir.path()).filePath(relative); }
    void touch(const QString& relative)
    {
        // Writing a file does not create its parent folders, so "sub/deeper/d.m4a" first needs
        // sub/deeper.
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        ASSERT_FALSE(test::writeFile(dir.path(), relative, "x").isEmpty());
    }
    // Keeps the order of the candidates, so comparisons with a list check the sequence of the walk
    // too.
    QStringList collectedRelative(const CollectedFiles& collected) const
    {
        QStringList relative;
        for (const ImportCandidate& c : collected.candidates) {
            relative << QDir(dir.path()).relativeFilePath(c.filePath);
        }
        return relative;
    }

    QTemporaryDir dir;
};

TEST_F(AudioFileCollectorTest, WalksTheTreeTakingAudioFilesOnly)
{
    for (const char* f :
         {"b.mp3", "a.WAV", "notes.txt", "song.ogg", ".hidden.mp3", ".dot/inner.mp3", "sub/c.flac",
          "sub/deeper/d.m4a", "x.aiff", "y.aif", "folder.mp3/e.mp3"}) {
        touch(QString::fromLatin1(f));
    }
    // Neither link may show up in the result: b.mp3 and sub/c.flac are expected once, under their
    // real paths.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("b.mp3")), path(QStringLiteral("link.mp3"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("sub")), path(QStringLiteral("linked-sub"))));

    CollectedFiles collected;
    collectAudioFiles(dir.path(), MountTable(), collected);
    // The files of a folder come before its subfolders, each group by name, which puts y.aif ahead
    // of folder.mp3/e.mp3. A folder named like an audio file is entered, not taken as a file.
    EXPECT_EQ(
        collectedRelative(collected),
        (QStringList{QStringLiteral("a.WAV"), QStringLiteral("b.mp3"), QStringLiteral("x.aiff"),
                     QStringLiteral("y.aif"), QStringLiteral("folder.mp3/e.mp3"),
                     QStringLiteral("sub/c.flac"), QStringLiteral("sub/deeper/d.m4a")}));
    for (const ImportCandidate& c : collected.candidates) {
        // The root is the path handed to the collector, not the parent folder: sub/deeper/d.m4a
        // still carries dir.path().
        EXPECT_EQ(c.rootPath, dir.path());
    }
    EXPECT_TRUE(collected.cloudHosted.isEmpty());
}

TEST_F(AudioFileCollectorTest, ARootThatIsAFileStandsForItself)
{
    touch(QStringLiteral("song.MP3"));
    touch(QStringLiteral("song.ogg"));
    CollectedFiles collected;
    collectAudioFiles(path(QStringLiteral("song.MP3")), MountTable(), collected);
    // Naming a file directly does not bypass the extension check, so song.ogg adds nothing and the
    // count stays at one.
    collectAudioFiles(path(QStringLiteral("song.ogg")), MountTable(), collected);
    ASSERT_EQ(collected.candidates.size(), 1u);
    EXPECT_EQ(collected.candidates.front(), (ImportCandidate{path(QStringLiteral("song.MP3")),
                                                             path(QStringLiteral("song.MP3"))}));
}

TEST_F(AudioFileCollectorTest, FilesInCloudStorageAreSetAside)
{
    touch(QStringLiteral("local.mp3"));
    touch(QStringLiteral("cloud/remote.mp3"));
    touch(QStringLiteral("cloud/readme.txt"));
    // The fifth field is the mount point and the word after the dash is the file system type. Only
    // this line makes the cloud folder remote; on disk it is an ordinary directory.
    const QByteArray mountinfo = "36 35 0:40 / " +
                                 QFile::encodeName(path(QStringLiteral("cloud"))) +
                                 " rw,relatime - fuse.rclone remote: rw\n";
    CollectedFiles collected;
    collectAudioFiles(dir.path(), MountTable::parse(mountinfo), collected);
    // A root below the mount point is set aside as well. Paths are appended without removing
    // duplicates, hence remote.mp3 is expected twice, while readme.txt is not listed at all.
    collectAudioFiles(path(QStringLiteral("cloud/remote.mp3")), MountTable::parse(mountinfo),
                      collected);
    EXPECT_EQ(collectedRelative(collected), QStringList{QStringLiteral("local.mp3")});
    EXPECT_EQ(collected.cloudHosted, (QStringList{path(QStringLiteral("cloud/remote.mp3")),
                                                  path(QStringLiteral("cloud/remote.mp3"))}));
}

TEST_F(AudioFileCollectorTest, UnreadableFolderIsLoggedAndSkipped)
{
    touch(QStringLiteral("a.mp3"));
    touch(QStringLiteral("locked/b.mp3"));
    // An empty permission set takes away read, write and search rights, so the folder cannot be
    // listed.
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("locked")), QFileDevice::Permissions()));
    storage::LogCapture log;
    CollectedFiles collected;
    {
        storage::WithoutFileOverride asUser;
        collectAudioFiles(dir.path(), MountTable(), collected);
    }
    // The rights come back after the walk so that the temporary folder can be deleted along with
    // its contents.
    QFile::setPermissions(path(QStringLiteral("locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(collectedRelative(collected), QStringList{QStringLiteral("a.mp3")});
    EXPECT_EQ(
        log.messages(QStringLiteral("imports"), QStringLiteral("Enumeration error at ")).size(), 1);
}

TEST_F(AudioFileCollectorTest, CancelKeepsWhatWasCollected)
{
    touch(QStringLiteral("a.mp3"));
    const CancelToken cancel;
    // The token is cancelled before the walk starts, so not even a.mp3 in the top folder is
    // collected. cancel() works on a const token.
    cancel.cancel();
    CollectedFiles collected;
    collectAudioFiles(dir.path(), MountTable(), collected, cancel);
    EXPECT_TRUE(collected.candidates.empty());
}

TEST_F(AudioFileCollectorTest, NamesThatAreNotUtf8AreListedNotSkipped)
{
    // Latin-1 names, as an old disk holds them: "Caf\xe9" is no UTF-8.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // Runs on every way out of the test, including a failed ASSERT, and before the fixture
    // destroys dir.
    const auto cleanUp = qScopeGuard([&] { quelto::test::removeContentsByRawNames(dir.path()); });
    const auto make = [&](const QByteArray& relative) {
        const QByteArray bytes = folder + relative;
        const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // A failed ASSERT in a lambda leaves only the lambda; the test body goes on.
        ASSERT_GE(fd, 0) << relative.toStdString();
        ::close(fd);
    };
    make("Caf\xe9.mp3");
    make("notes-caf\xe9.txt");  // not audio: passed over as ever
    make(".caf\xe9.mp3");       // dot files are never taken
    ASSERT_EQ(::mkdir((folder + "Alb\xfcm").constData(), 0755), 0);
    make("Alb\xfcm/inside.mp3");
    touch(QStringLiteral("good.mp3"));

    CollectedFiles collected;
    collectAudioFiles(dir.path(), MountTable(), collected);
    EXPECT_EQ(collectedRelative(collected), QStringList{QStringLiteral("good.mp3")});
    // Each undecodable byte appears as U+FFFD in the reported path. The folder is reported once
    // and not entered, so inside.mp3 has no entry of its own; the text file and the dot file are
    // not reported either.
    const QList<ImportFailure> expected{
        {path(QStringLiteral("Alb\uFFFDm")), texts::kFolderNameNotUtf8},
        {path(QStringLiteral("Caf\uFFFD.mp3")), texts::kFileNameNotUtf8},
    };
    EXPECT_EQ(collected.undecodableNames, expected);
}

TEST(AudioFileExtensions, ComparedInLowerCase)
{
    for (const char* name : {"a.mp3", "/x/b.FLAC", "c.Aiff", "d.m4a", "e.wav", "f.aif"}) {
        EXPECT_TRUE(hasAudioFileExtension(QString::fromLatin1(name))) << name;
    }
    // Only the last suffix of the file name counts, not that of a folder in the path, and a name
    // that is nothing but ".mp3" has no match.
    for (const char* name : {"a.ogg", "mp3", "/x.mp3/readme", ".mp3", "a.mp3.txt"}) {
        EXPECT_FALSE(hasAudioFileExtension(QString::fromLatin1(name))) << name;
    }
}

}  // namespace
}  // namespace quelto::import
