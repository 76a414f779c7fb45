#include "import/metadata_reader.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <QFileInfo>

#include "app/logger.h"
#include "import/media_file_info.h"
#include "import/media_tags.h"
#include "import/metadata_error.h"
#include "import/mix_type.h"
#include "import/remixer_extraction.h"
#include "import/taglib_reader.h"
#include "platform/preferences.h"
#include "settings/keys.h"

namespace quelto::import {

namespace {

// The outcome of a read running on its own thread, which may outlive the caller.
struct PendingRead {
    std::mutex mutex;
    std::condition_variable finished;
    std::optional<Result<TrackMetadata>> result;
};

}  // namespace

MetadataReader::MetadataReader(FfmpegLocator locateFfmpeg, const Preferences* preferences)
    : m_locateFfmpeg(std::move(locateFfmpeg)),
      m_preferences(preferences)
{
}

Result<TrackMetadata> MetadataReader::extract(const QString& path, const CancelToken& cancel) const
{
    const QString fileName = QFileInfo(path).fileName();
    Logger::imports().debug(QStringLiteral("Extracting: %1").arg(fileName));

    const bool isFlac = QFileInfo(path).suffix().toLower() == u"flac";
    Result<TrackMetadata> read = isFlac ? readFlac(path, m_locateFfmpeg, cancel, m_ffmpegLimits)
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
    const auto container = containerDuration(path, cancel);
    if (!container) {
        return fail(container.error());
    }
    std::optional<double> duration = *container;
    if (!duration) {
        Logger::imports().notice(QStringLiteral("%1: container duration unavailable, using the audio stream's length")
                                     .arg(QFileInfo(path).fileName()));
        duration = audioFileDuration(path, cancel);
    }
    const auto tags = readMediaTags(path);
    if (!tags) {
        return fail(tags.error());
    }
    return mergeMediaTags(*tags, path, fileSize, duration);
}

// The read runs on a thread of its own. When the deadline passes first it is cancelled (which
// stops libavformat) and given a grace to end; a read still stuck after that, in a system call
// on a dead volume say, is abandoned and its late result dropped.
Result<TrackMetadata> MetadataReader::extractWithMediaLayer(const QString& path, const CancelToken& cancel) const
{
    auto pending = std::make_shared<PendingRead>();
    const CancelToken readCancel;
    const CancelRegistration forward = cancel.onCancel([readCancel] { readCancel.cancel(); });
    // The thread gets its own copies: it may outlive this reader. It never reads the settings.
    std::thread([reader = MetadataReader(m_locateFfmpeg, nullptr), path, readCancel, pending] {
        Result<TrackMetadata> result = reader.readWithMediaLayer(path, readCancel);
        {
            const std::lock_guard lock(pending->mutex);
            pending->result = std::move(result);
        }
        pending->finished.notify_all();
    }).detach();

    std::unique_lock lock(pending->mutex);
    const auto settled = [&pending] { return pending->result.has_value(); };
    if (pending->finished.wait_for(lock, m_mediaReadDeadline, settled)) {
        return std::move(*pending->result);
    }
    readCancel.cancel();
    pending->finished.wait_for(lock, m_mediaReadGrace, settled);
    const double seconds = std::chrono::duration<double>(m_mediaReadDeadline).count();
    return fail(metadataError(MetadataErrorCode::TimedOut,
                              QStringLiteral("Reading the tags of \u201C%1\u201D took longer than %2 seconds")
                                  .arg(QFileInfo(path).fileName(), QString::number(seconds))));
}

bool MetadataReader::autoExtractMixType() const
{
    if (m_preferences == nullptr) {
        return true;
    }
    return m_preferences->boolValue(settings::kAutoExtractMixType.toString()).value_or(true);
}

}  // namespace quelto::import
