/*
 * Turns tracks or label names into comparison entries. For labels, loadLabelComparisonBlocking()
 * reads the matching tracks, loadLabelComparisonOfTracks() looks up the spectra by track id, and
 * labelComparisonEntries() reduces each name's spectra to a median. Whether a label matches is
 * decided by labelKeyTrimmed() applied to both sides, in the database route as well as in
 * tracksOfLabels(), so the routes must keep using the same key.
 */
#include "curves/comparison_sources.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "labels/label_keys.h"
#include "labels/spectrum_loader.h"
#include "storage/database_pool.h"
#include "storage/sql_helpers.h"
#include "storage/track_record.h"

namespace quelto::curves {

namespace {

constexpr auto kSelectAnalysedLabels =
    "SELECT id, label FROM tracks WHERE analysis_status = 'completed' AND deleted_at IS NULL";
// One spelling per group of label texts that differ only in ASCII letter case, from the label
// index alone (it folds the same way).
constexpr auto kSelectLabelSpellings = "SELECT DISTINCT label COLLATE NOCASE FROM tracks WHERE label IS NOT NULL";
// The completed live tracks of one such group, found through the label index: the unary plus
// keeps the planner off the status indexes, which would walk nearly every row.
constexpr auto kSelectAnalysedOfSpelling =
    "SELECT id, label FROM tracks WHERE label = ?1 COLLATE NOCASE "
    "AND +analysis_status = 'completed' AND +deleted_at IS NULL";

// Expects a row of id and label in that order, as both track queries select them. The status is
// set without being read, because both queries admit completed tracks only; a query without that
// condition must not use this.
labels::FitTrack analysedTrackAt(SQLite::Statement& query)
{
    labels::FitTrack track;
    track.id = storage::text(query.getColumn(0));
    if (!query.getColumn(1).isNull()) {
        track.label = storage::text(query.getColumn(1));
    }
    track.analysisStatus = analysis::AnalysisStatus::Completed;
    return track;
}

}  // namespace

std::vector<ComparisonEntry> trackComparisonEntries(std::span<const storage::Track> tracks)
{
    std::vector<ComparisonEntry> entries;
    for (const storage::Track& track : tracks) {
        const auto spectrum = track.bandSpectrumValues();
        if (!spectrum) {
            continue;
        }
        ComparisonEntry entry;
        // Only an absent title is replaced; an empty one stays empty. An absent artist gives the
        // empty subtitle that stands for no second line.
        entry.title = track.title.value_or(QStringLiteral("Unknown"));
        entry.subtitle = track.artist.value_or(QString());
        entry.spectrum.assign(spectrum->begin(), spectrum->end());
        entries.push_back(std::move(entry));
    }
    return entries;
}

QString trackCountText(qint64 count)
{
    return count == 1 ? QStringLiteral("1 track") : QStringLiteral("%1 tracks").arg(count);
}

std::vector<labels::FitTrack> fetchAnalysedLabelTracks(SQLite::Database& db)
{
    std::vector<labels::FitTrack> tracks;
    SQLite::Statement query(db, kSelectAnalysedLabels);
    while (query.executeStep()) {
        tracks.push_back(analysedTrackAt(query));
    }
    return tracks;
}

std::vector<labels::FitTrack> fetchAnalysedTracksOfLabels(SQLite::Database& db, const QStringList& names)
{
    QSet<QString> keys;
    // Names that share a key collapse here, so their tracks are read once.
    for (const QString& name : names) {
        keys.insert(labels::labelKeyTrimmed(name));
    }
    std::vector<labels::FitTrack> tracks;
    if (keys.isEmpty()) {
        return tracks;
    }
    // Texts of one group share their key: each group is read whole or not at all.
    QStringList spellings;
    // SQL's NOCASE folds ASCII letters only and does not trim, so the match itself is made here.
    // For the name "Blue", the texts "Blue" and "BLUE" arrive as one spelling and "Blue " as
    // another; both have the wanted key and both are kept.
    SQLite::Statement groups(db, kSelectLabelSpellings);
    while (groups.executeStep()) {
        const QString spelling = storage::text(groups.getColumn(0));
        if (keys.contains(labels::labelKeyTrimmed(spelling))) {
            spellings << spelling;
        }
    }
    SQLite::Statement query(db, kSelectAnalysedOfSpelling);
    // A label text belongs to a single NOCASE group, so no track is returned by two of these runs.
    for (const QString& spelling : spellings) {
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        query.reset();
        storage::bindText(query, 1, spelling);
        while (query.executeStep()) {
            tracks.push_back(analysedTrackAt(query));
        }
    }
    return tracks;
}

std::vector<labels::FitTrack> tracksOfLabels(std::span<const labels::FitTrack> tracks, const QStringList& names)
{
    QSet<QString> keys;
    for (const QString& name : names) {
        keys.insert(labels::labelKeyTrimmed(name));
    }
    std::vector<labels::FitTrack> kept;
    for (const labels::FitTrack& track : tracks) {
        if (keys.contains(labels::labelKeyTrimmed(labels::labelText(track.label)))) {
            kept.push_back(track);
        }
    }
    return kept;
}

std::vector<ComparisonEntry> labelComparisonEntries(const QStringList& names,
                                                    std::span<const labels::FitTrack> tracks,
                                                    const labels::SpectrumMap& spectra)
{
    // What the profile builder does per name, with each track's key worked out once: the
    // spectra of the tracks under each trimmed, lower-cased label text.
    QHash<QString, std::vector<const labels::BandSpectrum*>> spectraByKey;
    // Entering the wanted keys first lets the loop below pass over tracks of other labels. Names
    // with the same key share one group; inserting it twice does no harm while the groups are
    // still empty.
    for (const QString& name : names) {
        spectraByKey.insert(labels::labelKeyTrimmed(name), {});
    }
    // Without spectra the walk over the tracks would collect nothing; the names still go through
    // the profile step with empty groups.
    if (!spectra.isEmpty()) {
        for (const labels::FitTrack& track : tracks) {
            const auto group = spectraByKey.find(labels::labelKeyTrimmed(labels::labelText(track.label)));
            if (group == spectraByKey.end()) {
                continue;
            }
            const auto found = spectra.constFind(track.id);
            if (found != spectra.constEnd()) {
                // The groups point into the caller's map, which must stay unchanged until the
                // profiles are built. A track without a spectrum in the map adds nothing to its
                // group.
                group->push_back(&found.value());
            }
        }
    }
    std::vector<ComparisonEntry> entries;
    // value() copies the group's pointers and leaves the group in place, so "Blue" and "BLUE" both
    // find it and give two entries with the same median under their own titles.
    for (const QString& name : names) {
        // The median does not depend on the strictness; only the spread does.
        const labels::LabelProfile profile = labels::profileOfSpectra(spectraByKey.value(labels::labelKeyTrimmed(name)),
                                                                      labels::ScoringStrictness::Balanced);
        if (!profile.median) {
            continue;
        }
        ComparisonEntry entry;
        entry.title = name;
        entry.subtitle = trackCountText(profile.trackCount);
        entry.spectrum.assign(profile.median->begin(), profile.median->end());
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<ComparisonEntry> loadLabelComparisonOfTracks(const std::shared_ptr<storage::DatabasePool>& pool,
                                                         labels::SpectrumCache* cache, const QStringList& names,
                                                         std::span<const labels::FitTrack> tracks)
{
    // The set asks for each track's spectrum once, even if a track is listed twice.
    QSet<QString> ids;
    ids.reserve(static_cast<qsizetype>(tracks.size()));
    for (const labels::FitTrack& track : tracks) {
        ids.insert(track.id);
    }
    const labels::SpectrumMap spectra =
        labels::loadBandSpectraBlocking(ids, cache, labels::poolSpectrumReader(pool));
    return labelComparisonEntries(names, tracks, spectra);
}

std::vector<ComparisonEntry> loadLabelComparisonBlocking(const std::shared_ptr<storage::DatabasePool>& pool,
                                                         labels::SpectrumCache* cache,
                                                         const QStringList& names)
{
    // The tracks have to be read first, since their ids decide which spectra are looked up.
    auto read = pool->read([&names](SQLite::Database& db) { return fetchAnalysedTracksOfLabels(db, names); });
    if (!read) {
        return {};
    }
    return loadLabelComparisonOfTracks(pool, cache, names, *read);
}

}  // namespace quelto::curves
