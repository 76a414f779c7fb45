/*
 * Checks that setting and clearing a track's artwork leaves the stored file, the database row, the
 * listed entry and the thumbnail hook in agreement. The fixture inserts one live track, "a", and a
 * hook appends the id of a forgotten thumbnail to a list, which tests empty before the step they
 * measure. Edits run asynchronously, so they are awaited before the results are read.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "library/library_view_model.h"
#include "support/library_edit_fixture.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using storage::Track;

// Half-transparent pixels (alpha 128 of 255) give the PNG source something that a JPEG cannot
// hold, so storing it takes a real conversion.
QByteArray encodedImage(const char* format)
{
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class ArtworkEdits : public LibraryEditTest {
protected:
    void SetUp() override
    {
        insertLiveTracks({q("a")});
        EditHooks hooks;
        hooks.forgetArtworkThumbnail = [this](const QString& id) { forgotten << id; };
        model->setEditHooks(hooks);
    }
    QString artworkFile() { return QDir(library.manager().artworkFolder()).filePath(QStringLiteral("a.jpg")); }
    // An absent file reads as empty, so a comparison with earlier bytes also notices a deletion.
    QByteArray storedArtwork()
    {
        QFile file(artworkFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The file is closed, and so flushed, when the function returns; the model then reads complete
    // bytes.
    QString writeScratch(const char* name, const QByteArray& bytes)
    {
        const QString path = scratch.filePath(q(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Looks the entry up anew at each call, so a check after an edit sees the current list. The
    // track must be listed, since the result is dereferenced unchecked.
    const Track& listed() const { return *model->tracks().find(q("a")); }

    QStringList forgotten;
};

TEST_F(ArtworkEdits, AnyImageIsStoredAsTheTracksJpeg)
{
    // The source is named "cover" with no extension in all three rounds, so the name gives no hint
    // of the format.
    for (const char* format : {"PNG", "BMP", "JPG"}) {
        SCOPED_TRACE(format);
        forgotten.clear();
        await(model->updateArtworkFromFile(q("a"), writeScratch("cover", encodedImage(format))));
        // FF D8 FF opens a JPEG stream; a PNG or BMP copied through unchanged would fail here.
        EXPECT_TRUE(storedArtwork().startsWith("\xFF\xD8\xFF"));
        EXPECT_EQ(queryText("SELECT artwork_path FROM tracks WHERE id = 'a'"), "artwork/a.jpg");
        EXPECT_EQ(listed().artworkPath, q("artwork/a.jpg"));
        EXPECT_EQ(model->artworkFilePath(listed()), artworkFile());
        EXPECT_EQ(forgotten, QStringList{q("a")});
    }
    // Three rounds leave one file, so a new artwork replaces the old one.
    EXPECT_EQ(QDir(library.manager().artworkFolder()).entryList(QDir::Files).size(), 1);
}

TEST_F(ArtworkEdits, UnusableSourcesChangeNothingAndSayWhy)
{
    // A valid artwork goes in first, so that "unchanged" can be told from "nothing stored".
    await(model->updateArtwork(q("a"), encodedImage("PNG")));
    const QByteArray before = storedArtwork();
    const QString updatedAt = listed().updatedAt;
    const struct {
        const char* name;
        QString path;
        const char* reason;
    } cases[] = {
        {"TextFile", writeScratch("notes.txt", "just some words"), "unrecognised image data"},
        {"Missing", scratch.filePath(q("nowhere.png")), "not a local file"},
        {"Folder", scratch.path(), "not a local file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture per case keeps the count of one free of messages from earlier cases.
        storage::LogCapture log;
        forgotten.clear();
        await(model->updateArtworkFromFile(q("a"), c.path));
        EXPECT_EQ(log.messages(q("database"))
                      .filter(QStringLiteral("Artwork update rejected for a: %1").arg(q(c.reason)))
                      .size(),
                  1);
        EXPECT_EQ(storedArtwork(), before);
        EXPECT_EQ(listed().updatedAt, updatedAt);
        EXPECT_TRUE(forgotten.isEmpty());
    }
}

TEST_F(ArtworkEdits, ClearingRemovesTheFileAndIsFineWithoutOne)
{
    await(model->updateArtwork(q("a"), encodedImage("PNG")));
    exec("UPDATE tracks SET updated_at = '2026-01-01T00:00:00Z'");
    await(model->clearArtwork(q("a")));
    EXPECT_FALSE(QFile::exists(artworkFile()));
    EXPECT_EQ(queryText("SELECT artwork_path FROM tracks WHERE id = 'a'"), "");
    EXPECT_FALSE(listed().artworkPath.has_value());
    EXPECT_FALSE(model->artworkFilePath(listed()).has_value());

    storage::LogCapture log;
    forgotten.clear();
    // This second call finds neither file nor path, yet still reports the thumbnail and logs
    // nothing.
    await(model->clearArtwork(q("a")));
    EXPECT_NE(queryText("SELECT updated_at FROM tracks WHERE id = 'a'"), "2026-01-01T00:00:00Z");
    EXPECT_EQ(forgotten, QStringList{q("a")});
    EXPECT_TRUE(log.messages(q("database")).isEmpty());
}

TEST_F(ArtworkEdits, ClearingNeverDeletesOutsideTheArtworkFolder)
{
    const QString outside = writeScratch("keep.jpg", "x");
    // Stored paths are relative to the library folder, so the outside file is given in that form;
    // the reload brings it into the list.
    exec("UPDATE tracks SET artwork_path = '" + QDir(library.manager().libraryFolder()).relativeFilePath(outside).toStdString() + "'");
    await(model->reloadTracks());
    await(model->clearArtwork(q("a")));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_FALSE(listed().artworkPath.has_value());
}

TEST_F(ArtworkEdits, FailedRowWritesLogTheirStageAndKeepTheList)
{
    // The abort makes the row write fail while the image itself is valid.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON tracks BEGIN SELECT RAISE(ABORT, 'refused'); END");
    storage::LogCapture log;
    await(model->updateArtwork(q("a"), encodedImage("PNG")));
    await(model->clearArtwork(q("a")));
    EXPECT_EQ(log.messages(q("database")).filter(q("artwork_update")).size(), 1);
    EXPECT_EQ(log.messages(q("database")).filter(q("artwork_clear")).size(), 1);
    EXPECT_FALSE(listed().artworkPath.has_value());
    EXPECT_TRUE(forgotten.isEmpty());
}

}  // namespace
}  // namespace quelto::library::test
