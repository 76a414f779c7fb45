/*
 * Times the submissions store, the table model on top of it and the per-track index on one shared
 * set of generated data. The first call of tracker() writes tracks, labels and submissions to a
 * temporary database, loads them back through the view models and keeps the result for the whole
 * process. The benchmarks then work on that same store and model, so those that change the filter,
 * the sort order or the rows put them back before they end. main() finally releases the model and
 * the view models under it.
 */
#include <benchmark/benchmark.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <ctime>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <memory>

#include <qcoro/qcorotask.h>

#include "labels/labels_view_model.h"
#include "library/track_list.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "submissions/submissions_table_model.h"
#include "submissions/submissions_view_model.h"
#include "support/bench_library.h"

// The A&R Tracker over 50,000 tracks, 2,000 labels and 5,000 submissions with mixed statuses
// and milestone dates. Goals: load (read and publish) at most 30 ms; a chip or sort rebuild
// at most 3 ms; data() of the 40 rows of a screen (every role the delegate reads) at most
// 0.5 ms; deleting 1,000 submissions (one write and one reload) at most 150 ms; the index by
// track behind My Tracks' "Sent" at most 2 ms.
//
// Load and delete wait for the pool's threads: their all_threads_cpu_ms counter is the CPU
// that every thread spent, which a busy machine does not inflate as it does wall time.
namespace {

using quelto::storage::Submission;
using quelto::storage::SubmissionStatus;
using quelto::submissions::TrackSubmissionIndex;
using quelto::submissions::SubmissionsTableModel;
using quelto::submissions::SubmissionsViewModel;

constexpr int kTracks = 50'000;
constexpr int kLabels = 2'000;
constexpr int kSubmissions = 5'000;

// Maps a number to a timestamp in 2025 whose month and day are valid for n of zero or more: a day
// of at most 28 exists in every month. day(35) is 2025-12-08, from 1 + 35 % 12 and 1 + 35 % 28.
// The dates repeat after 84 numbers and do not rise with n: day(11) is in December, day(12) in
// January.
QString day(int n)
{
    return QStringLiteral("2025-%1-%2T10:00:00Z")
        .arg(1 + n % 12, 2, 10, QLatin1Char('0'))
        .arg(1 + n % 28, 2, 10, QLatin1Char('0'));
}

// The generator's submissions, given the statuses and dates a real tracker holds.
std::vector<Submission> submissions()
{
    std::vector<Submission> list = quelto::bench::benchSubmissions(kSubmissions, kTracks);
    for (int i = 0; i < kSubmissions; ++i) {
        Submission& s = list[static_cast<size_t>(i)];
        // The remainder i % 6 picks the status here and decides below which milestones are set, so
        // the thresholds depend on the order of kAllSubmissionStatuses.
        s.status = quelto::storage::kAllSubmissionStatuses[static_cast<size_t>(i % 6)];
        // Multiples of 7 meet only 12 different dates before they repeat, so a sort by creation
        // date has many ties to handle.
        s.createdAt = s.updatedAt = day(i * 7);
        if (s.status != SubmissionStatus::Draft) {
            s.submittedAt = day(i);
        }
        // The thresholds add up: a remainder of 2 or 3 gets a response, 4 also an acceptance and 5
        // a release date too. For i = 5 these are day(8), day(10) and day(14), which is
        // 2025-03-15.
        if (i % 6 >= 2) {
            s.responseAt = day(i + 3);
        }
        if (i % 6 >= 4) {
            s.acceptedAt = day(i + 5);
        }
        if (i % 6 == 5) {
            s.releaseDate = day(i + 9);
        }
    }
    return list;
}

// The order of the members matters: they are destroyed from the last to the first, so the model
// goes before the store, labels and tracks it was built on, and the folder goes after the database
// inside it. The unique_ptrs keep each object at its address when the Tracker itself is moved.
struct Tracker {
    QTemporaryDir dir;
    std::unique_ptr<quelto::storage::DatabaseManager> database;
    std::unique_ptr<quelto::library::TrackList> tracks;
    std::unique_ptr<quelto::labels::LabelsViewModel> labels;
    std::unique_ptr<SubmissionsViewModel> store;
    std::unique_ptr<SubmissionsTableModel> model;
};

// CPU time of every thread of the process: with a busy machine, wall time also counts the
// waits for a core, this does not.
double processCpuMs()
{
    // Only the difference between two calls is of use. Seconds and nanoseconds are joined into
    // milliseconds: 2 s and 500,000,000 ns give 2500.
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Built once, on the first call. Benchmarks call it before their timed loop, which keeps the setup
// out of the figures. A failed setup aborts, since no benchmark could run without the data.
Tracker& tracker()
{
    static Tracker t = [] {
        Tracker made;
        made.database = std::make_unique<quelto::storage::DatabaseManager>(made.dir.path());
        if (!made.database->setup()) {
            std::abort();
        }
        quelto::bench::BenchTrackShape shape;
        shape.heavyColumns = false;
        shape.labelCount = kLabels;
        std::vector<quelto::storage::Track> tracks;
        for (int i = 0; i < kTracks; ++i) {
            tracks.push_back(quelto::bench::benchTrack(i, shape));
        }
        const std::vector<Submission> rows = submissions();
        const auto written = made.database->pool()->write([&](SQLite::Database& db) {
            for (const auto& track : tracks) {
                // A row that fails must end the write; skipping it would leave a smaller library
                // and figures that cannot be compared.
                if (!track.insert(db)) {
                    throw std::runtime_error("track insert");
                }
            }
            SQLite::Statement label(db,
                                    "INSERT INTO labels (id, name, rating, submission_status, "
                                    "created_at, updated_at) VALUES (?, ?, 0, 'pending', "
                                    "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
            for (int i = 0; i < kLabels; ++i) {
                label.bind(1, QStringLiteral("L%1").arg(i).toStdString());
                label.bind(2, quelto::bench::benchLabelName(i).toStdString());
                label.exec();
                // SQLite refuses new bindings on a statement that has run until it is reset.
                label.reset();
            }
            for (const Submission& s : rows) {
                if (!s.insert(db)) {
                    throw std::runtime_error("submission insert");
                }
            }
        });
        if (!written) {
            std::abort();
        }
        made.tracks = std::make_unique<quelto::library::TrackList>();
        // Moves the vector away, so this has to follow the database write, which reads the same
        // tracks.
        made.tracks->replaceAll(std::move(tracks));
        made.labels = std::make_unique<quelto::labels::LabelsViewModel>(*made.database);
        QFuture<void> labelsLoaded = made.labels->load();
        // Handles events while it waits, so that work the load may post to this thread can run; a
        // plain blocking wait would hold it up.
        while (!labelsLoaded.isFinished()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        made.store = std::make_unique<SubmissionsViewModel>(*made.database);
        QCoro::waitFor(made.store->load());
        // Comes last because the model is given the store, the tracks and the labels, the latter
        // two as plain pointers that it does not own through this call.
        made.model = std::make_unique<SubmissionsTableModel>(*made.store, made.tracks.get(),
                                                             made.labels.get());
        return made;
    }();
    return t;
}

void BM_Load(benchmark::State& state)
{
    Tracker& t = tracker();
    double cpu = 0;
    for (auto _ : state) {
        const double start = processCpuMs();
        QCoro::waitFor(t.store->load());
        cpu += processCpuMs() - start;
    }
    state.counters["rows"] = static_cast<double>(t.store->submissions().size());
    // The mean per pass: the loop adds up the CPU time of all passes.
    state.counters["all_threads_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ChipRebuild(benchmark::State& state)
{
    Tracker& t = tracker();
    // One status, two statuses and the empty set take turns, so no pass sets the filter that is
    // already in place.
    const QSet<SubmissionStatus> chips[] = {
        {SubmissionStatus::Submitted}, {SubmissionStatus::Rejected, SubmissionStatus::Accepted}, {}};
    int n = 0;
    for (auto _ : state) {
        t.model->setStatusFilter(chips[n++ % 3]);
    }
    // The model is shared, and the paging benchmark needs more than 40 visible rows, so the filter
    // is cleared whatever the last pass set.
    t.model->setStatusFilter({});
}
BENCHMARK(BM_ChipRebuild)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_SortRebuild(benchmark::State& state)
{
    Tracker& t = tracker();
    const int columns[] = {SubmissionsTableModel::Status, SubmissionsTableModel::Released,
                           SubmissionsTableModel::Submitted, SubmissionsTableModel::Created};
    int n = 0;
    for (auto _ : state) {
        const int column = columns[n % 4];
        // The direction changes after each round of four columns: passes 0 to 3 sort descending, 4
        // to 7 ascending. Pass 5 is Released, ascending. The same pair comes back only after eight
        // passes.
        t.model->sort(column, (n / 4) % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
        ++n;
    }
    t.model->sort(SubmissionsTableModel::Created, Qt::DescendingOrder);
}
BENCHMARK(BM_SortRebuild)->Unit(benchmark::kMicrosecond)->Iterations(300);

// One screen of 40 rows, every cell with the roles the delegate reads. Each pass shows the
// next page, so the first passes fill the date cache and later ones read it.
void BM_Data40Rows(benchmark::State& state)
{
    Tracker& t = tracker();
    SubmissionsTableModel& model = *t.model;
    const int roles[] = {Qt::DisplayRole, SubmissionsTableModel::MissingRole,
                         SubmissionsTableModel::StatusRole, SubmissionsTableModel::ArtistRole,
                         SubmissionsTableModel::ReleasedMarkRole};
    int page = 0;
    qint64 sum = 0;
    for (auto _ : state) {
        // With 5,000 visible rows the modulus is 4,960, so the first row steps 0, 40, up to 4,920
        // and then returns to 0, and the 40 rows always fit. At 40 visible rows or fewer the
        // modulus would not be positive.
        const int first = (page++ * 40) % (model.visibleCount() - 40);
        for (int row = first; row < first + 40; ++row) {
            for (int column = 0; column < SubmissionsTableModel::kColumnCount; ++column) {
                const QModelIndex index = model.index(row, column);
                for (int role : roles) {
                    // Adding up the valid results uses every value, so the calls cannot be dropped
                    // as unused.
                    sum += model.data(index, role).isValid();
                }
            }
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Data40Rows)->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_Delete1000(benchmark::State& state)
{
    Tracker& t = tracker();
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QStringList ids;
        for (int i = 0; i < 1000; ++i) {
            // Takes every fifth row, 0 to 4,995, which spreads the deletions over the list. It
            // relies on the store holding all 5,000 rows at the start of each pass.
            ids << t.store->submissions()[static_cast<size_t>(i * 5)].id.value;
        }
        state.ResumeTiming();
        const double start = processCpuMs();
        QCoro::waitFor(t.store->removeMany(ids));
        // Read before the pause, so the check and the restoring below stay out of the CPU figure
        // as well as the wall time.
        cpu += processCpuMs() - start;
        state.PauseTiming();
        if (t.store->submissions().size() != kSubmissions - 1000) {
            state.SkipWithError("delete did not publish");
        }
        (void)t.database->pool()->write([](SQLite::Database& db) {
            // The deletion leaves the rows in the table with deleted_at set, so clearing that
            // column brings them back without inserting them again.
            db.exec("UPDATE submissions SET deleted_at = NULL");
        });
        // The direct write above bypasses the store, which has to load again before the next pass
        // picks its ids.
        QCoro::waitFor(t.store->load());
        state.ResumeTiming();
    }
    state.counters["all_threads_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Delete1000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SentIndex(benchmark::State& state)
{
    Tracker& t = tracker();
    for (auto _ : state) {
        // The index is also destroyed inside the loop, so its release counts towards the time.
        TrackSubmissionIndex index = TrackSubmissionIndex::build(t.store->submissions());
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_SentIndex)->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace

int main(int argc, char** argv)
{
    return quelto::bench::runBenchmarksWithApplication(argc, argv, [] {
        // Builds the data if no selected benchmark has done so. The resets run against the order
        // of creation, so the model never outlives the store or the labels; the tracks and the
        // database stay until the static Tracker is destroyed.
        Tracker& t = tracker();
        t.model.reset();
        t.store.reset();
        t.labels.reset();
    });
}
