#pragma once

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analysis/analysis_worker.h"
#include "library/analysis_pipeline.h"
#include "library/library_view_model.h"
#include "platform/preferences.h"
#include "support/storage_fixture.h"

namespace quelto::testing_support {
class LogCapture;
}

namespace quelto::library::test {

// What the decode pass of a fake analysis measured.
struct SoundReadings {
    analysis::WaveformOutcome waveform = fail(analysis::SoundReadError{});
    analysis::SpectrumOutcome spectrum = fail(analysis::SoundReadError{});
    std::optional<analysis::TempoKeyOutcome> tempo;  // present when the tempo was asked for
};

// Analysis services whose answers a test sets: every call succeeds with fixed figures unless a
// test replaces one of the behaviours. Counts the calls it gets.
struct FakeAnalysis {
    std::function<Result<import::ResolveResult, import::BookmarkError>(
        const std::optional<QByteArray>&, const QString&)>
        resolve;
    std::function<std::optional<Error>(const QString& source)>
        copyError;  // an error fails the copy
    std::function<Result<analysis::AnalysisOutcome, analysis::LoudnessError>(const QString&,
                                                                             const CancelToken&)>
        loudness;
    std::function<SoundReadings(const QString&, bool detectTempo, const CancelToken&)> sound;

    std::atomic<int> loudnessCalls{0};
    std::atomic<int> soundCalls{0};
    std::atomic<bool> lastTempoAsked{false};

    static analysis::AnalysisOutcome fullOutcome();
    static analysis::BandResult bands();
    static QByteArray peaks();

    AnalysisServices services(std::shared_ptr<FakeAnalysis> self);
};

// Reports that the model would send to crash reporting.
struct CapturedReports {
    struct Report {
        QString message;  // the error's message, or the message of a captured text
        Extras extras;
    };
    std::vector<Report> captures;
    std::vector<Report> messages;
    std::vector<Report> breadcrumbs;

    ReportingHooks hooks();
};

// A library model on a fresh temporary library with fake analysis services, and helpers to put
// rows in and read them back.
class LibraryModelTest : public ::testing::Test {
public:
    // Runs the event loop until `done` holds or `timeout` passes; false on time-out.
    static bool waitUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Runs the event loop for `time`.
    static void settle(std::chrono::milliseconds time);

protected:
    LibraryModelTest();
    ~LibraryModelTest() override;

    // Replaces the model (the old one is drained first) with one on these services.
    void makeModel(AnalysisServices services);
    // Makes a worker for the model (once) and returns it.
    analysis::AnalysisWorker& worker();

    // Inserts a track row: created in insertion order, file "/music/<id>.wav" unless the
    // adjustment sets another.
    storage::Track insertTrack(const QString& id, analysis::AnalysisStatus status,
                               const std::function<void(storage::Track&)>& adjust = {});
    std::optional<storage::Track> readTrack(const QString& id);
    std::string statusOf(const QString& id)
    {
        return queryText("SELECT analysis_status FROM tracks WHERE id = '" + id.toStdString() +
                         "'");
    }

    void exec(const std::string& sql) { library.exec(sql); }
    std::string queryText(const std::string& sql) { return library.queryText(sql); }
    qint64 queryInt(const std::string& sql) { return library.queryInt(sql); }

    // Runs the event loop until `task` ends and returns its value.
    template <class T>
    T await(QCoro::Task<T> task)
    {
        return QCoro::waitFor(std::move(task));
    }
    void await(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
    // Lets every started operation of the model end.
    void drain();
    // Stops the worker, if any, and waits for its loop to end.
    void stopWorker();
    // Runs the event loop until no track is pending or running, the queue is idle and no
    // operation of the model is under way; false on time-out.
    bool waitForQueueToEnd(std::chrono::milliseconds timeout = std::chrono::seconds(120));

    // In `log` and the reports: one analysis run dropped with its one line, the run after it
    // completed, and nothing failed or reported.
    void expectOneDroppedRunThenOneResult(const testing_support::LogCapture& log);

    // The titles of a published list, in order.
    static QStringList ids(const TrackList& list);

    storage::TempLibrary library;
    QTemporaryDir scratch;
    std::unique_ptr<Preferences> preferences;
    std::shared_ptr<FakeAnalysis> fake = std::make_shared<FakeAnalysis>();
    CapturedReports reports;
    QStringList forgottenSound;  // ids whose cached peaks and spectrum the model dropped
    std::unique_ptr<LibraryViewModel> model;
    std::unique_ptr<analysis::AnalysisWorker> analysisWorker;

private:
    int m_inserted = 0;
};

}  // namespace quelto::library::test
