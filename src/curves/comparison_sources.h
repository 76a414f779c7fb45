#pragma once

#include <memory>

#include <QSet>
#include <QString>
#include <QStringList>
#include <span>
#include <vector>

#include "curves/comparison.h"
#include "labels/label_profile.h"

namespace SQLite {
class Database;
}

namespace quelto::storage {
struct Track;
class DatabasePool;
}  // namespace quelto::storage

namespace quelto::labels {
class SpectrumCache;
}

// Where the comparison sheets' entries come from: the selected tracks, or the profiles of the
// selected labels built from the library's analysed tracks.
namespace quelto::curves {

// The tracks whose band spectrum holds ten numbers, in the order given: the title ("Unknown"
// without one) and the artist when it is not empty.
std::vector<ComparisonEntry> trackComparisonEntries(std::span<const storage::Track> tracks);

// "1 track", "2 tracks", "0 tracks".
QString trackCountText(qint64 count);

// The id and label of every completed, live track (the label absent when NULL). Throws the
// database's errors (SQLite::Exception).
std::vector<labels::FitTrack> fetchAnalysedLabelTracks(SQLite::Database& db);
// The same for the tracks whose label matches one of `names` by the profile builder's rule,
// read through the label index instead of the whole table. Throws as above.
std::vector<labels::FitTrack> fetchAnalysedTracksOfLabels(SQLite::Database& db, const QStringList& names);
// The tracks whose label matches one of `names` by the profile builder's rule (trimmed and
// folded on both sides, labelKeyTrimmed), in the order given.
std::vector<labels::FitTrack> tracksOfLabels(std::span<const labels::FitTrack> tracks, const QStringList& names);
// One entry per name, in the order given, for each name whose profile has a median: the name as
// given, "N tracks" and the median. Names that differ only in case give two entries.
std::vector<ComparisonEntry> labelComparisonEntries(const QStringList& names,
                                                    std::span<const labels::FitTrack> tracks,
                                                    const labels::SpectrumMap& spectra);
// The whole label load on the calling thread: one read of the names' analysed tracks, one
// spectrum lookup for them, then the profiles. A failed read gives no entries.
std::vector<ComparisonEntry> loadLabelComparisonBlocking(const std::shared_ptr<storage::DatabasePool>& pool,
                                                         labels::SpectrumCache* cache,
                                                         const QStringList& names);

// The same from the names' analysed tracks already at hand (the library's list): the spectrum
// lookup and the profiles.
std::vector<ComparisonEntry> loadLabelComparisonOfTracks(const std::shared_ptr<storage::DatabasePool>& pool,
                                                         labels::SpectrumCache* cache, const QStringList& names,
                                                         std::span<const labels::FitTrack> tracks);

}  // namespace quelto::curves
