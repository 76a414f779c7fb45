/*
 * Checks the walk that lists the audio files under a watched folder, using real files in a
 * temporary folder. The tests build a tree, run AudioFileListing::list() and look at what it
 * found; folders and names it had to pass over are checked through the listing's other fields and
 * the captured log. Tests that lock a folder or write names that are not UTF-8 undo this
 * themselves, so that the temporary folder can be removed.
 */
#include "watch/audio_file_listing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "import/import_texts.h"

#include "support/generated_audio.h"
#include "support/storage_fixture.h"
#include "watch/watch_test_support.h"

namespace quelto::watch {
namespace {

using test::q;

class AudioFileListingTest : public ::testing::Test {
protected:
    // Writes a file of one byte, so a file counts as audio here by its name and not by its
    // content. Names such as "Sub/Deep/Track.WAV" rely on the missing folders being made too.
    QString make(const char* relative)
    {
        return test::writeFileAt(m_dir.filePath(q(relative)), "x");
    }
    // Paths are relative to the temporary folder even when a folder inside it was listed, hence
    // "real/a.wav" below. The listing's order is kept.
    QStringList relativePaths(const FolderListing& listing) const
    {
        QStringList paths;
        for (const ListedFile& file : listing.files) {
            paths.append(QDir(m_dir.path()).relativeFilePath(file.path));
        }
        return paths;
    }
    QString root() const { return m_dir.path(); }

    QTemporaryDir m_dir;
};

TEST_F(AudioFileListingTest, KeepsVisibleAudioFilesOnly)
{
    make("b.wav");
    make("a.aif");
    make("a.aiff");
    make("Sub/Deep/Track.WAV");
    make("Sub/c.flac");
    make("Sub/d.M4A");
    make("e.mp3");
    make(".hidden.wav");
    make(".hiddenFolder/f.wav");
    make("notes.txt");
    // Neither "wav" nor "noext." has a suffix after a dot, so both are left out.
    make("wav");
    make("noext.");
    QDir().mkpath(m_dir.filePath(q("x.mp3")));  // a folder with an audio name
    make("x.mp3/inner.wav");

    const FolderListing listing = AudioFileListing::list(root());
    // The order is compared too: b.wav was made first but comes after a.aif. The folder x.mp3 is
    // walked like any other and is not listed as a file.
    EXPECT_EQ(relativePaths(listing),
              (QStringList{q("a.aif"), q("a.aiff"), q("b.wav"), q("e.mp3"), q("Sub/c.flac"),
                           q("Sub/d.M4A"), q("Sub/Deep/Track.WAV"), q("x.mp3/inner.wav")}));
    EXPECT_EQ(listing.files.front().size, 1);
    EXPECT_TRUE(listing.unreadableFolders.isEmpty());
    EXPECT_FALSE(listing.cancelled);
}

TEST_F(AudioFileListingTest, FollowsFileLinksButNotFolderLinks)
{
    make("real/a.wav");
    make("outside/b.wav");
    // A loop back to the top, a link to a folder elsewhere, a link to a file, a dangling link.
    ASSERT_TRUE(QFile::link(root(), m_dir.filePath(q("real/loop"))));
    ASSERT_TRUE(QFile::link(m_dir.filePath(q("outside")), m_dir.filePath(q("real/elsewhere"))));
    ASSERT_TRUE(
        QFile::link(m_dir.filePath(q("outside/b.wav")), m_dir.filePath(q("real/linked.wav"))));
    ASSERT_TRUE(
        QFile::link(m_dir.filePath(q("nothing.wav")), m_dir.filePath(q("real/dangling.wav"))));
    // An audio name does not help a link that leads to a folder: it is neither listed nor entered.
    ASSERT_TRUE(QFile::link(m_dir.filePath(q("outside")), m_dir.filePath(q("real/folder.wav"))));

    const FolderListing listing = AudioFileListing::list(m_dir.filePath(q("real")));
    // A linked file is listed under the link's own path, not under outside/b.wav.
    EXPECT_EQ(relativePaths(listing), (QStringList{q("real/a.wav"), q("real/linked.wav")}));
}

TEST_F(AudioFileListingTest, WatchedFolderMayItselfBeALink)
{
    make("real/a.wav");
    ASSERT_TRUE(QFile::link(m_dir.filePath(q("real")), m_dir.filePath(q("alias"))));
    const FolderListing listing = AudioFileListing::list(m_dir.filePath(q("alias")));
    // The starting folder is followed through its link, and the paths keep the name "alias"
    // instead of the target's.
    EXPECT_EQ(relativePaths(listing), QStringList{q("alias/a.wav")});
}

TEST_F(AudioFileListingTest, SkipsUnreadableFoldersWithOneLogLine)
{
    make("a.wav");
    make("Locked/b.wav");
    make("Open/c.wav");
    const QString locked = m_dir.filePath(q("Locked"));
    // With write permission alone, the folder can be neither read nor entered.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    // A process with root's rights reads a folder whatever its permissions, so this has to be in
    // force while list() runs.
    storage::WithoutFileOverride asUser;
    storage::LogCapture log;

    const FolderListing listing = AudioFileListing::list(root());
    // Permissions come back before the checks, as the temporary folder cannot be emptied while
    // Locked is unreadable.
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    EXPECT_EQ(relativePaths(listing), (QStringList{q("a.wav"), q("Open/c.wav")}));
    EXPECT_EQ(listing.unreadableFolders, QStringList{locked});
    EXPECT_EQ(log.messages(q("imports"), q("unreadable folder")).size(), 1);
}

TEST_F(AudioFileListingTest, NamesThatAreNotUtf8AreLeftOutWithTheirReason)
{
    // Latin-1 names, as an old disk holds them: "Caf\xe9" is no UTF-8.
    const QByteArray folder = QFile::encodeName(root()) + '/';
    // Set up before the first raw name is written, so an assertion that ends the test early still
    // cleans up.
    const auto cleanUp = qScopeGuard([&] { quelto::test::removeContentsByRawNames(root()); });
    const auto makeRaw = [&](const QByteArray& relative) {
        // The system call takes the bytes as they are, where a QFile would encode its name from a
        // QString. O_EXCL makes sure that the file is new.
        const int fd = ::open((folder + relative).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // A failed assertion leaves only this lambda; the test itself goes on.
        ASSERT_GE(fd, 0) << relative.toStdString();
        ::close(fd);
    };
    makeRaw("Caf\xe9.mp3");
    makeRaw("notes-caf\xe9.txt");  // not audio: passed over without a word
    // The hex escape ends at the `m`, which is no hex digit. A letter from a to f in that place
    // would be read as part of the escape.
    ASSERT_EQ(::mkdir((folder + "Alb\xfcm").constData(), 0755), 0);
    // This file's own name is valid, but it lies in a folder whose name is not, so only the folder
    // is reported.
    makeRaw("Alb\xfcm/inside.mp3");
    make("good.mp3");
    storage::LogCapture log;

    const FolderListing listing = AudioFileListing::list(root());

    EXPECT_EQ(relativePaths(listing), QStringList{q("good.mp3")});
    // Each byte that cannot be decoded shows as U+FFFD in the reported path. Folder and file carry
    // different reasons.
    const QList<import::ImportFailure> expected{
        {m_dir.filePath(QStringLiteral("Alb\uFFFDm")), import::texts::kFolderNameNotUtf8},
        {m_dir.filePath(QStringLiteral("Caf\uFFFD.mp3")), import::texts::kFileNameNotUtf8},
    };
    EXPECT_EQ(listing.undecodableNames, expected);
    EXPECT_EQ(log.messages(q("imports"), q("not valid UTF-8")).size(), 2);
    EXPECT_TRUE(listing.unreadableFolders.isEmpty());
}

TEST_F(AudioFileListingTest, MissingFolderGivesNothing)
{
    const FolderListing listing = AudioFileListing::list(m_dir.filePath(q("gone")));
    EXPECT_TRUE(listing.files.empty());
    // A folder that does not exist is reported in the same way as one that cannot be read.
    EXPECT_EQ(listing.unreadableFolders, QStringList{m_dir.filePath(q("gone"))});
}

TEST_F(AudioFileListingTest, StopsWhenCancelled)
{
    for (int i = 0; i < 5; ++i) {
        // The temporary byte array lives until the end of the whole statement, so the pointer
        // stays valid during make().
        make(QStringLiteral("f%1/a.wav").arg(i).toUtf8().constData());
    }
    const CancelToken cancel;
    // Cancelled before the walk begins, so none of the five files may appear.
    cancel.cancel();
    const FolderListing listing = AudioFileListing::list(root(), cancel);
    EXPECT_TRUE(listing.cancelled);
    EXPECT_TRUE(listing.files.empty());
}

}  // namespace
}  // namespace quelto::watch
