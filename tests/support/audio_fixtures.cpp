/*
 * Generates mono sine and noise samples, spreads them over channels, and writes WAV files as well
 * as files that cannot be analysed. Sample values are computed as doubles and go through clip() on
 * their way to 16 bits. The writers that need a codec go through runFfmpeg() and turn its failure
 * into a null QString, so callers test the returned path before using it.
 */
#include "support/audio_fixtures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace quelto::test {

namespace {

// RIFF stores numbers low byte first; shifting gives that order on any host, so 0x1234 becomes 34
// 12.
void put16(QByteArray& out, std::uint16_t v)
{
    out.append(static_cast<char>(v & 0xff));
    out.append(static_cast<char>(v >> 8));
}

void put32(QByteArray& out, std::uint32_t v)
{
    put16(out, static_cast<std::uint16_t>(v & 0xffff));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

// Rounds to the nearest integer and saturates, so 40000 becomes 32767 where a bare cast could not
// hold it.
std::int16_t clip(double v)
{
    return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

}  // namespace

bool writeWav(const QString& path, int sampleRate, int channels, const Samples& interleaved,
              std::uint32_t dataBytesOverride)
{
    const auto dataBytes = static_cast<std::uint32_t>(interleaved.size() * 2);
    // Only the header follows the override; the samples written below stay the same.
    const std::uint32_t declared = dataBytesOverride != 0 ? dataBytesOverride : dataBytes;
    QByteArray out;
    out.append("RIFF");
    // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of format chunk, 8 of data header,
    // then the data. 100 stereo frames give 400 data bytes and 436 here.
    put32(out, 36 + declared);
    out.append("WAVEfmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, static_cast<std::uint16_t>(channels));
    put32(out, static_cast<std::uint32_t>(sampleRate));
    put32(out, static_cast<std::uint32_t>(sampleRate * channels * 2));
    put16(out, static_cast<std::uint16_t>(channels * 2));
    put16(out, 16);
    out.append("data");
    put32(out, declared);
    for (std::int16_t s : interleaved) {
        put16(out, static_cast<std::uint16_t>(s));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

Samples sine(double hz, int sampleRate, std::size_t frames, double amplitude)
{
    Samples out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // The phase comes from the frame index, so rounding errors do not add up; 1000 Hz at 48000
        // peaks at frame 12.
        out[i] = clip(amplitude *
                      std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / sampleRate));
    }
    return out;
}

Samples whiteNoise(std::size_t frames, double amplitude, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    Samples out(frames);
    for (auto& s : out) {
        s = clip(amplitude * dist(rng));
    }
    return out;
}

Samples pinkNoise(std::size_t frames, double amplitude, std::uint32_t seed)
{
    // Paul Kellet's filter on white noise: about -3 dB per octave from 10 Hz up.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    Samples out(frames);
    for (auto& s : out) {
        const double white = dist(rng);
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        // b6 still holds the previous sample's term here; updating it before this sum would remove
        // the one-sample delay.
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
        b6 = white * 0.115926;
        s = clip(amplitude * pink / 5.0);
    }
    return out;
}

Samples toChannels(const Samples& mono, int channels, bool invertSecond)
{
    Samples out;
    out.reserve(mono.size() * static_cast<std::size_t>(channels));
    for (std::int16_t s : mono) {
        for (int c = 0; c < channels; ++c) {
            // {5, -3} on two channels gives 5, 5, -3, -3, or 5, -5, -3, 3 when inverted.
            out.push_back(c == 1 && invertSecond ? static_cast<std::int16_t>(-s) : s);
        }
    }
    return out;
}

QString writeCorruptFile(const QString& dir)
{
    const QString path = dir + QStringLiteral("/corrupt.wav");
    QByteArray junk;
    for (int i = 0; i < 4096; ++i) {
        junk.append(static_cast<char>((i * 7919) % 251));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(junk) == junk.size() ? path : QString();
}

QString writeVideoOnlyFile(const QString& dir)
{
    const QString path = dir + QStringLiteral("/video.mkv");
    return runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("color=c=black:s=16x16:d=1"), QStringLiteral("-c:v"),
                      QStringLiteral("ffv1"), path})
               ? path
               : QString();
}

QString writeUndecodableAacFile(const QString& dir)
{
    const QString path = dir + QStringLiteral("/garbage.m4a");
    if (!runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:sample_rate=44100:duration=2"),
                    QStringLiteral("-c:a"), QStringLiteral("aac"), path})) {
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        return {};
    }
    QByteArray data = file.readAll();
    // Overwrite the payload of the "mdat" box (its size is the big-endian word before it).
    const qsizetype box = data.indexOf("mdat");
    // Covers a missing box (-1) as well as one with no room for the size word before it.
    if (box < 4) {
        return {};
    }
    quint32 size = 0;
    for (qsizetype i = box - 4; i < box; ++i) {
        size = (size << 8) | static_cast<quint8>(data[i]);
    }
    // The size counts from its own field, four bytes before the name: with the name at 48 and a
    // size of 300, filling runs from 52 up to 344. The cap keeps a size larger than the file from
    // running past the buffer.
    const qsizetype end = std::min(box - 4 + static_cast<qsizetype>(size), data.size());
    for (qsizetype i = box + 4; i < end; ++i) {
        data[i] = static_cast<char>(0xff);
    }
    // readAll() left the position at the end, where writing would append a second copy.
    file.seek(0);
    return file.write(data) == data.size() ? path : QString();
}

QString ffmpegPath() { return QStandardPaths::findExecutable(QStringLiteral("ffmpeg")); }

bool runFfmpeg(const QStringList& arguments)
{
    const QString program = ffmpegPath();
    if (program.isEmpty()) {
        return false;
    }
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // -y lets ffmpeg replace an existing output, since with no input it cannot ask.
    process.start(program, QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"),
                                       QStringLiteral("error"), QStringLiteral("-y")} +
                               arguments);
    // Running past 60 s counts as failure, and the exit code means something only after a normal
    // exit.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

}  // namespace quelto::test
