/*
 * Turns rows of `tracks` into Track values and back, and runs the queries that load them. encode()
 * and columns() share one order of fields, while decodeInto() asks for columns by name, so the
 * same decoder serves light and complete rows. Ordered lists go through readOrderedRows(), which
 * first fetches the sorted row keys, then reads the rows in storage-friendly order and hands each
 * to its place; its two callers either keep the tracks or pass them on. The fetches on a
 * connection return their errors, whereas the functions that take the pool log them and give an
 * empty value. The rest changes the analysis status in memory or derives sort keys and display
 * texts from the fields.
 */
#include "storage/track_record.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <iterator>

#include <QByteArrayView>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "platform/logger.h"
#include "values/musical_keys.h"
#include "platform/values.h"
#include "storage/database_pool.h"
#include "storage/list_capacity.h"
#include "storage/record_texts.h"
#include "storage/sql_helpers.h"

namespace quelto::storage {
namespace {

// The names pass through QLatin1String, so they must be plain Latin-1 literals, which column names
// are.
QStringList namesOf(std::initializer_list<const char*> names)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(names.size()));
    for (const char* name : names) {
        list << QLatin1String(name);
    }
    return list;
}

// Order and duplicates are kept, so the texts match `ids` one to one.
QStringList idTexts(const std::vector<TrackId>& ids)
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(ids.size()));
    for (const TrackId& id : ids) {
        texts << id.value;
    }
    return texts;
}

}  // namespace

const QStringList& Track::columns()
{
    // Built on the first call and shared from then on; C++ makes that first call safe from several
    // threads. The position of a name must match the position of its value in encode():
    // "star_rating" is the 17th name and starRating the 17th value. A new column therefore goes
    // into the same place in both.
    static const QStringList names = namesOf({
        "id", "file_path", "file_bookmark", "file_size", "file_hash", "title", "artist", "album",
        "label", "genre", "year", "bpm", "musical_key", "duration_seconds", "track_number",
        "artwork_path", "star_rating", "notes", "play_count", "last_played_at", "analysis_status",
        "analysis_attempts", "is_own_work", "mix_type", "remixers", "waveform_peaks", "band_low",
        "band_mid", "band_high", "dev_low", "dev_mid", "dev_high", "band_spectrum", "store_id",
        "soundcloud_url", "spotify_url", "bandcamp_url", "beatport_url", "youtube_url",
        "apple_music_url", "other_url", "lufs_integrated", "lufs_range", "true_peak",
        "crest_factor", "rms_level", "analysis_failure_reason", "analysis_failed_at",
        "created_at", "updated_at", "deleted_at",
    });
    return names;
}

const QStringList& Track::listColumns()
{
    // The order here is free, because decodeInto() finds its values by column name. A column added
    // to the table must be added here too, or tracks loaded for lists will show it as absent.
    static const QStringList names = namesOf({
        "id", "file_path", "file_size", "file_hash", "title", "artist", "album", "label", "genre",
        "year", "bpm", "musical_key", "duration_seconds", "track_number", "artwork_path",
        "star_rating", "notes", "play_count", "last_played_at", "analysis_status",
        "analysis_attempts", "is_own_work", "mix_type", "remixers", "soundcloud_url",
        "spotify_url", "bandcamp_url", "beatport_url", "youtube_url", "apple_music_url",
        "other_url", "band_low", "band_mid", "band_high", "dev_low", "dev_mid", "dev_high",
        "store_id", "lufs_integrated", "lufs_range", "true_peak", "crest_factor", "rms_level",
        "analysis_failure_reason", "analysis_failed_at", "created_at", "updated_at", "deleted_at",
    });
    return names;
}

const QString& Track::listColumnsSql()
{
    static const QString sql = listColumns().join(QStringLiteral(", "));
    return sql;
}

std::vector<DbValue> Track::encode() const
{
    // Must stay in step with columns(), value for name. Fields that are not optional go in as they
    // are, the others through toDbValue(), and the flag isOwnWork is stored as 1 or 0.
    return {
        id.value,
        filePath,
        toDbValue(fileBookmark),
        toDbValue(fileSize),
        toDbValue(fileHash),
        toDbValue(title),
        toDbValue(artist),
        toDbValue(album),
        toDbValue(label),
        toDbValue(genre),
        toDbValue(year),
        toDbValue(bpm),
        toDbValue(musicalKey),
        toDbValue(durationSeconds),
        toDbValue(trackNumber),
        toDbValue(artworkPath),
        starRating,
        toDbValue(notes),
        playCount,
        toDbValue(lastPlayedAt),
        toDbValue(analysisStatus),
        analysisAttempts,
        qint64(isOwnWork ? 1 : 0),
        toDbValue(mixType),
        toDbValue(remixers),
        toDbValue(waveformPeaks),
        toDbValue(bandLow),
        toDbValue(bandMid),
        toDbValue(bandHigh),
        toDbValue(devLow),
        toDbValue(devMid),
        toDbValue(devHigh),
        toDbValue(bandSpectrum),
        toDbValue(storeId),
        toDbValue(soundcloudURL),
        toDbValue(spotifyURL),
        toDbValue(bandcampURL),
        toDbValue(beatportURL),
        toDbValue(youtubeURL),
        toDbValue(appleMusicURL),
        toDbValue(otherURL),
        toDbValue(lufsIntegrated),
        toDbValue(lufsRange),
        toDbValue(truePeak),
        toDbValue(crestFactor),
        toDbValue(rmsLevel),
        toDbValue(analysisFailureReason),
        toDbValue(analysisFailedAt),
        createdAt,
        updatedAt,
        toDbValue(deletedAt),
    };
}

quint64 Track::contentHash() const
{
    // Each value with its kind, so that an absent field never hashes like an empty one.
    size_t seed = 0x51ed270b27bf5a1dULL;
    // The running hash is the seed of the next step, so the order of the fields counts: the same
    // text moved from title to artist gives another digest.
    for (const DbValue& value : encode()) {
        // A value that matches none of the kinds below adds only this index, which is enough to
        // tell it from an empty text or a zero.
        seed = ::qHash(value.index(), seed);
        if (const auto* integer = std::get_if<qint64>(&value)) {
            seed = ::qHash(*integer, seed);
        } else if (const auto* real = std::get_if<double>(&value)) {
            // Hashes the bits rather than the number, so 0.0 and -0.0 give different digests
            // although they compare equal.
            seed = ::qHash(std::bit_cast<quint64>(*real), seed);
        } else if (const auto* text = std::get_if<QString>(&value)) {
            seed = ::qHash(QStringView(*text), seed);
        } else if (const auto* bytes = std::get_if<QByteArray>(&value)) {
            seed = ::qHash(QByteArrayView(*bytes), seed);
        }
    }
    // A hash that happens to be 0 becomes 1, which leaves 0 free for callers to mean "no digest".
    return seed != 0 ? seed : 1;
}

Track Track::decode(RowDecoder& row)
{
    Track t;
    decodeInto(row, t);
    return t;
}

// A measure that is not a finite number (rows written before such values were refused:
// digital silence had a true peak and RMS level of -inf) reads as absent.
void Track::decodeInto(RowDecoder& row, Track& t)
{
    // Assigns all the fields, so nothing of an earlier value in `t` survives. Readers of the same
    // row may run on different threads as long as each has its own `row` and its own `t`.
    t.id = TrackId{row.text("id")};
    t.filePath = row.text("file_path");
    t.fileBookmark = row.optionalBytes("file_bookmark");
    t.fileSize = row.optionalInteger("file_size");
    t.fileHash = row.optionalText("file_hash");
    t.title = row.optionalText("title");
    t.artist = row.repeatedText("artist");
    t.album = row.repeatedText("album");
    t.label = row.repeatedText("label");
    t.genre = row.repeatedText("genre");
    t.year = row.optionalInteger("year");
    t.bpm = finiteOrAbsent(row.optionalReal("bpm"));
    t.musicalKey = row.repeatedText("musical_key");
    // The length is taken as stored, without the finite check the other measures get;
    // durationText() does its own check before it prints.
    t.durationSeconds = row.optionalReal("duration_seconds");
    t.trackNumber = row.optionalInteger("track_number");
    t.artworkPath = row.optionalText("artwork_path");
    t.starRating = row.integer("star_rating");
    t.notes = row.optionalText("notes");
    t.playCount = row.integer("play_count");
    t.lastPlayedAt = row.optionalText("last_played_at");
    t.analysisStatus = analysis::analysisStatusFromStored(row.lenientText("analysis_status"));
    t.analysisAttempts = row.integer("analysis_attempts");
    t.isOwnWork = row.boolean("is_own_work");
    t.mixType = row.repeatedText("mix_type");
    t.remixers = row.repeatedText("remixers");
    t.waveformPeaks = row.optionalBytes("waveform_peaks");
    t.bandLow = finiteOrAbsent(row.optionalReal("band_low"));
    t.bandMid = finiteOrAbsent(row.optionalReal("band_mid"));
    t.bandHigh = finiteOrAbsent(row.optionalReal("band_high"));
    t.devLow = finiteOrAbsent(row.optionalReal("dev_low"));
    t.devMid = finiteOrAbsent(row.optionalReal("dev_mid"));
    t.devHigh = finiteOrAbsent(row.optionalReal("dev_high"));
    t.bandSpectrum = row.optionalText("band_spectrum");
    t.storeId = row.optionalText("store_id");
    t.soundcloudURL = row.optionalText("soundcloud_url");
    t.spotifyURL = row.optionalText("spotify_url");
    t.bandcampURL = row.optionalText("bandcamp_url");
    t.beatportURL = row.optionalText("beatport_url");
    t.youtubeURL = row.optionalText("youtube_url");
    t.appleMusicURL = row.optionalText("apple_music_url");
    t.otherURL = row.optionalText("other_url");
    t.lufsIntegrated = finiteOrAbsent(row.optionalReal("lufs_integrated"));
    t.lufsRange = finiteOrAbsent(row.optionalReal("lufs_range"));
    t.truePeak = finiteOrAbsent(row.optionalReal("true_peak"));
    t.crestFactor = finiteOrAbsent(row.optionalReal("crest_factor"));
    t.rmsLevel = finiteOrAbsent(row.optionalReal("rms_level"));
    t.analysisFailureReason = row.repeatedText("analysis_failure_reason");
    t.analysisFailedAt = row.optionalText("analysis_failed_at");
    t.createdAt = row.text("created_at");
    t.updatedAt = row.text("updated_at");
    // QString shares its buffer on assignment, so the equal text is held once and the second copy
    // is released. The value itself does not change.
    if (t.updatedAt == t.createdAt) {
        t.updatedAt = t.createdAt;  // share the string of a never-changed track
    }
    t.deletedAt = row.optionalText("deleted_at");
}

Result<void> Track::insert(SQLite::Database& db) const
{
    return insertRecord(db, *this);
}

Result<std::vector<Track>> Track::fetchAllLight(SQLite::Database& db)
{
    // Knowing the count up front saves moving thousands of large records while the list grows.
    qint64 count = 0;
    // COUNT(*) without grouping gives exactly one row, also for an empty table, so `count` is set
    // once whenever the query succeeds.
    const Result<void> counted = runQuery(db, QStringLiteral("SELECT COUNT(*) AS n FROM tracks"), {}, kTable,
                                          [&](RowDecoder& row) { count = row.integer("n"); });
    if (!counted) {
        return fail(counted.error());
    }
    return queryRecords<Track>(db, QStringLiteral("SELECT %1 FROM tracks").arg(listColumnsSql()), {}, count);
}

namespace {

// The rows of `condition` in `orderBy` order, read in parts: `counted(n)` first, then
// `take(place, row)` once per row (from several threads with parts). False in the result when
// the rows read were not exactly those the order listed (see fetchLightOrdered).
Result<bool> readOrderedRows(SQLite::Database& db, const QString& condition, const QString& orderBy,
                             ReadParts* parts, size_t minRowsPerPart,
                             const std::function<void(std::size_t)>& counted,
                             const std::function<void(std::size_t, RowDecoder&)>& take)
{
    // Up to kMostReadParts connections may be busy with one list, so the pool's limit has to be
    // higher. Raising one constant without the other stops the build here.
    static_assert(Track::kMostReadParts < DatabasePool::kMaxReaders, "a read in parts leaves a reader to other reads");
    // Sorting whole light rows makes SQLite copy every row through its sorter, which doubled the
    // time of a 50,000-track load. So SQLite orders only the row keys (from an index, where one
    // covers the condition), and each row then goes straight to its place as it is read in
    // whatever order is cheapest. Equal sort values keep SQLite's order.
    std::vector<std::pair<qint64, qint64>> slots;  // (rowid, place), by rowid once filled
    // `condition` and `orderBy` are pasted into the SQL as text, which is why they must be
    // constants and never user input. Passing both to one arg() call replaces them in a single
    // pass, so a "%1" inside the condition would stay as it is.
    Result<void> ordered = runQuery(
        db, QStringLiteral("SELECT rowid AS row_key FROM tracks WHERE %1 ORDER BY %2").arg(condition, orderBy), {},
        Track::kTable, [&](RowDecoder& row) {
            // The size is taken before the new entry is added, so places count from 0. Keys that
            // arrive in the order 7, 3, 9 become (7,0), (3,1), (9,2), and after the sort below
            // (3,1), (7,0), (9,2).
            slots.emplace_back(row.integer("row_key"), static_cast<qint64>(slots.size()));
        });
    if (!ordered) {
        return fail(ordered.error());
    }
    // Both the binary search for a row's slot and the cutting into rowid ranges rely on this
    // order. Rowids are unique in a table, so the place never decides it.
    std::sort(slots.begin(), slots.end());
    // Called on the caller's thread before the first `take`, also with 0, so that the receiver can
    // make room before rows arrive, possibly from several threads.
    counted(slots.size());

    // Reads the rows of slots [begin, end) into their places; `bounded` limits the read to the
    // rowids of those slots. False in `matched` when the rows read are not exactly those keys.
    std::atomic<bool> matched{true};
    // May run on several threads at once. They only read `slots`, and `matched` is the one local
    // they all write, hence its atomic type; `connection` must be the part's own.
    const auto readRows = [&](SQLite::Database& connection, size_t begin, size_t end, bool bounded) {
        const auto first = slots.cbegin() + static_cast<std::ptrdiff_t>(begin);
        const auto last = slots.cbegin() + static_cast<std::ptrdiff_t>(end);
        // Holds char and not bool, because std::vector<bool> packs its bits and could not give the
        // `char&` style reference used below.
        std::vector<char> filled(end - begin, 0);  // by slot; each part has its own
        size_t filledCount = 0;
        bool partMatched = true;
        // The parentheses around the condition keep a top-level OR together; without them "a OR b
        // AND rowid BETWEEN ..." would limit only b, and rows matching a would come back in all
        // the parts.
        const QString sql = bounded ? QStringLiteral("SELECT rowid AS row_key, %1 FROM tracks "
                                                     "WHERE (%2) AND rowid BETWEEN ?1 AND ?2")
                                    : QStringLiteral("SELECT rowid AS row_key, %1 FROM tracks WHERE %2");
        std::vector<DbValue> bounds;
        if (bounded) {
            // BETWEEN includes both ends, so the last key is the one before `last`. This needs at
            // least one slot in the range, which holds because there are never more parts than
            // slots.
            bounds = {first->first, std::prev(last)->first};
        }
        Result<void> read = runQuery(
            connection, sql.arg(Track::listColumnsSql(), condition), bounds, Track::kTable, [&](RowDecoder& row) {
                const qint64 key = row.integer("row_key");
                // Places start at 0, so (key, 0) sorts no later than the slot of that key and the
                // search lands on it if it exists. With slots (3,1), (7,0), (9,2), key 7 finds the
                // second one and key 5 stops there too, which the comparison of keys below then
                // rejects.
                const auto slot = std::lower_bound(first, last, std::pair<qint64, qint64>(key, 0));
                // The end is tested before the slot is looked at, since a key above the last one
                // has no slot. After a first mismatch the remaining rows are passed over without
                // decoding, because the result will be discarded anyway.
                if (!partMatched || slot == last || slot->first != key) {
                    partMatched = false;
                    return;
                }
                char& isFilled = filled[static_cast<size_t>(slot - first)];
                // A key seen twice would hand out its place twice, so it counts as a mismatch.
                if (isFilled) {
                    partMatched = false;
                    return;
                }
                isFilled = 1;
                ++filledCount;
                take(static_cast<size_t>(slot->second), row);
            });
        // Rows that disappeared show only in the count: with 3 slots and 2 rows read, the rows
        // that came all fitted but one place is still empty. A failed read leaves `matched` alone,
        // as its error is reported instead.
        if (read && (!partMatched || filledCount != end - begin)) {
            matched.store(false);
        }
        return read;
    };

    // Parts of equal row counts, cut between rowids: each row lies in one part's rowid range
    // and is decoded by that part alone.
    const size_t rowsPerPart = std::max<size_t>(minRowsPerPart, 1);
    // The division rounds down and the clamp keeps it between 1 and kMostReadParts. With 1000 rows
    // per part, 1999 rows are read in one part, 2500 in two and 10,000 in four; an empty list
    // gives 0, raised to one. The minimum of 1 above avoids dividing by zero.
    const int partCount =
        parts ? static_cast<int>(std::clamp<size_t>(slots.size() / rowsPerPart, 1, Track::kMostReadParts)) : 1;
    Result<void> read;
    if (partCount == 1) {
        // Reads without rowid limits, which an empty list needs since it has no first or last key.
        // A row that turns up then finds no slot and counts as a mismatch.
        read = readRows(db, 0, slots.size(), false);
    } else {
        // The end of a part is the start of the next, so no slot is skipped or read twice. Ten
        // slots in four parts are cut at 0, 2, 5, 7 and 10, giving 2, 3, 2 and 3 rows.
        const auto partBegin = [&](int part) { return slots.size() * static_cast<size_t>(part) / static_cast<size_t>(partCount); };
        // The parts use this function's locals by reference, so they have to be finished when
        // run() returns.
        read = parts->run(partCount, [&](int part, SQLite::Database& connection) {
            return readRows(connection, partBegin(part), partBegin(part + 1), true);
        });
    }
    if (!read) {
        return fail(read.error());
    }
    return matched.load();
}

}  // namespace

Result<std::vector<Track>> Track::fetchLightOrdered(SQLite::Database& db, const QString& condition,
                                                    const QString& orderBy, ReadParts* parts,
                                                    size_t minRowsPerPart)
{
    std::vector<Track> tracks;
    // Rows are decoded straight into their final elements, so no track is moved or sorted
    // afterwards.
    const Result<bool> matched = readOrderedRows(
        db, condition, orderBy, parts, minRowsPerPart,
        [&tracks](std::size_t count) {
            // With the room a loaded list keeps for appended tracks (TrackList::prepare): it is
            // not moved again to make that room. Only the rows are made resident now.
            tracks.reserve(withRoomForAppends(count));
            // Comes after reserve(), which fixes the address, and before resize(), which first
            // writes to the memory by constructing the tracks.
            prepareLargeBuffer(tracks.data(), count * sizeof(Track));
            // The list has its full size before the first row is read. Threads then write to
            // different elements, and nothing may grow or move it while they do.
            tracks.resize(count);
        },
        [&tracks](std::size_t place, RowDecoder& row) { decodeInto(row, tracks[place]); });
    if (!matched) {
        return fail(matched.error());
    }
    if (*matched) {
        return tracks;
    }
    // The reads saw different rows: outside a transaction the table changed in between, or
    // another program wrote the file between the snapshots of two parts (ReadParts).
    tracks = {};
    // A single statement that lets SQLite do the sorting sees one state of the table, so its
    // result needs no check against a list of keys. It costs more time, which is why it is only
    // the fallback.
    return queryRecords<Track>(
        db, QStringLiteral("SELECT %1 FROM tracks WHERE %2 ORDER BY %3").arg(listColumnsSql(), condition, orderBy));
}

Result<std::optional<std::size_t>> Track::visitLightOrdered(
    SQLite::Database& db, const QString& condition, const QString& orderBy, ReadParts* parts,
    const std::function<void(std::size_t)>& counted,
    const std::function<void(std::size_t, Track&&)>& visit, size_t minRowsPerPart)
{
    std::size_t rows = 0;
    const Result<bool> matched = readOrderedRows(
        db, condition, orderBy, parts, minRowsPerPart,
        [&](std::size_t count) {
            // Set once before the first visit, so it is not touched while several threads are
            // visiting.
            rows = count;
            counted(count);
        },
        [&visit](std::size_t place, RowDecoder& row) {
            // Local to the call, so visits on different threads share no track, and `visit` may
            // keep what it is given by moving from it.
            Track track;
            decodeInto(row, track);
            visit(place, std::move(track));
        });
    if (!matched) {
        return fail(matched.error());
    }
    // An empty list gives 0, which is a valid answer; on nullopt the caller has to throw away
    // whatever its visits have stored.
    return *matched ? std::optional<std::size_t>(rows) : std::nullopt;
}

// A repeated id gives its row once when both copies fall into the same statement, but once for
// each statement when they fall into different ones. Callers who want each track once should pass
// distinct ids.
Result<std::vector<Track>> Track::fetchLightByIds(SQLite::Database& db, const std::vector<TrackId>& ids)
{
    RecordCollector<Track> tracks(static_cast<qint64>(ids.size()));
    std::optional<Error> failure;
    forEachIdChunk(idTexts(ids), [&](const QStringList& chunk) {
        // The callback has no way to end the loop over the chunks, so after a failure the
        // remaining ones pass without a query and the first error is kept.
        if (failure) {
            return;
        }
        // The statement has one placeholder for each id of the chunk, and the ids are bound as
        // values, never written into the SQL. std::ref makes all the chunks fill the same
        // collector; a copy would take the rows with it.
        const Result<void> run = runQuery(
            db,
            QStringLiteral("SELECT %1 FROM tracks WHERE id IN (%2)")
                .arg(listColumnsSql(), QString::fromStdString(placeholders(chunk.size()))),
            std::vector<DbValue>(chunk.cbegin(), chunk.cend()), kTable, std::ref(tracks));
        if (!run) {
            failure = run.error();
        }
    });
    if (failure) {
        return fail(*failure);
    }
    return tracks.take();
}

Result<std::optional<Track>> Track::fetchComplete(SQLite::Database& db, const TrackId& id)
{
    return fetchRecordByKey<Track>(db, "id", id.value);
}

Result<std::vector<Track>> Track::fetchCompleteBatch(SQLite::Database& db, const std::vector<TrackId>& ids)
{
    if (ids.empty()) {
        return std::vector<Track>();
    }
    // Starts empty so that the statement can be constructed inside catchDatabaseErrors():
    // preparing throws on failure, and there the exception becomes a returned error.
    std::optional<SQLite::Statement> statement;
    Result<void> prepared = catchDatabaseErrors(
        [&] { statement.emplace(db, "SELECT * FROM tracks WHERE id = ? LIMIT 1"); });
    if (!prepared) {
        return fail(prepared.error());
    }
    RecordCollector<Track> tracks(static_cast<qint64>(ids.size()));
    for (const TrackId& id : ids) {
        Result<void> looked = catchDatabaseErrors([&] {
            // SQLite refuses to bind to a statement that has been stepped and not reset. The reset
            // keeps the old id bound, and the bind that follows replaces it.
            statement->reset();
            bindValue(*statement, 1, id.value);
        });
        if (looked) {
            // Adds at most one row per id to the shared collector, and this is what gives the
            // result the order and the repeats of `ids`.
            looked = forEachRow(*statement, kTable, std::ref(tracks));
        }
        if (!looked) {
            // The first failure ends the loop and drops the tracks collected so far, so a caller
            // never gets part of a batch as if it were whole.
            return fail(looked.error());
        }
    }
    return tracks.take();
}

Result<std::optional<QByteArray>> Track::fetchBookmark(SQLite::Database& db, const TrackId& id)
{
    // Stays absent when no row comes, so a missing track and a NULL column look the same to the
    // caller.
    std::optional<QByteArray> bookmark;
    const Result<void> run = runQuery(db, QStringLiteral("SELECT file_bookmark FROM tracks WHERE id = ? LIMIT 1"),
                                      {id.value}, kTable,
                                      [&](RowDecoder& row) { bookmark = row.optionalBytes("file_bookmark"); });
    if (!run) {
        return fail(run.error());
    }
    return bookmark;
}

std::optional<QByteArray> Track::loadBookmark(DatabasePool& pool, const TrackId& id)
{
    Result<std::optional<QByteArray>> read = pool.read([&](SQLite::Database& db) { return fetchBookmark(db, id); });
    // Only a failed read is logged; a track without a bookmark gives the same nullopt silently.
    if (!read) {
        Logger::bookmarks().error(QStringLiteral("Failed to load bookmark for %1: %2")
                                      .arg(id.value, read.error().description()));
        return std::nullopt;
    }
    return std::move(*read);
}

QFuture<std::optional<Track>> Track::fetchHeavyColumns(DatabasePool& pool, const TrackId& id)
{
    // `id` is captured by value, because the read runs after this call has returned and the
    // caller's id may be gone by then.
    return pool.readAsync([id](SQLite::Database& db) { return fetchComplete(db, id); })
        .then([](const Result<std::optional<Track>>& fetched) -> std::optional<Track> {
            if (!fetched) {
                Logger::database().logError(QStringLiteral("track_fetch_heavy"), fetched.error());
                return std::nullopt;
            }
            return *fetched;
        });
}

QFuture<std::vector<Track>> Track::fetchHeavyColumnsBatch(DatabasePool& pool, const std::vector<TrackId>& ids)
{
    if (ids.empty()) {
        // Gives a finished future without taking a reader from the pool.
        return QtFuture::makeReadyFuture(std::vector<Track>());
    }
    // The whole list is copied into the task for the same reason as the single id above: the
    // caller's vector need not outlive the call.
    return pool.readAsync([ids](SQLite::Database& db) { return fetchCompleteBatch(db, ids); })
        .then([](const Result<std::vector<Track>>& fetched) -> std::vector<Track> {
            if (!fetched) {
                Logger::database().logError(QStringLiteral("track_fetch_heavy_batch"), fetched.error());
                return {};
            }
            return *fetched;
        });
}

void Track::markFileFoundAgain()
{
    if (analysisStatus != analysis::AnalysisStatus::Unreachable) {
        return;
    }
    // With peaks the number of attempts stays as it was; only the way back to Pending starts the
    // count again. On a light track the peaks are absent even if the row has them, so a finished
    // track would be analysed a second time.
    if (waveformPeaks) {
        analysisStatus = analysis::AnalysisStatus::Completed;
    } else {
        analysisStatus = analysis::AnalysisStatus::Pending;
        analysisAttempts = 0;
    }
    analysisFailureReason.reset();
    analysisFailedAt.reset();
}

void Track::queueForAnalysis()
{
    // Applies from any status. The old peaks and figures remain in the fields, so having peaks
    // does not mean that the analysis is up to date.
    analysisStatus = analysis::AnalysisStatus::Pending;
    analysisAttempts = 0;
    analysisFailureReason.reset();
    analysisFailedAt.reset();
}

std::optional<std::array<double, 10>> Track::bandSpectrumValues() const
{
    if (!bandSpectrum) {
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bandSpectrum->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        return std::nullopt;
    }
    const QJsonArray array = document.array();
    std::array<double, 10> values{};
    // Checked before the loop, whose index would otherwise run past the ten elements of `values`.
    if (array.size() != static_cast<qsizetype>(values.size())) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isDouble()) {
            return std::nullopt;
        }
        values[static_cast<size_t>(i)] = array.at(i).toDouble();
    }
    return values;
}

QString Track::camelotSortKey() const
{
    const std::optional<QString> code = import::camelotCode(musicalKey);
    if (!code || code->isEmpty()) {
        return {};
    }
    // Cuts off the letter and reads the rest as a number, padded to two digits below: "8A" becomes
    // "08A" and "12B" stays "12B". Without the padding "10A" would sort before "8A". The check for
    // an empty code above is what allows chopping and taking the last character.
    const qint64 number = parseInt(QStringView(*code).chopped(1)).value_or(0);
    return QStringLiteral("%1%2").arg(number, 2, 10, QLatin1Char('0')).arg(code->back());
}

QString Track::bpmText() const
{
    if (!bpm || !std::isfinite(*bpm)) {
        return texts::kNoValue;
    }
    const double value = *bpm;
    if (value - std::trunc(value) == 0.0) {
        // Whole values print without a fraction, also beyond the range of a 64-bit integer.
        if (std::fabs(value) < 9.2e18) {
            // The limit lies just under the largest 64-bit integer, about 9.22e18; converting a
            // larger double would be undefined behaviour.
            return QString::number(static_cast<qint64>(value));
        }
        return QString::number(value, 'f', 0);
    }
    // Rounds to one decimal, so a value just below a whole number keeps its fraction: 127.96
    // prints as "128.0", while exactly 128 prints as "128".
    return QString::number(value, 'f', 1);
}

QString Track::durationText() const
{
    // Not-a-number fails the comparison; an infinite or absurd length prints as missing.
    if (!durationSeconds || !(*durationSeconds > 0.0) || !(*durationSeconds < 9.2e18)) {
        return texts::kNoValue;
    }
    // Drops the fraction instead of rounding: 185.9 s prints as "3:05" and 0.4 s as "0:00". Hours
    // are not split off, so 3725 s prints as "62:05".
    const qint64 seconds = static_cast<qint64>(*durationSeconds);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString Track::fileType() const
{
    // Without a slash this is -1, and the name then starts at 0, the whole path. Looking for the
    // dot only after the last slash keeps a folder such as "/a.b/song" from supplying an
    // extension.
    const qsizetype slash = filePath.lastIndexOf(u'/');
    const QStringView name = QStringView(filePath).mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) {
        return {};
    }
    // A name that ends in a dot gives an empty text, and one that starts with its only dot counts
    // as all extension: ".flac" gives "FLAC".
    return name.mid(dot + 1).toString().toUpper();
}

QStringList splitCommaList(const std::optional<QString>& text)
{
    QStringList items;
    if (!text) {
        return items;
    }
    // Skips pieces of no length at once, but a piece of blanks is only found empty after trimming,
    // hence the second check: "House, , Techno" gives two items. The pieces are views into `text`,
    // so toString() makes the copies that outlive it.
    for (const QStringView piece : QStringView(*text).split(u',', Qt::SkipEmptyParts)) {
        const QStringView item = piece.trimmed();
        if (!item.isEmpty()) {
            items << item.toString();
        }
    }
    return items;
}

}  // namespace quelto::storage
