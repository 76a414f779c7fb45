// quelto-bench-analysis: the complete per-track analysis of each file named on the command line,
// through the services the app uses, with one JSON line per file on standard output.
//
//   quelto-bench-analysis [--loudness-only] FILE...
//
// Each line holds every result value, the wall time of each stage and of the whole file in
// seconds, the time budgets, and the peak resident memory of this process while the file ran
// (VmHWM, reset before each file). ffmpeg runs as a child process: its own peak is given apart,
// as the largest of all ffmpeg runs so far. CPU seconds (user and system) of this process and of
// the ffmpeg run show what the stages cost apart from waiting for a busy machine. Numbers use the C
// locale; values that are not finite are written as null. With --loudness-only only the ffmpeg
// loudness command runs: the floor the full analysis is measured against. Log lines go to standard
// error.

#include <sys/resource.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "analysis/frequency_service.h"
#include "analysis/loudness_service.h"
#include "analysis/sound_analysis_service.h"
#include "analysis/track_analysis.h"
#include "analysis/waveform_service.h"
#include "import/media_file_info.h"
#include "platform/ffmpeg_locator.h"
#include "platform/values.h"
#include "support/bench_process.h"

namespace {

using namespace quelto;
using namespace quelto::analysis;
using Clock = std::chrono::steady_clock;
using bench::peakResidentKiB;
using bench::resetPeakResident;

QJsonValue number(double value) { return std::isfinite(value) ? QJsonValue(value) : QJsonValue(); }

QJsonValue number(const std::optional<double>& value)
{
    return value ? number(*value) : QJsonValue();
}

QJsonValue seconds(std::chrono::microseconds time) { return number(double(time.count()) / 1e6); }

// The largest resident set of any ffmpeg run so far, in KiB.
qint64 childrenPeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// CPU time (user and system) used so far by this process, or by its ended ffmpeg runs.
struct CpuTimes {
    double process = 0;
    double ffmpeg = 0;

    static CpuTimes now()
    {
        const auto seconds = [](int who) {
            rusage usage{};
            getrusage(who, &usage);
            const auto add = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
            return add(usage.ru_utime) + add(usage.ru_stime);
        };
        return {seconds(RUSAGE_SELF), seconds(RUSAGE_CHILDREN)};
    }
};

void putLoudness(QJsonObject& line, QJsonObject& errors,
                 const Result<AnalysisOutcome, LoudnessError>& loudness)
{
    if (!loudness) {
        errors[QStringLiteral("loudness")] = toError(loudness.error()).message;
        return;
    }
    const AnalysisResult& r = loudness->result;
    line[QStringLiteral("integratedLufs")] = number(r.lufsIntegrated);
    line[QStringLiteral("loudnessRangeLu")] = number(r.lufsRange);
    line[QStringLiteral("truePeakDbfs")] = number(r.truePeak);
    line[QStringLiteral("rmsDb")] = number(r.rmsLevel);
    line[QStringLiteral("crestFactor")] = number(r.crestFactor);
    if (!loudness->missingFields.isEmpty()) {
        line[QStringLiteral("missingLoudnessFields")] =
            QJsonArray::fromStringList(loudness->missingFields);
    }
}

void putSpectrum(QJsonObject& line, QJsonObject& errors, const SpectrumOutcome& spectrum)
{
    if (!spectrum) {
        errors[QStringLiteral("spectrum")] = spectrum.error().describe();
        return;
    }
    line[QStringLiteral("bandLow")] = number(spectrum->low);
    line[QStringLiteral("bandMid")] = number(spectrum->mid);
    line[QStringLiteral("bandHigh")] = number(spectrum->high);
    QJsonArray bands;
    for (const double share : spectrum->spectrum) {
        bands.append(number(share));
    }
    line[QStringLiteral("spectrum")] = bands;
}

void putTempoKey(QJsonObject& line, QJsonObject& errors,
                 const std::optional<TempoKeyOutcome>& tempoKey)
{
    if (!tempoKey) {
        return;
    }
    if (!*tempoKey) {
        errors[QStringLiteral("tempoKey")] = describe(tempoKey->error());
        return;
    }
    const TempoKeyResult& r = **tempoKey;
    line[QStringLiteral("bpm")] = number(r.bpm);
    line[QStringLiteral("rawBpm")] = number(r.rawBpm);
    line[QStringLiteral("bpmConfidence")] = number(r.bpmConfidence);
    line[QStringLiteral("key")] =
        r.musicalKey ? QJsonValue(QString::fromStdString(*r.musicalKey)) : QJsonValue();
    line[QStringLiteral("keyConfidence")] = number(r.keyConfidence);
}

template <class T>
bool timedOut(const Result<T, SoundReadError>& outcome)
{
    return !outcome && outcome.error().code == SoundReadError::Code::Timeout;
}

bool timedOut(const Result<AnalysisOutcome, LoudnessError>& outcome)
{
    const auto* error = outcome ? nullptr : std::get_if<AnalysisError>(&outcome.error());
    return error != nullptr && error->kind == AnalysisError::Kind::Timeout;
}

QJsonObject analyseFile(const TrackAnalysis& analysis, const LoudnessService& loudness,
                        const QString& path, bool loudnessOnly, bool* failed)
{
    const std::optional<double> duration = import::assetDuration(path);
    const int loudnessBudget = loudnessBudgetSeconds(duration);
    resetPeakResident();
    const CpuTimes cpuBefore = CpuTimes::now();

    QJsonObject line;
    QJsonObject errors;
    QJsonObject times;
    QJsonObject budgets;
    line[QStringLiteral("file")] = path;
    line[QStringLiteral("durationSeconds")] = number(duration);
    budgets[QStringLiteral("loudness")] = loudnessBudget;
    bool withinBudgets = true;

    if (loudnessOnly) {
        const auto start = Clock::now();
        const auto outcome = loudness.analyze(path, duration);
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        putLoudness(line, errors, outcome);
        times[QStringLiteral("loudness")] = seconds(elapsed);
        times[QStringLiteral("total")] = seconds(elapsed);
        withinBudgets = !timedOut(outcome);
        *failed = *failed || !outcome;
    } else {
        const TrackAnalysisResult result = analysis.run({path, duration, true});
        putLoudness(line, errors, result.loudness);
        putSpectrum(line, errors, result.spectrum);
        putTempoKey(line, errors, result.tempoKey);
        if (result.waveform) {
            line[QStringLiteral("waveformPeakCount")] = int(result.waveform->size());
        } else {
            errors[QStringLiteral("waveform")] = result.waveform.error().describe();
        }
        if (result.format) {
            line[QStringLiteral("sampleRate")] = result.format->sampleRate;
            line[QStringLiteral("channels")] = result.format->channels;
        }
        const TrackAnalysisTimes& t = result.times;
        times[QStringLiteral("loudness")] = seconds(t.loudness);
        times[QStringLiteral("waveform")] = seconds(t.waveform);
        times[QStringLiteral("spectrum")] = seconds(t.spectrum);
        if (t.tempoKey) {
            times[QStringLiteral("tempoKey")] = seconds(*t.tempoKey);
        }
        times[QStringLiteral("decodePass")] = seconds(t.decodePass);
        times[QStringLiteral("total")] = seconds(t.total);
        budgets[QStringLiteral("waveform")] = WaveformService::kTimeLimit.budgetSeconds();
        budgets[QStringLiteral("spectrum")] = FrequencyService::kTimeLimit.budgetSeconds();

        withinBudgets =
            !timedOut(result.loudness) && !timedOut(result.waveform) && !timedOut(result.spectrum);
        *failed = *failed || !result.loudness || !result.waveform || !result.spectrum ||
                  !*result.tempoKey;
    }

    const CpuTimes cpuAfter = CpuTimes::now();
    line[QStringLiteral("seconds")] = times;
    line[QStringLiteral("cpuSeconds")] =
        QJsonObject{{QStringLiteral("process"), number(cpuAfter.process - cpuBefore.process)},
                    {QStringLiteral("ffmpeg"), number(cpuAfter.ffmpeg - cpuBefore.ffmpeg)}};
    line[QStringLiteral("budgetSeconds")] = budgets;
    line[QStringLiteral("withinBudgets")] = withinBudgets;
    if (const auto peak = peakResidentKiB()) {
        line[QStringLiteral("peakMemoryKiB")] = *peak;
    }
    line[QStringLiteral("ffmpegPeakMemoryKiB")] = childrenPeakKiB();
    if (!errors.isEmpty()) {
        line[QStringLiteral("errors")] = errors;
    }
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList files = QCoreApplication::arguments().mid(1);
    const bool loudnessOnly = files.removeAll(QStringLiteral("--loudness-only")) > 0;
    if (files.isEmpty() || files.contains(QStringLiteral("--help")) ||
        files.contains(QStringLiteral("-h"))) {
        std::fprintf(stderr, "usage: quelto-bench-analysis [--loudness-only] FILE...\n");
        return 2;
    }
    const auto ffmpeg = FfmpegLocator::locate();
    if (!ffmpeg) {
        std::fprintf(stderr, "quelto-bench-analysis: %s\n", qPrintable(ffmpeg.error().message));
        return 2;
    }

    const LoudnessService loudness(*ffmpeg);
    const SoundAnalysisService sound;
    const TrackAnalysis analysis(loudness, sound);
    bool failed = false;
    for (const QString& file : files) {
        const QJsonObject line = analyseFile(analysis, loudness, file, loudnessOnly, &failed);
        const QByteArray json = QJsonDocument(line).toJson(QJsonDocument::Compact);
        std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
