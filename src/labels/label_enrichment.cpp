#include "labels/label_enrichment.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "labels/label_keys.h"
#include "platform/values.h"
#include "storage/sql_helpers.h"
#include "storage/track_record.h"

namespace quelto::labels {
namespace {

// The index on LOWER(name) finds the names that differ from the folded text in ASCII letters'
// case only.
constexpr const char* kFindLiveIdByAsciiFold =
    "SELECT id FROM labels WHERE deleted_at IS NULL AND LOWER(name) = ? LIMIT 1";
constexpr const char* kLiveNames = "SELECT id, name FROM labels WHERE deleted_at IS NULL";
constexpr const char* kFindById = "SELECT * FROM labels WHERE id = ?";
constexpr const char* kCountByExactName = "SELECT COUNT(*) FROM labels WHERE name = ?";
constexpr const char* kTrackLabels =
    "SELECT DISTINCT label FROM tracks\n"
    "WHERE label IS NOT NULL AND TRIM(label) != ''\n"
    "AND deleted_at IS NULL";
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

// The id of the first live label that the trimmed `name` names (namesLabel). A name that differs
// from it in ASCII letters' case only is found through the index; any other (a letter beyond
// ASCII in another case) among all live names, so only a miss reads them all.
std::optional<QString> findLiveLabelId(SQLite::Database& db, const QString& name)
{
    {
        SQLite::Statement statement(db, kFindLiveIdByAsciiFold);
        storage::bindText(statement, 1, asciiLower(name));
        if (statement.executeStep()) {
            return storage::text(statement.getColumn(0));
        }
    }
    SQLite::Statement names(db, kLiveNames);
    while (names.executeStep()) {
        if (namesLabel(name, storage::text(names.getColumn(1)))) {
            return storage::text(names.getColumn(0));
        }
    }
    return std::nullopt;
}

// Whether a label named `name` may be inserted: no live label is named by it and no row at all
// holds exactly that name.
bool nameIsFree(SQLite::Database& db, const QString& name)
{
    return !findLiveLabelId(db, name) && countOf(db, kCountByExactName, name) == 0;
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
    std::optional<QString> id;
    Result<void> found = storage::catchDatabaseErrors([&] { id = findLiveLabelId(db, *name); });
    if (!found) {
        return fail(found.error());
    }
    if (!id) {
        return std::optional<Label>();
    }
    Result<std::vector<Label>> rows = Label::query(db, QString::fromLatin1(kFindById), {*id});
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
    Result<void> read = storage::catchDatabaseErrors([&] {
        // The keys of the live names, and of the names this run creates: a text whose key is
        // among them names a label already.
        QSet<QString> named;
        {
            SQLite::Statement live(db, kLiveNames);
            while (live.executeStep()) {
                named.insert(labelKeyUntrimmed(storage::text(live.getColumn(1))));
            }
        }
        SQLite::Statement statement(db, kTrackLabels);
        while (statement.executeStep()) {
            const std::optional<QString> name =
                trimmedName(storage::optionalText(statement.getColumn(0)));
            if (!name) {
                continue;
            }
            const QString key = labelKeyTrimmed(*name);
            if (named.contains(key)) {
                continue;
            }
            named.insert(key);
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

// Changes a label in memory for one track; true when it changed.
using LabelChange = std::function<bool(Label& label, const TrackLabelFields& track)>;
// The values of a changed label for the update statement, all markers but the last (the id).
using LabelValues = std::function<std::vector<storage::DbValue>(const Label& label)>;

// For each track in order, finds the live label it names and applies `change` to it; each
// label is looked up once and, when any of its tracks changed it, written once with `sql`.
Result<void> updateNamedLabels(const std::vector<TrackLabelFields>& tracks, SQLite::Database& db,
                               const char* sql, const LabelChange& change, const LabelValues& values)
{
    struct Found {
        std::optional<Label> label;
        bool changed = false;
    };
    QHash<QString, Found> byName;
    std::vector<QString> order;
    for (const TrackLabelFields& track : tracks) {
        const std::optional<QString> name = trimmedName(track.label);
        if (!name) {
            continue;
        }
        const QString key = labelKeyTrimmed(*name);
        auto it = byName.find(key);
        if (it == byName.end()) {
            Result<std::optional<Label>> found = findLiveLabelNamed(track.label, db);
            if (!found) {
                return fail(found.error());
            }
            it = byName.insert(key, Found{std::move(*found), false});
            order.push_back(key);
        }
        if (it->label && change(*it->label, track)) {
            it->changed = true;
        }
    }
    return storage::catchDatabaseErrors([&] {
        SQLite::Statement statement(db, sql);
        for (const QString& key : order) {
            const Found& found = byName[key];
            if (!found.changed) {
                continue;
            }
            std::vector<storage::DbValue> bound = values(*found.label);
            bound.push_back(found.label->id.value);
            storage::bindValues(statement, bound);
            statement.exec();
            statement.reset();
        }
    });
}

// Adds each item of the track's genre ("Dub, Techno" holds two) that the label's list lacks
// (compared folded, foldCase), in order. Adding the items rather than the whole text keeps a
// second run from appending a genre with a comma again.
bool mergeGenre(Label& label, const TrackLabelFields& track)
{
    QStringList items = storage::splitCommaList(label.genres);
    QSet<QString> present;
    for (const QString& item : items) {
        present.insert(foldCase(item));
    }
    bool added = false;
    for (const QString& genre : storage::splitCommaList(track.genre)) {
        const QString key = foldCase(genre);
        if (!present.contains(key)) {
            present.insert(key);
            items << genre;
            added = true;
        }
    }
    if (added) {
        label.genres = items.join(QStringLiteral(", "));
    }
    return added;
}

std::vector<storage::DbValue> genreValues(const Label& label)
{
    return {label.genres.value_or(QString()), isoNow()};
}

// Widens the label's range to the floor and ceiling of the track's BPM.
bool widenTempo(Label& label, const TrackLabelFields& track)
{
    if (!track.bpm || !(*track.bpm > 0.0)) {
        return false;
    }
    const double floorBpm = std::floor(*track.bpm);
    const double ceilBpm = std::ceil(*track.bpm);
    // Whole numbers beyond this cannot be stored as a 64-bit integer; such a tempo has no range.
    constexpr double kLargestWhole = 9.2233720368547748e18;
    if (!std::isfinite(ceilBpm) || ceilBpm > kLargestWhole) {
        return false;
    }
    const auto lo = static_cast<qint64>(floorBpm);
    const auto hi = static_cast<qint64>(ceilBpm);
    const qint64 newLow = label.tempoLow ? std::min(*label.tempoLow, lo) : lo;
    const qint64 newHigh = label.tempoHigh ? std::max(*label.tempoHigh, hi) : hi;
    if (label.tempoLow && label.tempoHigh && newLow == *label.tempoLow && newHigh == *label.tempoHigh) {
        return false;
    }
    label.tempoLow = newLow;
    label.tempoHigh = newHigh;
    return true;
}

std::vector<storage::DbValue> tempoValues(const Label& label)
{
    return {*label.tempoLow, *label.tempoHigh, isoNow()};
}

}  // namespace

Result<void> mergeTrackGenreIntoLabel(const storage::Track& track, SQLite::Database& db)
{
    if (storage::splitCommaList(track.genre).isEmpty()) {
        return {};
    }
    return updateNamedLabels({labelFieldsOf(track)}, db, kUpdateGenres, &mergeGenre, &genreValues);
}

Result<void> widenLabelTempoRange(const storage::Track& track, SQLite::Database& db)
{
    if (!track.bpm || !(*track.bpm > 0.0)) {
        return {};
    }
    return updateNamedLabels({labelFieldsOf(track)}, db, kUpdateTempo, &widenTempo, &tempoValues);
}

TrackLabelFields labelFieldsOf(const storage::Track& track)
{
    return {track.label, track.genre, track.bpm};
}

Result<void> mergeTrackGenresIntoLabels(const std::vector<TrackLabelFields>& tracks, SQLite::Database& db)
{
    return updateNamedLabels(tracks, db, kUpdateGenres, &mergeGenre, &genreValues);
}

Result<void> widenLabelTempoRanges(const std::vector<TrackLabelFields>& tracks, SQLite::Database& db)
{
    return updateNamedLabels(tracks, db, kUpdateTempo, &widenTempo, &tempoValues);
}

}  // namespace quelto::labels
