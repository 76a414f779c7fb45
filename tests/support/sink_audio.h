#pragma once

#include <cstddef>
#include <vector>

#include <QByteArray>
#include <QString>

#include "support/pulse_daemon.h"

// What tests of the real player on the private sound server use: the server with the process's
// audio output on its null sink, files made at the sink's rate, and the levels of what the
// sink's monitor recorded.
namespace quelto::testing_support {

// The shared server (started on first use), with the default audio output on its null sink;
// null, and the test failed saying why, when it is not so.
PulseDaemon* sinkForPlayback();

// A stereo WAV at the sink's rate made by ffmpeg from an aevalsrc expression of t, such as
// "0.5*sin(2*PI*440*t)"; its path, or empty when ffmpeg failed.
QString sinkRateWav(const QString& dir, const QString& fileName, const QString& expression,
                    double seconds);

// A recording's first frames follow the switch that came before it: recordings ask for this
// many more frames than they measure, and lastFramesMono() leaves them out.
inline constexpr std::size_t kLeadFrames = PulseDaemon::kSampleRate * 3 / 10;

// The last `frames` frames of a recording of interleaved float stereo, as the mean of the
// channels; fewer when the recording is shorter.
std::vector<float> lastFramesMono(const QByteArray& recording, std::size_t frames);

// The level of a frequency in a mono signal at `sampleRate`, in dB (Hann window, one Goertzel
// bin).
double levelDb(const std::vector<float>& mono, double frequency, int sampleRate);

// The RMS level of a mono signal, in dB.
double rmsDb(const std::vector<float>& mono);

}  // namespace quelto::testing_support
