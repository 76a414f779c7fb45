/*
 * Measures the sound analysis at several depths with Google Benchmark. The first group feeds fixed
 * in-memory noise to the FFT, the spectrum analyzer and the waveform analyzer, with no file or
 * decoder involved. The second group works on five-minute files that ffmpeg generates on first
 * use, and times decoding alone, both analyses in one pass, and both in separate reads. Read
 * together, these figures show how much of a pass is decoding and what sharing it saves. Without
 * ffmpeg the file benchmarks report an error and the in-memory ones still run.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "analysis/decode_pass.h"
#include "analysis/frequency_service.h"
#include "analysis/real_fft.h"
#include "analysis/sound_analysis_service.h"
#include "analysis/spectrum_analyzer.h"
#include "analysis/waveform_analyzer.h"
#include "analysis/waveform_service.h"

namespace {

using namespace quelto::analysis;

// The generated files use the same rate and channel count, written out again in the ffmpeg
// arguments; change them together to keep the two groups comparable.
constexpr int kRate = 44100;
constexpr int kChannels = 2;

// One second of stereo noise as the decode pass hands it out.
const std::vector<float>& noiseSecond()
{
    // Built once, on the first call, from a fixed seed, so all benchmarks of a run work on the
    // same 88,200 interleaved floats (44,100 frames of 2 channels).
    static const std::vector<float> samples = [] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
        std::vector<float> out(std::size_t(kRate) * kChannels);
        for (float& s : out) {
            s = dist(rng);
        }
        return out;
    }();
    return samples;
}

// A five-minute stereo file of pink noise made by the ffmpeg executable, once per run.
QString fiveMinuteFile(const QString& extension)
{
    // Static, so the files are shared by the benchmarks that ask for the same extension and the
    // folder is removed when the program exits.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("five-minutes.") + extension);
    if (QFile::exists(path)) {
        return path;
    }
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        return {};
    }
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    // The source yields 300 s of noise, and ffmpeg chooses container and codec from the extension
    // of `path`.
    process.start(ffmpeg, {QStringLiteral("-nostdin"), QStringLiteral("-v"),
                           QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                           QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("anoisesrc=color=pink:sample_rate=44100:duration=300"),
                           QStringLiteral("-ac"), QStringLiteral("2"), path});
    // Allows two minutes. A timeout or a non-zero exit code gives the null string, which callers
    // treat like a missing ffmpeg.
    return process.waitForFinished(120000) && process.exitCode() == 0 ? path : QString();
}

// Reads every block and keeps nothing: the cost of decoding alone.
class Drain final : public Analyzer {
public:
    bool begin(const StreamFormat&) override { return true; }
    bool process(const float* interleaved, std::size_t frames) override
    {
        // Uses one sample so that the compiler cannot drop the access. The index needs a block of
        // at least one frame.
        benchmark::DoNotOptimize(interleaved[frames - 1]);
        return true;
    }
    void finish() override {}
};

void BM_RealFft4096(benchmark::State& state)
{
    RealFft fft(4096);
    const std::vector<float> window = hannWindow(4096);
    for (auto _ : state) {
        // Filling and windowing the input is inside the timed loop, so the figure covers them as
        // well as the transform; building the window is not.
        for (std::size_t i = 0; i < 4096; ++i) {
            fft.input()[i] = noiseSecond()[i] * window[i];
        }
        fft.forward();
        benchmark::DoNotOptimize(fft.bins()[100]);
    }
}
BENCHMARK(BM_RealFft4096);

// Spectrum of one second of stereo: downmix, about 21 Hann frames, tilted band sums.
void BM_SpectrumOneSecond(benchmark::State& state)
{
    SpectrumAnalyzer analyzer;
    // Begun once and fed the same second again and again, so the time is that of process() alone,
    // without setup or finish().
    analyzer.begin({kRate, kChannels, std::nullopt});
    for (auto _ : state) {
        analyzer.process(noiseSecond().data(), kRate);
    }
    // Counts frames, not samples, so the reported items per second divided by 44,100 tell how many
    // seconds of audio are handled in one second.
    state.SetItemsProcessed(state.iterations() * kRate);
    state.SetLabel("items = frames");
}
BENCHMARK(BM_SpectrumOneSecond)->Unit(benchmark::kMicrosecond);

// Peak reduction of one second of stereo into 441-frame slices.
void BM_PeakReductionOneSecond(benchmark::State& state)
{
    WaveformAnalyzer analyzer(1000);
    analyzer.begin({kRate, kChannels, 1e6});  // long enough never to fill
    for (auto _ : state) {
        analyzer.process(noiseSecond().data(), kRate);
    }
    state.SetItemsProcessed(state.iterations() * kRate);
    state.SetLabel("items = frames");
}
BENCHMARK(BM_PeakReductionOneSecond)->Unit(benchmark::kMicrosecond);

void BM_DecodeOnly(benchmark::State& state, const char* extension)
{
    // Fetched before the loop, so making the file is never part of the measured time.
    const QString path = fiveMinuteFile(QString::fromLatin1(extension));
    if (path.isEmpty()) {
        state.SkipWithError("ffmpeg not available");
        return;
    }
    for (auto _ : state) {
        const PassReport report =
            DecodePass().run(path, {{std::make_shared<Drain>(), std::nullopt}});
        benchmark::DoNotOptimize(report.framesDecoded);
    }
}
// The iteration count is fixed because each one decodes 300 s of audio. Real time is needed since
// CPU time is by default taken for the calling thread only and would miss the decoding thread.
BENCHMARK_CAPTURE(BM_DecodeOnly, wav, "wav")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DecodeOnly, mp3, "mp3")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Spectrum and waveform of a five-minute file from one decode pass (wall time: the pass runs
// on a thread of its own).
void BM_OnePass(benchmark::State& state, const char* extension)
{
    const QString path = fiveMinuteFile(QString::fromLatin1(extension));
    if (path.isEmpty()) {
        state.SkipWithError("ffmpeg not available");
        return;
    }
    const SoundAnalysisService service;
    for (auto _ : state) {
        const SoundAnalysis analysis = service.analyze(path);
        // A missing half would make the pass look faster than it is, so the benchmark stops with
        // an error instead of reporting a time.
        if (!analysis.spectrum || !analysis.waveform) {
            state.SkipWithError("analysis failed");
            return;
        }
    }
}
BENCHMARK_CAPTURE(BM_OnePass, wav, "wav")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_OnePass, mp3, "mp3")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The same two results from two separate reads, for comparison.
void BM_SeparateReads(benchmark::State& state, const char* extension)
{
    const QString path = fiveMinuteFile(QString::fromLatin1(extension));
    if (path.isEmpty()) {
        state.SkipWithError("ffmpeg not available");
        return;
    }
    const FrequencyService frequency;
    const WaveformService waveform;
    for (auto _ : state) {
        // Each service gets the path and reads the file for itself, so the file is decoded twice
        // per iteration. Compare the result with the mp3 case of BM_OnePass.
        benchmark::DoNotOptimize(frequency.analyze(path));
        benchmark::DoNotOptimize(waveform.peaks(path));
    }
}
BENCHMARK_CAPTURE(BM_SeparateReads, mp3, "mp3")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

// Supplies main() without creating a QCoreApplication, so code measured here has to work without
// one.
BENCHMARK_MAIN();
