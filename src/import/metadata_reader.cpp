#include "import/metadata_reader.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

#include "platform/logger.h"
#include "import/audio_probe.h"
#include "platform/deadline.h"
#include "import/media_file_info.h"
#include "import/media_tags.h"
#include "import/mix_type.h"
#include "values/remixer_extraction.h"
#include "import/taglib_reader.h"
#include "platform/preferences.h"
#include "settings/keys.h"

namespace quelto::import {

namespace {

bool isRegularFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isFlacFile(const QString& path) { return QFileInfo(path).suffix().toLower() == u"flac"; }

// The length of a file that is neither FLAC nor an MP3 whose header counts its frames: the
// container's duration, else the audio stream's own length. Fails when libavformat cannot open
// the file.
Result<std::optional<double>> mediaLayerDuration(const QString& path, const CancelToken& cancel)
{
    const auto container = containerDuration(path, cancel);
    if (!container) {
        return fail(container.error());
    }
    if (*container) {
        return *container;
    }
    Logger::imports().notice(
        QStringLiteral("%1: container duration unavailable, using the audio stream's length")
            .arg(QFileInfo(path).fileName()));
    return audioFileDuration(path, cancel);
}

}  // namespace

std::optional<double> importedLength(const QString& path, const CancelToken& cancel)
{
    if (isFlacFile(path)) {
        return audioFileDuration(path, cancel);  // as a FLAC read takes it
    }
    if (QFileInfo(path).suffix().compare(u"mp3", Qt::CaseInsensitive) == 0 &&
        isRegularFile(path)) {
        if (const Result<MediaTags> tags = readMediaTags(path); tags && tags->headerDurationSeconds) {
            return tags->headerDurationSeconds;
        }
    }
    if (const auto duration = mediaLayerDuration(path, cancel)) {
        return *duration;
    }
    // A file libavformat cannot time this way is imported with the probe's length.
    return probeAudioFile(path, kProbeDeadline, cancel).durationSeconds;
}

MetadataReader::MetadataReader(FfmpegLookup lookUpFfmpeg, const Preferences* preferences)
    : m_lookUpFfmpeg(std::move(lookUpFfmpeg)),
      m_preferences(preferences)
{
}

Result<TrackMetadata> MetadataReader::extract(const QString& path, const CancelToken& cancel) const
{
    const QString fileName = QFileInfo(path).fileName();
    Logger::imports().debug(QStringLiteral("Extracting: %1").arg(fileName));

    Result<TrackMetadata> read = isFlacFile(path) ? readFlac(path, m_lookUpFfmpeg, cancel, m_ffmpegLimits)
                                        : extractWithMediaLayer(path, cancel);
    if (!read) {
        return read;
    }
    TrackMetadata metadata = std::move(*read);
    if (metadata.title && autoExtractMixType()) {
        metadata.mixType = mixTypeForTitle(*metadata.title);
    }
    metadata.remixers = RemixerExtractor::extract(metadata.remixers, metadata.title);

    Logger::imports().info(QStringLiteral("Extracted: %1").arg(fileName));
    return metadata;
}

Result<TrackMetadata> MetadataReader::readWithMediaLayer(const QString& path, const CancelToken& cancel) const
{
    const std::optional<qint64> fileSize = fileSizeOf(path);
    // An MP3 whose header counts its frames needs no pass through libavformat, which costs more
    // than the whole tag read; any other file is timed by the container first. Only a regular
    // file is opened twice: a pipe's second open would wait for a writer that never comes.
    std::optional<Result<MediaTags>> tags;
    const QFileInfo info(path);
    if (info.suffix().compare(u"mp3", Qt::CaseInsensitive) == 0 && isRegularFile(path) &&
        !cancel.isCancelled()) {
        tags = readMediaTags(path);
        if (*tags && (**tags).headerDurationSeconds) {
            return mergeMediaTags(**tags, path, fileSize, (**tags).headerDurationSeconds);
        }
    }
    const auto duration = mediaLayerDuration(path, cancel);
    if (!duration) {
        return fail(duration.error());
    }
    // TagLib cannot be interrupted: a read cancelled by now does not start it.
    if (cancel.isCancelled()) {
        return fail(cancellationError());
    }
    if (!tags) {
        tags = readMediaTags(path);
    }
    if (!*tags) {
        return fail(tags->error());
    }
    return mergeMediaTags(**tags, path, fileSize, *duration);
}

// The read runs on a thread of its own. When the deadline passes first it is cancelled, which
// stops libavformat; a read stuck in a system call (a volume that does not answer) is abandoned
// and its late result dropped.
Result<TrackMetadata> MetadataReader::extractWithMediaLayer(const QString& path, const CancelToken& cancel) const
{
    // The operation gets its own copies: it may outlive this reader. It never reads the settings.
    const MetadataReader reader(m_lookUpFfmpeg, nullptr);
    return Deadline::run<TrackMetadata>(
        m_mediaReadDeadline,
        [reader, path](const CancelToken& token) { return reader.readWithMediaLayer(path, token); }, cancel);
}

bool MetadataReader::autoExtractMixType() const
{
    if (m_preferences == nullptr) {
        return true;
    }
    return m_preferences->boolValue(settings::kAutoExtractMixType.toString()).value_or(true);
}

}  // namespace quelto::import
