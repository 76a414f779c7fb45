/*
 * Builds the CSV exports of tracks, labels, submissions and playlists from the library database.
 * Each fetch function reads its records, gathers related names or figures into hashes keyed by id
 * or folded label text, and then adds one list of cells per row to a CsvDocument. Headers and rows
 * are matched by position alone, so both have to change together. When a read fails, the fetch
 * returns that error and no partial document. Ids that lead to no live related record leave the
 * looked-up name cells empty instead of dropping the row.
 */
#include "stats/csv_rows.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

#include <QHash>

#include "labels/label_keys.h"
#include "platform/values.h"
#include "storage/playlist_records.h"
#include "storage/record_io.h"
#include "storage/tag_records.h"

namespace quelto::stats {

using namespace Qt::StringLiterals;
using storage::RowDecoder;
using storage::Track;

namespace {

// An absent text and an empty one give the same empty cell.
QString text(const std::optional<QString>& value) { return value.value_or(QString()); }

QString whole(std::optional<qint64> value)
{
    // Absent gives an empty cell, so a reader can tell it from a real 0.
    return value ? QString::number(*value) : QString();
}

// "%.Nf" of a finite value; absent and non-finite values give the empty cell.
QString fixed(std::optional<double> value, int decimals)
{
    const std::optional<double> finite = finiteOrAbsent(value);
    return finite ? formatFixed(*finite, decimals) : QString();
}

// Compares the code points of two texts (UTF-16 order differs above U+FFFF).
bool codePointLess(const QList<uint>& a, const QList<uint>& b)
{
    // UTF-16 stores U+1F600 as the surrogates D83D DE00, which would sort before U+FF21; by code
    // point it sorts after. When one text is the beginning of the other, the shorter comes first.
    return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend());
}

// Picks records by an id list: each id that names one gives it, in the list's order.
template <class Record, class IdOf>
std::vector<Record> pickByIds(std::vector<Record> records, const std::optional<QStringList>& ids,
                              IdOf idOf)
{
    // Only an absent list passes everything through. A present but empty list goes on and picks
    // nothing.
    if (!ids) {
        return records;
    }
    QHash<QString, qsizetype> byId;
    byId.reserve(qsizetype(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        // Stores positions instead of records, so the records are not copied into the hash. Should
        // two records share an id, the later one replaces the earlier.
        byId.insert(idOf(records[i]), qsizetype(i));
    }
    std::vector<Record> picked;
    picked.reserve(size_t(ids->size()));
    for (const QString& id : *ids) {
        const auto found = byId.constFind(id);
        if (found != byId.cend()) {
            // Copies and does not move, because the same id may come again: records a and b with
            // the ids b, x, b give b, b.
            picked.push_back(records[size_t(*found)]);
        }
    }
    return picked;
}

// Title and artist of the live tracks, by id.
struct TrackNames {
    QString title;
    QString artist;
};

// Soft-deleted tracks are left out of the map, so callers that look one up with value() get an
// empty title and artist.
Result<QHash<QString, TrackNames>> liveTrackNames(SQLite::Database& db)
{
    QHash<QString, TrackNames> names;
    const Result<void> read = storage::runQuery(
        db, u"SELECT id, title, artist FROM tracks WHERE deleted_at IS NULL"_s, {}, Track::kTable,
        [&](RowDecoder& row) {
            QString id = row.text("id");
            names.insert(std::move(id), {text(row.optionalText("title")),
                                         text(row.optionalText("artist"))});
        });
    if (!read) {
        return fail(read.error());
    }
    return names;
}

// The tag names of every tagged track, by track id, in the order the links were read; a link
// whose tag is gone gives the tag id.
Result<QHash<QString, QStringList>> tagNamesByTrack(SQLite::Database& db)
{
    auto links = storage::TrackTag::fetchAll(db);
    if (!links) {
        return fail(links.error());
    }
    auto tags = storage::Tag::fetchAll(db);
    if (!tags) {
        return fail(tags.error());
    }
    // Built once so that each link below costs one hash lookup instead of a search through the
    // tags.
    QHash<QString, QString> tagNames;
    tagNames.reserve(qsizetype(tags->size()));
    for (const storage::Tag& tag : *tags) {
        tagNames.insert(tag.id.value, tag.name);
    }
    QHash<QString, QStringList> byTrack;
    for (const storage::TrackTag& link : *links) {
        // The second argument of value() is the fallback for an unknown tag. The first link of a
        // track creates its list; a track without links gets no entry at all.
        byTrack[link.trackId.value].append(tagNames.value(link.tagId.value, link.tagId.value));
    }
    return byTrack;
}

}  // namespace

// The list is built on the first call and the reference stays valid afterwards. A new column needs
// its cell at the same place in csvTrackRow: "bpm", for example, is the ninth name here and the
// ninth cell there.
const QStringList& csvTrackHeader()
{
    static const QStringList header = {
        u"id"_s,           u"title"_s,          u"artist"_s,
        u"album"_s,        u"label"_s,          u"genre"_s,
        u"year"_s,         u"track_number"_s,   u"bpm"_s,
        u"key"_s,          u"rating"_s,         u"notes"_s,
        u"is_own_work"_s,  u"mix_type"_s,       u"remixers"_s,
        u"store_id"_s,     u"soundcloud_url"_s, u"spotify_url"_s,
        u"bandcamp_url"_s, u"beatport_url"_s,   u"youtube_url"_s,
        u"apple_music_url"_s, u"other_url"_s,   u"lufs_integrated"_s,
        u"lufs_range"_s,   u"true_peak"_s,      u"rms_level"_s,
        u"crest_factor"_s, u"band_low"_s,       u"band_mid"_s,
        u"band_high"_s,    u"dev_low"_s,        u"dev_mid"_s,
        u"dev_high"_s,     u"duration_seconds"_s, u"file_size"_s,
        u"file_hash"_s,    u"file_path"_s,      u"tags"_s,
        u"play_count"_s,   u"last_played_at"_s, u"analysis_status"_s,
        u"analysis_attempts"_s, u"analysis_failure_reason"_s, u"analysis_failed_at"_s,
        u"created_at"_s,   u"updated_at"_s,
    };
    return header;
}

// Matches csvLabelRow. The seven columns from track_count to avg_rms are filled from
// CsvLabelFigures, the others from the label record.
const QStringList& csvLabelHeader()
{
    static const QStringList header = {
        u"id"_s,          u"name"_s,           u"genres"_s,         u"tempo_low"_s,
        u"tempo_high"_s,  u"location"_s,       u"website_url"_s,    u"label_owner"_s,
        u"ar_name"_s,     u"submission_email"_s, u"submission_url"_s, u"label_type"_s,
        u"rating"_s,      u"notes"_s,          u"track_count"_s,    u"analysed_count"_s,
        u"lufs_min"_s,    u"lufs_max"_s,       u"avg_lufs"_s,       u"avg_crest"_s,
        u"avg_rms"_s,     u"created_at"_s,     u"updated_at"_s,
    };
    return header;
}

// Matches csvSubmissionRow. A submission holds only the ids of its track and label, so
// track_title, track_artist and label_name are looked up elsewhere.
const QStringList& csvSubmissionHeader()
{
    static const QStringList header = {
        u"id"_s,           u"track_id"_s,      u"track_title"_s,   u"track_artist"_s,
        u"label_id"_s,     u"label_name"_s,    u"status"_s,        u"submitted_at"_s,
        u"response_at"_s,  u"accepted_at"_s,   u"release_date"_s,  u"response_text"_s,
        u"notes"_s,        u"submission_link"_s, u"created_at"_s,  u"updated_at"_s,
    };
    return header;
}

// These rows have no function of their own: csvFetchPlaylistRows writes the cells in two places,
// and both must keep this order. created_at and updated_at are those of the playlist, not of the
// entry.
const QStringList& csvPlaylistHeader()
{
    static const QStringList header = {
        u"playlist_id"_s, u"playlist_name"_s, u"kind"_s,       u"position"_s, u"track_id"_s,
        u"track_title"_s, u"track_artist"_s,  u"created_at"_s, u"updated_at"_s,
    };
    return header;
}

QStringList sortedTagNames(QStringList names)
{
    // With no name or a single one there is nothing to order, so the normalising is skipped.
    if (names.size() < 2) {
        return names;
    }
    std::vector<std::pair<QList<uint>, QString>> keyed;
    keyed.reserve(size_t(names.size()));
    for (QString& name : names) {
        // The key is computed once per name, not at each comparison, and before the name's text is
        // moved into the pair. Only the key is normalised: "é" written as U+00E9 or as U+0065
        // U+0301 gets the same key, yet each name is exported as it was spelled.
        keyed.emplace_back(name.normalized(QString::NormalizationForm_C).toUcs4(), std::move(name));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return codePointLess(a.first, b.first); });
    QStringList sorted;
    // The texts have been moved out of names, but its elements remain, so its size still holds.
    sorted.reserve(names.size());
    for (auto& [key, name] : keyed) {
        sorted.append(std::move(name));
    }
    return sorted;
}

QStringList csvTrackRow(const Track& t, QStringList tags)
{
    // Tempo and duration get one decimal, the band values three and the other measurements two, so
    // a bpm of 127.96 is written as "128.0". Star rating, play count and analysis attempts are not
    // optional and always give a number, 0 included. All tags share one cell.
    return {
        t.id.value,
        text(t.title),
        text(t.artist),
        text(t.album),
        text(t.label),
        text(t.genre),
        whole(t.year),
        whole(t.trackNumber),
        fixed(t.bpm, 1),
        text(t.musicalKey),
        QString::number(t.starRating),
        text(t.notes),
        t.isOwnWork ? u"1"_s : u"0"_s,
        text(t.mixType),
        text(t.remixers),
        text(t.storeId),
        text(t.soundcloudURL),
        text(t.spotifyURL),
        text(t.bandcampURL),
        text(t.beatportURL),
        text(t.youtubeURL),
        text(t.appleMusicURL),
        text(t.otherURL),
        fixed(t.lufsIntegrated, 2),
        fixed(t.lufsRange, 2),
        fixed(t.truePeak, 2),
        fixed(t.rmsLevel, 2),
        fixed(t.crestFactor, 2),
        fixed(t.bandLow, 3),
        fixed(t.bandMid, 3),
        fixed(t.bandHigh, 3),
        fixed(t.devLow, 2),
        fixed(t.devMid, 2),
        fixed(t.devHigh, 2),
        fixed(t.durationSeconds, 1),
        whole(t.fileSize),
        text(t.fileHash),
        t.filePath,
        sortedTagNames(std::move(tags)).join(u';'),
        QString::number(t.playCount),
        text(t.lastPlayedAt),
        analysis::analysisStatusText(t.analysisStatus),
        QString::number(t.analysisAttempts),
        text(t.analysisFailureReason),
        text(t.analysisFailedAt),
        t.createdAt,
        t.updatedAt,
    };
}

QStringList csvLabelRow(const labels::Label& l, const CsvLabelFigures& f)
{
    // The two counts are always written, while an absent figure gives an empty cell: a label
    // without tracks shows 0 and 0 followed by five empty cells.
    return {
        l.id.value,
        l.name,
        text(l.genres),
        whole(l.tempoLow),
        whole(l.tempoHigh),
        text(l.location),
        text(l.websiteURL),
        text(l.labelOwner),
        text(l.arName),
        text(l.submissionEmail),
        text(l.submissionURL),
        l.labelType ? labels::labelTypeRawValue(*l.labelType) : QString(),
        QString::number(l.rating),
        text(l.notes),
        QString::number(f.trackCount),
        QString::number(f.analysedCount),
        fixed(f.lufsMin, 2),
        fixed(f.lufsMax, 2),
        fixed(f.avgLufs, 2),
        fixed(f.avgCrest, 2),
        fixed(f.avgRms, 2),
        l.createdAt,
        l.updatedAt,
    };
}

// The caller passes the three names, empty where it found no live record; the ids are written
// either way.
QStringList csvSubmissionRow(const storage::Submission& s, const QString& trackTitle,
                             const QString& trackArtist, const QString& labelName)
{
    return {
        s.id.value,
        s.trackId.value,
        trackTitle,
        trackArtist,
        s.labelId.value,
        labelName,
        storage::submissionStatusRawValue(s.status),
        text(s.submittedAt),
        text(s.responseAt),
        text(s.acceptedAt),
        text(s.releaseDate),
        text(s.responseText),
        text(s.notes),
        text(s.submissionLink),
        s.createdAt,
        s.updatedAt,
    };
}

Result<CsvDocument> csvFetchTrackRows(SQLite::Database& db, const std::optional<QStringList>& trackIds)
{
    CsvDocument document(csvTrackHeader());
    // A present but empty list asks for no tracks, so the header alone is returned without
    // touching the database. An absent list, which asks for all live tracks, must not end here.
    if (trackIds && trackIds->isEmpty()) {
        return document;
    }
    // Read in full before the first track, since every row needs its tags at the moment it is
    // formatted. This holds for a short id list too.
    auto tags = tagNamesByTrack(db);
    if (!tags) {
        return fail(tags.error());
    }
    const auto addTrack = [&](const Track& track) {
        // value() gives an empty list for an untagged track, and so an empty tags cell.
        document.addRow(csvTrackRow(track, tags->value(track.id.value)));
    };
    if (!trackIds) {
        // Each live track is formatted as it is read, so that the export never holds every
        // track and every row at once.
        Track track;
        const Result<void> read = storage::runQuery(
            db, u"SELECT %1 FROM tracks WHERE deleted_at IS NULL"_s.arg(Track::listColumnsSql()), {},
            Track::kTable, [&](RowDecoder& row) {
                // One Track object serves all rows. The reset keeps a value of the previous row
                // from staying in a field that decodeInto does not set.
                track = Track{};
                Track::decodeInto(row, track);
                addTrack(track);
            });
        if (!read) {
            return fail(read.error());
        }
        return document;
    }
    std::vector<storage::TrackId> ids;
    ids.reserve(size_t(trackIds->size()));
    for (const QString& id : *trackIds) {
        ids.push_back({id});
    }
    auto found = Track::fetchLightByIds(db, ids);
    if (!found) {
        return fail(found.error());
    }
    // Puts the tracks into the order of trackIds and repeats those named twice, whatever order the
    // fetch returned them in.
    const std::vector<Track> picked =
        pickByIds(std::move(*found), trackIds, [](const Track& t) { return t.id.value; });
    for (const Track& track : picked) {
        addTrack(track);
    }
    return document;
}

Result<CsvDocument> csvFetchLabelRows(SQLite::Database& db, const std::optional<QStringList>& labelIds)
{
    // Reads all live labels even when ids are given and narrows them down afterwards. The id of a
    // soft-deleted label therefore matches nothing and is skipped, unlike in the tracks export.
    auto live = labels::Label::query(
        db, u"SELECT %1 FROM labels WHERE deleted_at IS NULL"_s.arg(labels::Label::columns().join(u", "_s)));
    if (!live) {
        return fail(live.error());
    }
    const std::vector<labels::Label> picked =
        pickByIds(std::move(*live), labelIds, [](const labels::Label& l) { return l.id.value; });

    // The live tracks' figures gathered once, by trimmed folded label text; each label then
    // looks its folded name up.
    struct Gathered {
        // Counts every live track under this key, while analysed counts only those with a
        // completed analysis. The lists below hold only finite values, so each can be shorter than
        // analysed.
        qint64 tracks = 0;
        qint64 analysed = 0;
        std::vector<double> lufs;
        std::vector<double> crest;
        std::vector<double> rms;
    };
    QHash<QString, Gathered> byKey;
    const QString completed = analysis::analysisStatusText(analysis::AnalysisStatus::Completed);
    const Result<void> read = storage::runQuery(
        db,
        u"SELECT label, analysis_status, lufs_integrated, crest_factor, rms_level FROM tracks "
        "WHERE deleted_at IS NULL"_s,
        {}, Track::kTable, [&](RowDecoder& row) {
            // The first track with a given label text creates the entry. Grouping here takes one
            // pass over the tracks instead of a query for each label.
            Gathered& g = byKey[labels::labelKeyTrimmed(text(row.optionalText("label")))];
            ++g.tracks;
            // An absent status counts as not completed. The return leaves only the callback for
            // this row, after the track has been counted, and the read goes on.
            if (row.lenientText("analysis_status").value_or(QString()) != completed) {
                return;
            }
            ++g.analysed;
            // Each measurement is tested on its own: a completed track without a crest factor
            // still adds its loudness and RMS level.
            if (auto v = finiteOrAbsent(row.optionalReal("lufs_integrated"))) {
                g.lufs.push_back(*v);
            }
            if (auto v = finiteOrAbsent(row.optionalReal("crest_factor"))) {
                g.crest.push_back(*v);
            }
            if (auto v = finiteOrAbsent(row.optionalReal("rms_level"))) {
                g.rms.push_back(*v);
            }
        });
    if (!read) {
        return fail(read.error());
    }

    const auto mean = [](const std::vector<double>& values) -> std::optional<double> {
        // Without this check an empty list would divide zero by zero. Each mean is taken over its
        // own list and not over analysedCount: three analysed tracks of which two have a loudness,
        // -8 and -10, average -9.
        if (values.empty()) {
            return std::nullopt;
        }
        return std::accumulate(values.cbegin(), values.cend(), 0.0) / double(values.size());
    };
    CsvDocument document(csvLabelHeader());
    for (const labels::Label& label : picked) {
        CsvLabelFigures figures;
        // Track texts were trimmed before folding, so a track labelled " Alpha " counts for the
        // label "Alpha". Labels whose names fold to the same key show the same figures, and a
        // label that no track names keeps the defaults.
        const auto found = byKey.constFind(labels::labelKeyUntrimmed(label.name));
        if (found != byKey.cend()) {
            const Gathered& g = *found;
            figures.trackCount = g.tracks;
            figures.analysedCount = g.analysed;
            // minmax_element returns the end iterator for an empty list, which must not be
            // dereferenced. With -8.5, -6.25 and -11 the minimum is -11, the maximum -6.25 and the
            // average cell reads "-8.58".
            if (!g.lufs.empty()) {
                const auto [lo, hi] = std::minmax_element(g.lufs.cbegin(), g.lufs.cend());
                figures.lufsMin = *lo;
                figures.lufsMax = *hi;
            }
            figures.avgLufs = mean(g.lufs);
            figures.avgCrest = mean(g.crest);
            figures.avgRms = mean(g.rms);
        }
        document.addRow(csvLabelRow(label, figures));
    }
    return document;
}

Result<CsvDocument> csvFetchSubmissionRows(SQLite::Database& db,
                                           const std::optional<QStringList>& submissionIds)
{
    auto all = storage::Submission::fetchAll(db);
    if (!all) {
        return fail(all.error());
    }
    std::vector<storage::Submission> live;
    live.reserve(all->size());
    for (storage::Submission& s : *all) {
        // Dropped before the ids are applied, so a soft-deleted submission named in the list is
        // skipped like an unknown id.
        if (!s.deletedAt) {
            live.push_back(std::move(s));
        }
    }
    const std::vector<storage::Submission> picked = pickByIds(
        std::move(live), submissionIds, [](const storage::Submission& s) { return s.id.value; });

    auto tracks = liveTrackNames(db);
    if (!tracks) {
        return fail(tracks.error());
    }
    // Holds live labels only. A submission to a deleted label keeps its row and label id, with an
    // empty label name.
    QHash<QString, QString> labelNames;
    const Result<void> labelsRead = storage::runQuery(
        db, u"SELECT id, name FROM labels WHERE deleted_at IS NULL"_s, {}, labels::Label::kTable,
        [&](RowDecoder& row) {
            QString id = row.text("id");
            labelNames.insert(std::move(id), row.text("name"));
        });
    if (!labelsRead) {
        return fail(labelsRead.error());
    }

    CsvDocument document(csvSubmissionHeader());
    for (const storage::Submission& s : picked) {
        // For a deleted or unknown track value() gives a default TrackNames, so the row shows the
        // track id with empty title and artist.
        const TrackNames names = tracks->value(s.trackId.value);
        document.addRow(csvSubmissionRow(s, names.title, names.artist, labelNames.value(s.labelId.value)));
    }
    return document;
}

Result<CsvDocument> csvFetchPlaylistRows(SQLite::Database& db)
{
    auto playlists = storage::Playlist::fetchAll(db);
    if (!playlists) {
        return fail(playlists.error());
    }
    // One query reads the entries of all playlists. As it is sorted by position and push_back
    // keeps that order, each group comes out sorted too: rows p1/1, p2/1, p1/2 give 1, 2 for p1
    // and 1 for p2.
    QHash<QString, std::vector<storage::PlaylistTrack>> entries;
    const Result<void> entriesRead = storage::runQuery(
        db,
        u"SELECT %1 FROM playlist_tracks ORDER BY position ASC"_s.arg(
            storage::PlaylistTrack::columns().join(u", "_s)),
        {}, storage::PlaylistTrack::kTable, [&](RowDecoder& row) {
            storage::PlaylistTrack entry = storage::PlaylistTrack::decode(row);
            // Copied first, because the entry itself is moved into the list that this id selects.
            QString playlistId = entry.playlistId.value;
            entries[playlistId].push_back(std::move(entry));
        });
    if (!entriesRead) {
        return fail(entriesRead.error());
    }
    auto tracks = liveTrackNames(db);
    if (!tracks) {
        return fail(tracks.error());
    }

    CsvDocument document(csvPlaylistHeader());
    for (const storage::Playlist& playlist : *playlists) {
        // The entries of a deleted playlist were read above as well; skipping the playlist here
        // leaves them out of the export.
        if (playlist.deletedAt) {
            continue;
        }
        const auto found = entries.constFind(playlist.id.value);
        if (found == entries.cend() || found->empty()) {
            // The four empty cells stand for position, track id, title and artist, which keeps the
            // row at nine cells like the others.
            document.addRow({playlist.id.value, playlist.name, playlist.kind, {}, {}, {}, {},
                             playlist.createdAt, playlist.updatedAt});
            continue;
        }
        for (const storage::PlaylistTrack& entry : *found) {
            // An entry whose track is deleted is still exported with its position and track id, so
            // the numbering shows no gap; only title and artist are empty.
            const TrackNames names = tracks->value(entry.trackId.value);
            document.addRow({playlist.id.value, playlist.name, playlist.kind,
                             QString::number(entry.position), entry.trackId.value, names.title,
                             names.artist, playlist.createdAt, playlist.updatedAt});
        }
    }
    return document;
}

}  // namespace quelto::stats
