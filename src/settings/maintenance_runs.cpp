#include "settings/maintenance_runs.h"

#include <cmath>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "import/mix_type.h"
#include "labels/label_enrichment.h"
#include "platform/logger.h"
#include "storage/database_pool.h"
#include "storage/track_record.h"

namespace quelto::settings {

namespace {

const QString kErrorStatus = QStringLiteral("Error – see the log for details.");

std::optional<QString> textColumn(SQLite::Statement& row, int index)
{
    if (row.isColumnNull(index)) {
        return std::nullopt;
    }
    return QString::fromStdString(row.getColumn(index).getString());
}

// The live tracks with the columns the label runs read, inside the caller's transaction.
std::vector<storage::Track> labelRunTracks(SQLite::Database& db)
{
    SQLite::Statement row(db, "SELECT id, label, genre, bpm FROM tracks WHERE deleted_at IS NULL");
    std::vector<storage::Track> tracks;
    while (row.executeStep()) {
        storage::Track track;
        track.id.value = QString::fromStdString(row.getColumn(0).getString());
        track.label = textColumn(row, 1);
        track.genre = textColumn(row, 2);
        if (!row.isColumnNull(3)) {
            track.bpm = row.getColumn(3).getDouble();
        }
        tracks.push_back(std::move(track));
    }
    return tracks;
}

template <class Update>
MaintenanceOutcome syncLabels(storage::DatabasePool& pool, const char* stage, Update update,
                              const QString& done)
{
    const Result<void> written = pool.write([&](SQLite::Database& db) -> Result<void> {
        for (const storage::Track& track : labelRunTracks(db)) {
            if (Result<void> one = update(track, db); !one) {
                return one;
            }
        }
        return {};
    });
    if (!written) {
        Logger::database().logError(QString::fromLatin1(stage), written.error());
        return {kErrorStatus, false};
    }
    return {done, true};
}

}  // namespace

MaintenanceOutcome applyMixTypesFromTitles(storage::DatabasePool& pool, const QString& now)
{
    const Result<int> written = pool.write([&now](SQLite::Database& db) {
        std::vector<std::pair<std::string, std::optional<QString>>> rows;
        SQLite::Statement select(db, "SELECT id, title FROM tracks WHERE deleted_at IS NULL");
        while (select.executeStep()) {
            const std::optional<QString> title = textColumn(select, 1);
            std::optional<QString> mixType;
            if (title) {
                for (const import::MixTypePattern& pattern : import::mixTypePatterns()) {
                    if (pattern.expression.match(*title).hasMatch()) {
                        mixType = pattern.mixType;
                        break;
                    }
                }
            }
            rows.emplace_back(select.getColumn(0).getString(), mixType);
        }
        SQLite::Statement update(db, "UPDATE tracks SET mix_type = ?, updated_at = ? WHERE id = ?");
        const std::string stamp = now.toStdString();
        for (const auto& [id, mixType] : rows) {
            if (mixType) {
                update.bind(1, mixType->toStdString());
            } else {
                update.bind(1);
            }
            update.bind(2, stamp);
            update.bind(3, id);
            update.exec();
            update.reset();
        }
        return static_cast<int>(rows.size());
    });
    if (!written) {
        Logger::database().logError(QStringLiteral("bulk_mix_types"), written.error());
        return {kErrorStatus, false};
    }
    if (*written == 0) {
        return {QStringLiteral("No tracks to process."), false};
    }
    return {QStringLiteral("Done – mix types applied to %1 track%2.")
                .arg(*written)
                .arg(*written == 1 ? QString() : QStringLiteral("s")),
            true};
}

MaintenanceOutcome syncLabelGenresFromTracks(storage::DatabasePool& pool)
{
    return syncLabels(pool, "bulk_label_genres", &labels::mergeTrackGenreIntoLabel,
                      QStringLiteral("Done – label genres synced."));
}

MaintenanceOutcome syncLabelTempoRangesFromTracks(storage::DatabasePool& pool)
{
    return syncLabels(pool, "bulk_label_tempos", &labels::widenLabelTempoRange,
                      QStringLiteral("Done – tempo ranges synced."));
}

}  // namespace quelto::settings
