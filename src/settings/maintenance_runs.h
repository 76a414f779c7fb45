#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include "analysis/spectrum_analyzer.h"
#include "platform/cancel_token.h"
#include "platform/result.h"

namespace quelto::storage {
class DatabasePool;
}

// The library-wide repair runs of the Data pane. Each is a blocking call: run it off the GUI
// thread. The per-track runs (waveforms, frequency curves, durations) write one short
// transaction per track, so a failure loses only the track in work; the mix-type and label runs
// read what they need inside one write and change nothing when any statement fails.
namespace quelto::settings {

// In the order the pane shows them.
enum class MaintenanceRun { Waveforms, FrequencyCurves, Durations, MixTypes, LabelGenres, LabelTempos };
inline constexpr int kMaintenanceRunCount = 6;

struct MaintenanceOutcome {
    QString status;           // the block's status text
    bool postsReset = false;  // the library changed: views reload
};

// What the per-track runs need besides the database. Each call blocks and should return soon
// after `cancel` fires. Tests hand in fakes; system() wires the real readers.
struct MaintenanceServices {
    // The waveform peak bytes of the file a stored bookmark leads to.
    std::function<Result<QByteArray>(const QByteArray& bookmark, const CancelToken& cancel)> waveformPeaks;
    // The band shares and spectrum of the file a stored bookmark leads to.
    std::function<Result<analysis::BandResult>(const QByteArray& bookmark, const CancelToken& cancel)>
        bandAnalysis;
    // The file's length in seconds (above 0), or nothing when the bookmark does not resolve or
    // the file tells no length.
    std::function<std::optional<double>(const QByteArray& bookmark, const CancelToken& cancel)> duration;
    // Drop what the views hold of the values the runs rewrote. May be empty.
    std::function<void()> clearWaveformCache;
    std::function<void()> clearSpectrumCache;

    // The readers on staging copies in `stagingFolder`; the duration read gives up after
    // `durationLimit` (a volume that does not answer).
    static MaintenanceServices system(const QString& stagingFolder,
                                      std::chrono::milliseconds durationLimit = std::chrono::seconds(30));
};

// Called with each progress text ("Computing 3 of 10…"), on the run's thread.
using MaintenanceProgress = std::function<void(const QString& status)>;

// The per-track runs; `now` stamps every row they write. A fired `cancel` ends the loop after
// the track in work.
MaintenanceOutcome computeMissingWaveforms(storage::DatabasePool& pool, const MaintenanceServices& services,
                                           const QString& now, const MaintenanceProgress& progress,
                                           const CancelToken& cancel = {});
MaintenanceOutcome computeMissingFrequencyCurves(storage::DatabasePool& pool,
                                                 const MaintenanceServices& services, const QString& now,
                                                 const MaintenanceProgress& progress,
                                                 const CancelToken& cancel = {});
// Writes only `duration_seconds` and `updated_at`, and only where the duration is still missing,
// so what others wrote to the row meanwhile stays.
MaintenanceOutcome recomputeMissingDurations(storage::DatabasePool& pool, const MaintenanceServices& services,
                                             const QString& now, const MaintenanceProgress& progress,
                                             const CancelToken& cancel = {});

// Sets every live track's mix type from its title (the first matching pattern, or none), all
// rows stamped `now`.
MaintenanceOutcome applyMixTypesFromTitles(storage::DatabasePool& pool, const QString& now);
// Adds each live track's genre to the label it names.
MaintenanceOutcome syncLabelGenresFromTracks(storage::DatabasePool& pool);
// Widens each named label's tempo range to take in its tracks' BPM.
MaintenanceOutcome syncLabelTempoRangesFromTracks(storage::DatabasePool& pool);

// The status a run shows from the moment it is started.
QString maintenanceFirstStatus(MaintenanceRun run);

// Runs the repair runs on worker threads of its own, each kind at most once at a time and
// different kinds side by side, and keeps each run's state, so a pane made while a run is under
// way shows it. Lives on the GUI thread as long as the process; destroying it cancels the runs
// and waits for the workers.
class MaintenanceRunner : public QObject {
    Q_OBJECT
public:
    struct State {
        bool running = false;
        QString status;
    };
    struct Links {
        // The open library; null while none is open (a run then ends with its error text).
        std::function<std::shared_ptr<storage::DatabasePool>()> pool;
        MaintenanceServices services;
        // After a run that changed the library.
        std::function<void()> postResetLibrary;
        // The run stamp; the current UTC time in whole seconds when empty.
        std::function<QString()> now;
    };

    explicit MaintenanceRunner(Links links, QObject* parent = nullptr);
    ~MaintenanceRunner() override;

    const State& state(MaintenanceRun run) const { return m_states[static_cast<int>(run)]; }
    // Starts `run` unless it is under way already (false then).
    bool start(MaintenanceRun run);
    // Ends every run after the track in work and waits for the worker; later starts end at once.
    void shutDown();
    // Clears the status of every run that is not under way: a library opened anew (after the
    // recovery screen, say) is not the one those results speak of.
    void forgetResults();

Q_SIGNALS:
    void stateChanged(quelto::settings::MaintenanceRun run);

private:
    void setState(MaintenanceRun run, bool running, const QString& status);
    MaintenanceOutcome perform(MaintenanceRun run, const MaintenanceProgress& progress);

    Links m_links;
    std::array<State, kMaintenanceRunCount> m_states;
    CancelToken m_cancel;
    QThreadPool m_worker;
};

}  // namespace quelto::settings
