#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <chrono>
#include <functional>

#include "import/ffmpeg_tag_reader.h"
#include "import/partial_hash.h"
#include "import/track_metadata.h"
#include "platform/result.h"

namespace quelto::storage {
struct Track;
}

namespace quelto::library {

// What the library-wide jobs (the waveform backfill and the re-reading of tags) need besides
// the database. Each call blocks: the model runs them on a thread of its own. Tests hand in
// fakes and short pauses; system() wires the real services.
struct BulkTaskServices {
    // The waveform peak bytes (WaveformService::kPeakCount) of the file a stored bookmark leads
    // to, read from a staging copy that is removed afterwards.
    std::function<Result<QByteArray>(const QByteArray& bookmark)> waveformPeaks;
    // What the file at `path` says about itself. The mix type is always derived from the title
    // here; whether it replaces the stored one is the model's decision ("autoExtractMixType").
    std::function<Result<import::TrackMetadata>(const QString& path)> readMetadata;
    // The partial hash and size of the file at `path`, as the import reads them: whether it
    // still holds the content the row's figures were measured on. May be empty: a re-read then
    // leaves the row's file facts and analysis as they are.
    std::function<Result<import::FileFingerprint>(const QString& path)> fingerprint;
    // How long each job's end text stays in the status line.
    std::chrono::milliseconds waveformEndPause{2000};
    std::chrono::milliseconds reExtractEndPause{3000};

    // The real services: ffmpeg found by `ffmpeg` (FLAC tags), staging copies in
    // `stagingFolder`.
    static BulkTaskServices system(import::FfmpegLookup ffmpeg,
                                   const QString& stagingFolder = QDir::tempPath());
};

// The track after its file's tags were read again: title, artist, album, label, genre, year,
// BPM, key and track number take the read values, absent ones included (a tag the file lacks
// clears the stored value); the duration only when one was read; the mix type, absent included,
// only when `replaceMixType`; the remixers always. Nothing else changes.
storage::Track withReadTags(storage::Track track, const import::TrackMetadata& read,
                            bool replaceMixType);

// Copies the fields a re-read of tags writes (those of withReadTags, the artwork path and
// updatedAt) from `from` to `to`.
void copyReadTags(storage::Track& to, const storage::Track& from);

}  // namespace quelto::library
