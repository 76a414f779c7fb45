#pragma once

// The --analyse part of quelto-bench-import: the app's analysis queue (AnalysisWorker over the
// real LibraryViewModel and the real analysis services) run over every pending track of a
// library, timed from outside.

#include <QCoreApplication>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace quelto {
class Preferences;
}
namespace quelto::storage {
class DatabasePool;
}
namespace quelto::library {
class LibraryViewModel;
}

namespace quelto::bench {

// The application object of the harness: counts the timer events delivered on the main thread
// to each kind of QTimer (interval, single shot or repeating), so a run can show which timers
// fire while the queue works and while it is idle.
class TimerCountingApplication : public QCoreApplication {
public:
    TimerCountingApplication(int& argc, char** argv) : QCoreApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override;

    // The counts since the last call, by timer kind; the counting goes on.
    std::map<QString, int> takeTimerEvents() { return std::exchange(m_timerEvents, {}); }

private:
    std::map<QString, int> m_timerEvents;
};

struct AnalysisQueueOptions {
    QString ffmpegPath;  // empty: every loudness run fails, as in the app without ffmpeg
    QString stagingFolder;
    // How long the idle queue is watched once it has run dry.
    std::chrono::milliseconds idleWatch{std::chrono::seconds(6)};
    // Called on the main thread once the model has loaded the library, before the queue
    // starts: what shows the model's tracks (a table of its rows, say), as in the app. What it
    // returns lives until the queue has stopped and goes before the model.
    std::function<std::shared_ptr<void>(library::LibraryViewModel&)> showLibrary;
    // Asked on the main thread every 50 ms: true ends the run at once (the track under way is
    // cancelled), whatever is still pending.
    std::function<bool()> stopWhen;
};

// Analyses every pending track of the library through the queue, as the app does after an
// import, and returns the figures: runs per minute, the wall time of each run (mean, p95), the
// time inside the analysis services and the share of the wall time spent outside them, then
// what the idle queue costs. Blocks, running the event loop, until the queue is idle and the
// idle watch has ended.
QJsonObject runAnalysisQueue(std::shared_ptr<storage::DatabasePool> pool, Preferences& preferences,
                             TimerCountingApplication& app, const AnalysisQueueOptions& options);

}  // namespace quelto::bench
