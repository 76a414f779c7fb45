#pragma once

#include <QString>

#include "playback/audio_backend.h"
#include "playback/playback_library.h"
#include "playback/playback_service.h"

// A player for benchmarks: no audio device, every file resolves, work runs inline.
namespace quelto::bench {

// Plays nothing and always reports playing.
class SilentBackend final : public playback::AudioBackend {
public:
    quint64 load(const QString&, Clock::time_point) override { return ++m_item; }
    void unload() override {}
    void play() override {}
    void pause() override {}
    void seek(double, quint64) override {}
    double currentTime() const override { return 0; }
    Status status() const override { return Status::Playing; }
    void setVolume(float) override {}

private:
    quint64 m_item = 0;
};

// Runs the resolve step at once, on this thread.
class InlineRunner final : public playback::TaskRunner {
public:
    void run(Work work) override
    {
        if (Continuation next = work()) {
            next();
        }
    }
};

class ResolvingLibrary final : public playback::PlaybackLibrary {
public:
    std::optional<QByteArray> loadBookmark(const QString&) override { return QByteArray("b"); }
    Result<import::ResolveResult, import::BookmarkError> resolve(
        const std::optional<QByteArray>&, const QString& path) override
    {
        import::ResolveResult result;
        result.path = path;
        return result;
    }
    void persistRefreshedBookmark(const QString&, const QByteArray&) override {}
    Result<void> writePlayCount(const QString&, const QString&) override { return {}; }
};

}  // namespace quelto::bench
