#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

class QWidget;

namespace quelto::storage {
class DatabasePool;
}

// The four CSV exports. Each reads and formats its rows on a reader connection of the pool,
// then opens a save dialog window-modal on `parent` with the name "quelto-<fileTag>-<date>.csv"
// and writes the file when the user confirms it. They return at once; nothing is reported to
// the caller. A failed read is logged (stage "csv_export_<kind>") and opens no dialog; a failed
// write is shown in an alert on `parent` and leaves an existing file as it was; a cancelled
// dialog writes nothing. Ids: none means every live record; a list (even an empty one) means
// exactly those, in its order.
namespace quelto::stats {

// TrackRows, not Tracks: the stats namespace has a Tracks, the list of tracks counted.
enum class CsvExportKind { TrackRows, Labels, Submissions, Playlists };

// "csv_export_tracks", "csv_export_labels", "csv_export_submissions", "csv_export_playlists".
QString csvExportStage(CsvExportKind kind);

// What the file menu, the Data management pane and the tables call.
void csvExportTracks(std::shared_ptr<storage::DatabasePool> pool,
                     const std::optional<QStringList>& trackIds, const QString& fileTag,
                     QWidget* parent);
void csvExportLabels(std::shared_ptr<storage::DatabasePool> pool,
                     const std::optional<QStringList>& labelIds, const QString& fileTag,
                     QWidget* parent);
void csvExportSubmissions(std::shared_ptr<storage::DatabasePool> pool,
                          const std::optional<QStringList>& submissionIds, const QString& fileTag,
                          QWidget* parent);
// Always tagged "playlists".
void csvExportPlaylists(std::shared_ptr<storage::DatabasePool> pool, QWidget* parent);

}  // namespace quelto::stats
