/*
 * Runs ffmpeg, reads this process's memory figures and times event loop stalls. The memory readers
 * share one lookup by field name, and resetPeakResident goes before the work whose peak is wanted.
 */
#include "support/bench_process.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>

#include "platform/process_status.h"

namespace quelto::bench {

QString runFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    // Merged, so the text read after a failure includes what ffmpeg wrote to standard error.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"),
                             QStringLiteral("-loglevel"), QStringLiteral("error"),
                             QStringLiteral("-y")} +
                     arguments);
    if (!ffmpeg.waitForStarted()) {
        return QStringLiteral("ffmpeg could not be started: %1").arg(ffmpeg.errorString());
    }
    if (!ffmpeg.waitForFinished(300'000)) {
        ffmpeg.kill();
        ffmpeg.waitForFinished();
        return QStringLiteral("ffmpeg did not finish within five minutes");
    }
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        return QStringLiteral("ffmpeg failed: %1")
            .arg(QString::fromUtf8(ffmpeg.readAll().right(2000)).trimmed());
    }
    return {};
}

std::optional<qint64> peakResidentKiB() { return processStatusKiB("VmHWM"); }

std::optional<qint64> residentKiB() { return processStatusKiB("VmRSS"); }

std::optional<qint64> residentFileKiB() { return processStatusKiB("RssFile"); }

void resetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly)) {
        // Linux resets the peak resident size when 5 is written here; if the file does not open,
        // the old peak stays.
        clearRefs.write("5");
    }
}

qint64 longestEventLoopStallNs(const std::function<void(const std::function<void()>& finished)>& start)
{
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    bool done = false;
    clock.start();
    ticker.start();
    start([&] {
        done = true;
        loop.quit();
    });
    // The work may call finished before start returns. Quitting a loop that is not yet running has
    // no effect, so exec would then not return.
    if (!done) {
        loop.exec();
    }
    ticker.stop();
    // Counts the gap after the last tick too: when the work blocks inside start, no tick has fired
    // and this is the entire figure.
    return std::max(longest, clock.nsecsElapsed() - last);
}

}  // namespace quelto::bench
