#include "labels/label_enrichment.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/values.h"
#include "storage/sql_helpers.h"
#include "storage/track_record.h"

namespace quelto::labels {
namespace {

constexpr const char* kFindLiveByName =
    "SELECT * FROM labels WHERE deleted_at IS NULL AND LOWER(name) = ? LIMIT 1";
constexpr const char* kCountLiveByName =
    "SELECT COUNT(*) FROM labels WHERE deleted_at IS NULL AND LOWER(name) = ?";
constexpr const char* kCountByExactName = "SELECT COUNT(*) FROM labels WHERE name = ?";
constexpr const char* kTrackLabelsWithoutLabel =
    "SELECT DISTINCT label FROM tracks\n"
    "WHERE label IS NOT NULL AND TRIM(label) != ''\n"
    "AND deleted_at IS NULL\n"
    "AND LOWER(TRIM(label)) NOT IN (\n"
    "SELECT LOWER(name) FROM labels WHERE deleted_at IS NULL\n"
    ")";
constexpr const char* kUpdateGenres = "UPDATE labels SET genres = ?, updated_at = ? WHERE id = ?";
constexpr const char* kUpdateTempo =
    "UPDATE labels SET tempo_low = ?, tempo_high = ?, updated_at = ? WHERE id = ?";

std::optional<QString> trimmedName(const std::optional<QString>& text)
{
    return text ? trimmedOrAbsent(*text) : std::nullopt;
}

qint64 countOf(SQLite::Database& db, const char* sql, const QString& argument)
{
    SQLite::Statement statement(db, sql);
    storage::bindText(statement, 1, argument);
    statement.executeStep();
    return statement.getColumn(0).getInt64();
}

// Whether a label named `name` may be inserted: no live label matches it and no row at all
// holds exactly that name.
bool nameIsFree(SQLite::Database& db, const QString& name)
{
    return countOf(db, kCountLiveByName, asciiLower(name)) == 0 &&
           countOf(db, kCountByExactName, name) == 0;
}

}  // namespace

Result<void> insertLabel(const Label& label, SQLite::Database& db) { return label.insert(db); }

Result<std::optional<Label>> findLiveLabelNamed(const std::optional<QString>& labelText,
                                                SQLite::Database& db)
{
    const std::optional<QString> name = trimmedName(labelText);
    if (!name) {
        return std::optional<Label>();
    }
    Result<std::vector<Label>> rows =
        Label::query(db, QString::fromLatin1(kFindLiveByName), {asciiLower(*name)});
    if (!rows) {
        return fail(rows.error());
    }
    if (rows->empty()) {
        return std::optional<Label>();
    }
    return std::optional<Label>(std::move(rows->front()));
}

Result<bool> createLabelForTrackIfMissing(const storage::Track& track, const QString& now,
                                          SQLite::Database& db)
{
    const std::optional<QString> name = trimmedName(track.label);
    if (!name) {
        return false;
    }
    bool free = false;
    Result<void> checked = storage::catchDatabaseErrors([&] { free = nameIsFree(db, *name); });
    if (!checked) {
        return fail(checked.error());
    }
    if (!free) {
        return false;
    }
    Result<void> inserted = insertLabel(Label::autoCreatedNamed(*name, now), db);
    if (!inserted) {
        return fail(inserted.error());
    }
    return true;
}

Result<int> createLabelsNamedByTracks(const QString& now, SQLite::Database& db)
{
    QStringList names;
    QSet<QString> seen;
    Result<void> read = storage::catchDatabaseErrors([&] {
        SQLite::Statement statement(db, kTrackLabelsWithoutLabel);
        while (statement.executeStep()) {
            const std::optional<QString> name =
                trimmedName(storage::optionalText(statement.getColumn(0)));
            if (!name) {
                continue;
            }
            const QString folded = asciiLower(*name);
            if (seen.contains(folded)) {
                continue;
            }
            seen.insert(folded);
            if (countOf(db, kCountByExactName, *name) == 0) {
                names << *name;
            }
        }
    });
    if (!read) {
        return fail(read.error());
    }
    for (const QString& name : names) {
        Result<void> inserted = insertLabel(Label::autoCreatedNamed(name, now), db);
        if (!inserted) {
            return fail(inserted.error());
        }
    }
    return static_cast<int>(names.size());
}

namespace {

// Finds the live label the track names and, when `change` gives values for `sql` (every marker
// but the last, which takes the label's id), runs it. Nothing when no label matches or `change`
// gives nothing.
Result<void> updateNamedLabel(
    const storage::Track& track, SQLite::Database& db, const char* sql,
    const std::function<std::optional<std::vector<storage::DbValue>>(const Label&)>& change)
{
    Result<std::optional<Label>> found = findLiveLabelNamed(track.label, db);
    if (!found) {
        return fail(found.error());
    }
    if (!*found) {
        return {};
    }
    std::optional<std::vector<storage::DbValue>> values = change(**found);
    if (!values) {
        return {};
    }
    values->push_back((*found)->id.value);
    return storage::catchDatabaseErrors([&] {
        SQLite::Statement statement(db, sql);
        storage::bindValues(statement, *values);
        statement.exec();
    });
}

}  // namespace

Result<void> mergeTrackGenreIntoLabel(const storage::Track& track, SQLite::Database& db)
{
    const std::optional<QString> genre = trimmedName(track.genre);
    if (!genre || !trimmedName(track.label)) {
        return {};
    }
    return updateNamedLabel(
        track, db, kUpdateGenres,
        [&](const Label& label) -> std::optional<std::vector<storage::DbValue>> {
            QStringList items = storage::splitCommaList(label.genres);
            const QString wanted = genre->toLower();
            for (const QString& item : items) {
                if (item.toLower() == wanted) {
                    return std::nullopt;
                }
            }
            items << *genre;
            return std::vector<storage::DbValue>{items.join(QStringLiteral(", ")), isoNow()};
        });
}

Result<void> widenLabelTempoRange(const storage::Track& track, SQLite::Database& db)
{
    if (!trimmedName(track.label) || !track.bpm || !(*track.bpm > 0.0)) {
        return {};
    }
    const double floorBpm = std::floor(*track.bpm);
    const double ceilBpm = std::ceil(*track.bpm);
    // Whole numbers beyond this cannot be stored as a 64-bit integer; such a tempo has no range.
    constexpr double kLargestWhole = 9.2233720368547748e18;
    if (!std::isfinite(ceilBpm) || ceilBpm > kLargestWhole) {
        return {};
    }
    const auto lo = static_cast<qint64>(floorBpm);
    const auto hi = static_cast<qint64>(ceilBpm);
    return updateNamedLabel(
        track, db, kUpdateTempo,
        [&](const Label& label) -> std::optional<std::vector<storage::DbValue>> {
            const qint64 newLow = label.tempoLow ? std::min(*label.tempoLow, lo) : lo;
            const qint64 newHigh = label.tempoHigh ? std::max(*label.tempoHigh, hi) : hi;
            if (label.tempoLow && label.tempoHigh && newLow == *label.tempoLow &&
                newHigh == *label.tempoHigh) {
                return std::nullopt;
            }
            return std::vector<storage::DbValue>{newLow, newHigh, isoNow()};
        });
}

}  // namespace quelto::labels
