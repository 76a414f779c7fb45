/*
 * Stages artwork bytes in a QSaveFile, to be moved into place later or dropped. The constructor
 * keeps the file only if it accepted all the bytes, and whether it was kept decides what
 * storedPath() answers and whether commit() does anything. Ask storedPath() before commit(), which
 * lets go of the file.
 */
#include "import/pending_artwork.h"

#include <QDir>
#include <QSaveFile>

#include "platform/logger.h"
#include "import/import_texts.h"
#include "storage/schema.h"

namespace quelto::import {
namespace {

void logFailure(const QString& trackId, const QString& reason)
{
    Logger::imports().error(texts::kLogArtworkWriteFailed.toString().arg(trackId, reason));
}

}  // namespace

PendingArtwork::PendingArtwork(const std::optional<QByteArray>& bytes, const QString& trackId,
                               const QString& artworkFolder)
    : m_trackId(trackId)
{
    if (!bytes) {
        return;
    }
    auto file =
        std::make_unique<QSaveFile>(QDir(artworkFolder).filePath(trackId + QStringLiteral(".jpg")));
    if (!file->open(QIODevice::WriteOnly) || file->write(*bytes) != bytes->size()) {
        // Logged before cancelWriting(), which sets an error text of its own.
        logFailure(trackId, file->errorString());
        file->cancelWriting();
        return;
    }
    m_file = std::move(file);
}

// Defined here because the header only forward-declares QSaveFile, and unique_ptr needs the full
// type to delete it.
PendingArtwork::~PendingArtwork() = default;  // an uncommitted QSaveFile removes its temporary file

std::optional<QString> PendingArtwork::storedPath(const std::optional<QString>& current) const
{
    return m_file ? std::optional<QString>(relativePath(m_trackId)) : current;
}

void PendingArtwork::commit()
{
    if (m_file && !m_file->commit()) {
        logFailure(m_trackId, m_file->errorString());
    }
    // Released after success and failure alike, so a second commit() does nothing.
    m_file.reset();
}

QString PendingArtwork::relativePath(const QString& trackId)
{
    return QLatin1String(storage::kArtworkFolderName) + u'/' + trackId + QStringLiteral(".jpg");
}

}  // namespace quelto::import
