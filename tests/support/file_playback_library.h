#pragma once

#include <atomic>

#include "playback/playback_library.h"

namespace quelto::testing_support {

// Plays files where they lie and counts the plays it is asked to write; stores nothing.
class FilePlaybackLibrary final : public playback::PlaybackLibrary {
public:
    std::optional<QByteArray> loadBookmark(const QString&) override { return QByteArray("file"); }
    Result<import::ResolveResult, import::BookmarkError> resolve(const std::optional<QByteArray>&,
                                                                 const QString& storedPath) override
    {
        import::ResolveResult result;
        result.path = storedPath;
        return result;
    }
    void persistRefreshedBookmark(const QString&, const QByteArray&) override {}
    Result<void> writePlayCount(const QString&, const QString&) override
    {
        ++playsWritten;
        return {};
    }

    std::atomic<int> playsWritten{0};
};

}  // namespace quelto::testing_support
