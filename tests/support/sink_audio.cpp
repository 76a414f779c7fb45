/*
 * Prepares playback on the null sink and measures what was recorded from it. A test usually gets
 * the server from sinkForPlayback(), plays a file from sinkRateWav(), cuts the recording down with
 * lastFramesMono() and passes the result to levelDb() or rmsDb(). Both levels are relative to an
 * amplitude of 1.0 and bottom out at -240 dB, so silence gives a finite number.
 */
#include "support/sink_audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include <QAudioDevice>
#include <QMediaDevices>

#include <gtest/gtest.h>

#include "support/generated_audio.h"

namespace quelto::testing_support {

using namespace Qt::StringLiterals;

PulseDaemon* sinkForPlayback()
{
    QString error;
    PulseDaemon* daemon = PulseDaemon::shared(&error);
    if (!daemon) {
        ADD_FAILURE() << error.toStdString();
        return nullptr;
    }
    // Sound sent to another output would never reach the null sink's monitor, so the test gets no
    // server at all in that case.
    if (QMediaDevices::defaultAudioOutput().id() != QByteArray(PulseDaemon::kSinkName)) {
        ADD_FAILURE() << "the player must play on the private server's null sink, not on "
                      << QMediaDevices::defaultAudioOutput().id().toStdString();
        return nullptr;
    }
    return daemon;
}

QString sinkRateWav(const QString& dir, const QString& fileName, const QString& expression,
                    double seconds)
{
    // The expression goes into a filter graph as it is, so commas or colons in it must come
    // already escaped.
    return test::generateWithFfmpeg(
        dir, fileName,
        {u"-f"_s, u"lavfi"_s, u"-i"_s,
         u"aevalsrc=%1:s=%2:d=%3"_s.arg(expression).arg(PulseDaemon::kSampleRate).arg(seconds),
         u"-ac"_s, u"2"_s});
}

std::vector<float> lastFramesMono(const QByteArray& recording, std::size_t frames)
{
    // A frame is 8 bytes, two floats; an incomplete frame at the end is dropped by the division.
    const std::size_t total = static_cast<std::size_t>(recording.size()) / (2 * sizeof(float));
    // The test keeps the unsigned subtraction from wrapping on a short recording. With 62,400
    // frames recorded and 48,000 wanted, reading starts at frame 14,400.
    const std::size_t first = total > frames ? total - frames : 0;
    std::vector<float> mono;
    mono.reserve(total - first);
    for (std::size_t i = first; i < total; ++i) {
        float left = 0;
        float right = 0;
        // Copied bytewise because a QByteArray does not promise storage aligned for float.
        std::memcpy(&left, recording.constData() + i * 2 * sizeof(float), sizeof(float));
        std::memcpy(&right, recording.constData() + (i * 2 + 1) * sizeof(float), sizeof(float));
        mono.push_back((left + right) / 2);
    }
    return mono;
}

double levelDb(const std::vector<float>& mono, double frequency, int sampleRate)
{
    // Needs at least two samples, since the window divides by n - 1 and the scale by n.
    const std::size_t n = mono.size();
    const double w = 2 * std::numbers::pi * frequency / sampleRate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double hann =
            0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
        const double s0 = mono[i] * hann + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared magnitude of the bin comes from the last two states alone; rounding can take it
    // just below zero, hence the clamp before the root.
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // A sine of amplitude A sums to about A * n / 4 under a Hann window, so this gives back A: 0.5
    // reads about -6 dB here, but about -9 dB in rmsDb().
    const double amplitude = std::sqrt(std::max(power, 0.0)) / (static_cast<double>(n) / 4);
    return 20 * std::log10(std::max(amplitude, 1e-12));
}

double rmsDb(const std::vector<float>& mono)
{
    double sum = 0;
    for (float v : mono) {
        sum += static_cast<double>(v) * v;
    }
    const double rms = mono.empty() ? 0 : std::sqrt(sum / static_cast<double>(mono.size()));
    return 20 * std::log10(std::max(rms, 1e-12));
}

}  // namespace quelto::testing_support
