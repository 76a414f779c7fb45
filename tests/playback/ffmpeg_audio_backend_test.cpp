#include "playback/ffmpeg_audio_backend.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QSignalSpy>

#include "playback/eq_tap_state.h"

namespace quelto::playback {
namespace {

// Without an output device an item fails to start, and says so; no sink is ever opened.
TEST(FfmpegAudioBackendTest, NoOutputDeviceFailsTheItem)
{
    FfmpegAudioBackend backend(std::make_shared<EqTapState>(), [] { return QAudioDevice(); });
    QSignalSpy failed(&backend, &AudioBackend::openFailed);
    const quint64 item = backend.load(QStringLiteral("/nowhere/track.flac"));
    backend.play();
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.first().at(0).value<quint64>(), item);
    EXPECT_EQ(failed.first().at(1).value<AudioBackend::OpenFailure>(),
              AudioBackend::OpenFailure::NoOutputDevice);
    backend.unload();
    EXPECT_TRUE(std::isnan(backend.currentTime()));
}

}  // namespace
}  // namespace quelto::playback
