/*
 * Binds the real import and analysis services to a set of callables, and merges freshly read tags
 * into track rows. The callables hold copies of what they need, so the set can be used after the
 * function that built it has returned. Merging takes two steps: withReadTags builds an updated row
 * from one reading, and copyReadTags carries the re-read fields of such a row over to another.
 */
#include "library/bulk_task_services.h"

#include "analysis/waveform_service.h"
#include "import/bookmark_resolver.h"
#include "import/metadata_reader.h"
#include "import/staged_analysis.h"
#include "import/staging.h"
#include "storage/track_record.h"

namespace quelto::library {

BulkTaskServices BulkTaskServices::system(import::FfmpegLookup ffmpeg, const QString& stagingFolder)
{
    BulkTaskServices services;
    // Captured by value, since the callable outlives the argument. The staging copies, resolver
    // and service are built anew inside each call, so no call shares these objects with another.
    services.waveformPeaks = [stagingFolder](const QByteArray& bookmark) -> Result<QByteArray> {
        const import::StagingCopies copies(stagingFolder);
        const import::BookmarkResolver resolver;
        const analysis::WaveformService service;
        auto peaks = import::stagedWaveformPeaks(copies, resolver, bookmark, service,
                                                 analysis::WaveformService::kPeakCount);
        if (!peaks) {
            return fail(import::toError(peaks.error(), QStringLiteral("waveform")));
        }
        return *std::move(peaks);
    };
    // Without the settings the reader always derives the mix type from the title.
    const import::MetadataReader reader(std::move(ffmpeg), nullptr);
    services.readMetadata = [reader](const QString& path) { return reader.extract(path); };
    services.fingerprint = [](const QString& path) { return import::partialFileHash(path); };
    return services;
}

storage::Track withReadTags(storage::Track track, const import::TrackMetadata& read, bool replaceMixType)
{
    track.title = read.title;
    track.artist = read.artist;
    track.album = read.album;
    track.label = read.label;
    track.genre = read.genre;
    track.year = read.year;
    track.bpm = read.bpm;
    track.musicalKey = read.musicalKey;
    track.trackNumber = read.trackNumber;
    if (read.durationSeconds) {
        track.durationSeconds = read.durationSeconds;
    }
    if (replaceMixType) {
        track.mixType = read.mixType;
    }
    track.remixers = read.remixers;
    return track;
}

// Copies without conditions: where withReadTags kept an old duration or mix type, `from` already
// holds it. Absent values in `from` are copied too and clear those in `to`.
void copyReadTags(storage::Track& to, const storage::Track& from)
{
    to.title = from.title;
    to.artist = from.artist;
    to.album = from.album;
    to.label = from.label;
    to.genre = from.genre;
    to.year = from.year;
    to.bpm = from.bpm;
    to.musicalKey = from.musicalKey;
    to.trackNumber = from.trackNumber;
    to.durationSeconds = from.durationSeconds;
    to.mixType = from.mixType;
    to.remixers = from.remixers;
    to.artworkPath = from.artworkPath;
    to.updatedAt = from.updatedAt;
}

}  // namespace quelto::library
