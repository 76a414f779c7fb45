#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class QSaveFile;

namespace quelto::import {

// A track's artwork file, "<track id>.jpg" in the artwork folder, written in two steps so that
// a failed database write never changes the artwork of a track already in the library: the
// bytes go to a temporary file beside the final one first, and replace the final file whole
// only when commit() is called after the row that names it has been committed. Dropping the
// object without commit() removes the temporary file.
class PendingArtwork {
public:
    // Writes `bytes` (absent: nothing is written) for `trackId`. A write failure is logged on
    // the imports logger and leaves nothing pending.
    PendingArtwork(const std::optional<QByteArray>& bytes, const QString& trackId,
                   const QString& artworkFolder);
    ~PendingArtwork();
    PendingArtwork(const PendingArtwork&) = delete;
    PendingArtwork& operator=(const PendingArtwork&) = delete;

    // The artwork path to store in the row: "artwork/<id>.jpg" when bytes are pending, else
    // `current` unchanged.
    std::optional<QString> storedPath(const std::optional<QString>& current) const;

    // Puts the file in place; a failure is logged.
    void commit();

    // "artwork/<id>.jpg", the path rows store, relative to the library folder.
    static QString relativePath(const QString& trackId);

private:
    QString m_trackId;
    std::unique_ptr<QSaveFile> m_file;
};

}  // namespace quelto::import
