/*
 * Builds one CSV file and one library on first use, then times reading the file alone and reading
 * plus importing it under three conflict policies. The import benchmark restores the stored labels
 * before each round with the timer paused, then hands the preview's rows and detected mapping
 * straight to the importer. The preview benchmark only reads the file and leaves the labels alone.
 */
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include "labels/label_csv_importer.h"
#include "labels/label_record.h"
#include "support/bench_library.h"

// A label list of 2,000 rows read into a preview and imported into a library that holds 2,000
// labels already (half the file's names among them, in other letter case), under each conflict
// policy. Goal: preview and import together at most 300 ms per policy.
namespace {

namespace csv = quelto::labels::label_csv;
using quelto::labels::Label;
using quelto::labels::LabelConflictPolicy;

constexpr int kRows = 2'000;
constexpr int kLabels = 2'000;

struct Fixture {
    std::unique_ptr<quelto::bench::BenchLibrary> library;
    QTemporaryDir dir;
    QString file;
};

QByteArray csvText()
{
    QByteArray text = "Label Name,Genres,BPM Low,BPM High,Location,Website,Owner,A&R,Email,Demo,"
                      "Type,Rating,Notes\n";
    // Row 4 becomes "LABEL 4" with BPM 122 to 130 and rating 4; row 7 becomes "New Label 7" with
    // BPM 119 to 127 and rating 1.
    for (int i = 0; i < kRows; ++i) {
        // Every other name is one of the library's labels, written in capitals.
        const QByteArray name = i % 2 == 0 ? QStringLiteral("LABEL %1").arg(i).toUtf8()
                                           : QStringLiteral("New Label %1").arg(i).toUtf8();
        // The quoted fields hold a comma and doubled quotes, so splitting at commas is not enough
        // to read a row.
        text += name + ",\"House, Techno\"," + QByteArray::number(118 + i % 6) + "," +
                QByteArray::number(126 + i % 6) +
                ",Berlin,https://example.org/" + QByteArray::number(i) +
                ",Someone,Another One,demos@example.org,https://example.org/demo,Boutique," +
                QByteArray::number(i % 6) + ",\"Likes long intros, \"\"dubby\"\" grooves\"\n";
    }
    return text;
}

// Puts back the same 2,000 labels, since names imported in one round would otherwise count as
// conflicts in the next. Returns false when an insert fails.
bool resetLabels(Fixture& f)
{
    const auto written = f.library->pool->write([](SQLite::Database& db) -> quelto::Result<void> {
        db.exec("DELETE FROM labels");
        for (int k = 0; k < kLabels; ++k) {
            Label label = Label::autoCreatedNamed(quelto::bench::benchLabelName(k),
                                                  QStringLiteral("2026-01-01T00:00:00Z"));
            // One label in four already has genres, a low tempo and a rating. Of the 1,000 rows
            // that match by name, 500 meet such a label (row 4) and 500 one without these values
            // set here (row 2), so the policies have both cases to handle.
            if (k % 4 == 0) {
                label.genres = QStringLiteral("Techno");
                label.tempoLow = 120;
                label.rating = 3;
            }
            if (auto inserted = label.insert(db); !inserted) {
                return inserted;
            }
        }
        return {};
    });
    return bool(written);
}

Fixture& fixture()
{
    // Built on the first call and kept until the process ends, so the temporary folder outlives
    // the benchmarks that read the file in it.
    static Fixture f = [] {
        Fixture fx;
        fx.library = quelto::bench::openBenchLibrary();
        fx.file = fx.dir.filePath(QStringLiteral("labels.csv"));
        QFile out(fx.file);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(csvText());
        }
        return fx;
    }();
    return f;
}

void BM_LabelCsvPreview(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const auto preview = csv::loadPreview(f.file);
        if (!preview || preview->rows.size() != size_t(kRows)) {
            state.SkipWithError("preview failed");
        }
    }
}
BENCHMARK(BM_LabelCsvPreview)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LabelCsvPreviewAndImport(benchmark::State& state)
{
    Fixture& f = fixture();
    // The policy travels as the integer given to Arg() at registration.
    const auto policy = LabelConflictPolicy(state.range(0));
    qint64 imported = 0;
    qint64 updated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!f.library->ready() || !resetLabels(f)) {
            state.SkipWithError("library not ready");
            break;
        }
        state.ResumeTiming();
        const auto preview = csv::loadPreview(f.file);
        if (!preview) {
            state.SkipWithError("preview failed");
            break;
        }
        const auto result = csv::importLabels(*f.library->pool, preview->rows,
                                              preview->detectedMapping, policy);
        if (!result) {
            state.SkipWithError("import failed");
            break;
        }
        // Replaced each round, so the counters show the last one; the reset makes the rounds
        // alike.
        imported = result->imported;
        updated = result->updated;
    }
    state.counters["imported"] = double(imported);
    state.counters["updated"] = double(updated);
    state.SetLabel(quelto::labels::conflictPolicyRawValue(policy).toStdString());
}
BENCHMARK(BM_LabelCsvPreviewAndImport)
    ->Arg(int(LabelConflictPolicy::Skip))
    ->Arg(int(LabelConflictPolicy::MergeFillEmpty))
    ->Arg(int(LabelConflictPolicy::Overwrite))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runBenchmarksWithApplication(argc, argv); }
