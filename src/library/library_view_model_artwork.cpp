// Artwork edits: one JPEG per track in the library's artwork folder, named by the track id.
// Image decoding, encoding and file work run off the GUI thread.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <SQLiteCpp/Database.h>

#include "platform/logger.h"
#include "import/artwork_encoder.h"
#include "library/library_edit_texts.h"
#include "library/library_queries.h"
#include "library/library_view_model.h"
#include "platform/values.h"
#include "storage/schema.h"

namespace quelto::library {

namespace {

constexpr const char* kSetArtworkSql = "UPDATE tracks SET artwork_path=?, updated_at=? WHERE id=?";
constexpr const char* kClearArtworkSql = "UPDATE tracks SET artwork_path=NULL, updated_at=? WHERE id=?";

// What preparing the artwork file gave: the written file, or why nothing was written.
struct ArtworkFile {
    std::optional<QString> rejection;  // the data or file is unusable; nothing written
    std::optional<Error> writeError;   // the JPEG could not be written
};

QString artworkRelativePath(const QString& trackId)
{
    return QLatin1String(storage::kArtworkFolderName) + QLatin1Char('/') + trackId + QStringLiteral(".jpg");
}

ArtworkFile writeArtworkFile(const QByteArray& imageData, const QString& target)
{
    const std::optional<QByteArray> jpeg = import::jpegData(imageData);
    if (!jpeg) {
        return {texts::kArtworkUnrecognised, std::nullopt};
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(*jpeg) != jpeg->size() || !file.commit()) {
        return {std::nullopt, Error{QStringLiteral("artwork"), 1,
                                    QStringLiteral("Could not write %1: %2").arg(target, file.errorString())}};
    }
    return {};
}

// Reads a chosen image file: local files only, at most the artwork size limit.
std::variant<QByteArray, QString> readImageFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        return texts::kArtworkNotAFile;
    }
    if (info.size() > import::kMaxArtworkBytes) {
        return texts::kArtworkTooLarge;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return texts::kArtworkUnreadable.arg(file.errorString());
    }
    return file.read(import::kMaxArtworkBytes + 1);
}

}  // namespace

QString LibraryViewModel::libraryFolder() const
{
    return QFileInfo(m_environment.pool->path()).absolutePath();
}

QString LibraryViewModel::artworkFolder() const
{
    return QDir(libraryFolder()).filePath(QLatin1String(storage::kArtworkFolderName));
}

std::optional<QString> LibraryViewModel::artworkFilePath(const storage::Track& track) const
{
    if (!track.artworkPath) {
        return std::nullopt;
    }
    return QDir(libraryFolder()).filePath(*track.artworkPath);
}

QCoro::Task<> LibraryViewModel::updateArtworkFromFile(QString trackId, QString imagePath)
{
    OperationScope scope(*this);
    auto reading = awaitOn(this, QtConcurrent::run(readImageFile, imagePath));
    const std::variant<QByteArray, QString> read = co_await reading;
    if (const QString* why = std::get_if<QString>(&read)) {
        Logger::database().error(texts::kLogArtworkRejected.arg(trackId, *why));
        co_return;
    }
    const QByteArray data = std::get<QByteArray>(read);
    co_await updateArtwork(trackId, data);
}

QCoro::Task<> LibraryViewModel::updateArtwork(QString trackId, QByteArray imageData)
{
    OperationScope scope(*this);
    const QString relative = artworkRelativePath(trackId);
    const QString target = QDir(libraryFolder()).filePath(relative);
    auto writing = awaitOn(this, QtConcurrent::run(writeArtworkFile, imageData, target));
    const ArtworkFile file = co_await writing;
    if (file.rejection) {
        Logger::database().error(texts::kLogArtworkRejected.arg(trackId, *file.rejection));
        co_return;
    }
    if (file.writeError) {
        Logger::database().logError(texts::kStageArtworkUpdate, *file.writeError);
        co_return;
    }
    const QString now = isoNow();
    auto write = writeDb([relative, now, trackId](SQLite::Database& db) {
        execute(db, kSetArtworkSql, {relative, now, trackId});
    });
    const Result<void> written = co_await write;
    if (!written) {
        Logger::database().logError(texts::kStageArtworkUpdate, written.error());
        co_return;
    }
    // The thumbnail goes first: views that follow the republished row load the new file.
    if (m_editHooks.forgetArtworkThumbnail) {
        m_editHooks.forgetArtworkThumbnail(trackId);
    }
    patchListedTrack(trackId, now, [relative](storage::Track& track) { track.artworkPath = relative; });
}

QCoro::Task<> LibraryViewModel::clearArtwork(QString trackId)
{
    OperationScope scope(*this);
    std::optional<QString> previous;
    if (const storage::Track* entry = m_tracks->find(trackId)) {
        previous = artworkFilePath(*entry);
    }
    const QString now = isoNow();
    auto write = writeDb([now, trackId](SQLite::Database& db) { execute(db, kClearArtworkSql, {now, trackId}); });
    const Result<void> written = co_await write;
    if (!written) {
        Logger::database().logError(texts::kStageArtworkClear, written.error());
        co_return;
    }
    if (m_editHooks.forgetArtworkThumbnail) {
        m_editHooks.forgetArtworkThumbnail(trackId);
    }
    patchListedTrack(trackId, now, [](storage::Track& track) { track.artworkPath.reset(); });
    // Only a file inside the artwork folder is ever removed, whatever the row named.
    if (previous && QFileInfo(*previous).absolutePath() == QFileInfo(artworkFolder()).absoluteFilePath()) {
        QFile::remove(*previous);  // an already missing file is fine
    }
}

}  // namespace quelto::library
