// The real import and the real analysis of files that change under them: a file rewritten in
// place while it is analysed, Re-analyze after a replacement, and relinks to other content. What
// a row ends with describes one file: the figures, the size, the partial hash and the length.
#include <atomic>
#include <cstdio>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "analysis/analysis_worker.h"
#include "analysis/loudness_service.h"
#include "analysis/waveform_service.h"
#include "import/ffmpeg_tag_reader.h"
#include "import/file_version.h"
#include "import/metadata_reader.h"
#include "import/partial_hash.h"
#include "import/track_importer.h"
#include "support/audio_fixtures.h"
#include "support/generated_audio.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using import::StagingMethod;
using storage::Track;

QString q(const char* text) { return QString::fromUtf8(text); }

// What a row says of its file, and what the import says of a file.
struct RowFacts {
    std::optional<qint64> size;
    std::optional<QString> hash;
    std::optional<double> length;

    static RowFacts of(const Track& row) { return {row.fileSize, row.fileHash, row.durationSeconds}; }
};

void PrintTo(const RowFacts& facts, std::ostream* out)
{
    *out << "size " << (facts.size ? std::to_string(*facts.size) : "none") << ", hash "
         << (facts.hash ? facts.hash->left(12).toStdString() : "none") << ", length "
         << (facts.length ? QString::number(*facts.length).toStdString() : "none");
}

bool operator==(const RowFacts& a, const RowFacts& b)
{
    return a.size == b.size && a.hash == b.hash && a.length == b.length;
}

// Writes `from`'s bytes over `to` in place, as cp over an existing file does: the same file,
// truncated and written again.
bool overwriteInPlace(const QString& to, const QString& from)
{
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray bytes = source.readAll();
    return target.write(bytes) == bytes.size() && target.flush();
}

// When a test's hook changes the file during the first run.
enum class Moment {
    BeforeTheReads,  // after the staging copy, before loudness and the decode pass
    AfterTheReads,   // after every read, before the run's end
};

// A library with the real import and the real analysis services; a long loud tone and a short
// quiet one (20 dB lower, another pitch) to put in place of each other.
class AnalysisOfChangedFiles : public LibraryModelTest {
protected:
    void SetUp() override
    {
        if (quelto::test::ffmpegPath().isEmpty()) {
            GTEST_SKIP() << "no ffmpeg executable";
        }
        audio = scratch.filePath(q("audio"));
        staging = scratch.filePath(q("staging"));
        QDir().mkpath(audio);
        QDir().mkpath(staging);
        loud = tone(q("loud.flac"), 440, 12, 1.0, q("Loud Tone"));
        quiet = tone(q("quiet.flac"), 880, 4, 0.1, q("Quiet Tone"));
        ASSERT_FALSE(loud.isEmpty() || quiet.isEmpty());
    }

    QString tone(const QString& name, int frequency, int seconds, double volume,
                 const QString& title)
    {
        return quelto::test::generateWithFfmpeg(
            audio, name,
            {q("-f"), q("lavfi"), q("-i"),
             q("sine=frequency=%1:sample_rate=44100:duration=%2,volume=%3")
                 .arg(frequency)
                 .arg(seconds)
                 .arg(volume),
             q("-ac"), q("2"), q("-metadata"), q("title=") + title});
    }

    // The real services on `method`'s staging copies, quiet after 200 ms; `hook` runs in the
    // first run at `moment`.
    void useRealServices(StagingMethod method, Moment moment = Moment::BeforeTheReads,
                         std::function<void()> hook = {})
    {
        AnalysisServices services =
            AnalysisServices::system(quelto::test::ffmpegPath(), staging, method);
        services.quietTime = std::chrono::milliseconds(200);
        services.analyseFile = [analyse = services.analyseFile, runs = runs, moment,
                                hook](const analysis::TrackAnalysisRequest& request,
                                      const CancelToken& cancel) {
            const bool first = runs->fetch_add(1) == 0;
            if (first && hook && moment == Moment::BeforeTheReads) {
                hook();
            }
            analysis::TrackAnalysisResult result = analyse(request, cancel);
            if (first && hook && moment == Moment::AfterTheReads) {
                hook();
            }
            return result;
        };
        makeModel(std::move(services));
    }

    // Imports the file as the app does; the new track's id.
    QString importFile(const QString& path)
    {
        const import::TrackImporter importer(library.sharedPool(), library.manager().artworkFolder(),
                                             reader, *preferences);
        const auto imported = importer.importFile(path, std::nullopt);
        EXPECT_TRUE(imported) << (imported ? "" : imported.error().message.toStdString());
        return QString::fromStdString(queryText("SELECT id FROM tracks WHERE file_path = '" +
                                                path.toStdString() + "'"));
    }

    // What an import of `path` stores of it.
    RowFacts importedFacts(const QString& path)
    {
        const auto metadata = reader.extract(path);
        EXPECT_TRUE(metadata);
        return {QFileInfo(path).size(), import::partialFileHash(path)->hash,
                metadata ? metadata->durationSeconds : std::nullopt};
    }

    void analyseAll()
    {
        await(model->reloadTracks());
        worker().start();
        ASSERT_TRUE(waitForQueueToEnd());
        EXPECT_TRUE(QDir(import::StagingCopies::privateFolder(staging))
                        .entryList(QDir::Files)
                        .isEmpty())
            << "every staging copy removed";
    }

    // The row holds the figures of `file`, and only they.
    void expectFiguresOf(const Track& row, const QString& file, double seconds)
    {
        const analysis::LoudnessService loudness(quelto::test::ffmpegPath());
        const auto measured = loudness.analyze(file, seconds);
        ASSERT_TRUE(measured && measured->result.lufsIntegrated);
        ASSERT_TRUE(row.lufsIntegrated.has_value());
        EXPECT_NEAR(*row.lufsIntegrated, *measured->result.lufsIntegrated, 0.05);
        EXPECT_EQ(row.waveformPeaks, analysis::WaveformService().peaks(file).value());
    }

    import::MetadataReader reader{import::systemFfmpegLookup(), nullptr};
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);
    QString audio;
    QString staging;
    QString loud;
    QString quiet;
};

struct RewriteCase {
    const char* name;
    StagingMethod method;
    Moment moment;
};

class RewrittenWhileAnalysed : public AnalysisOfChangedFiles,
                               public testing::WithParamInterface<RewriteCase> {};

// A 12 s track is overwritten in place (the same file, as cp or an editor's save leaves it)
// with a 4 s one during its first run: that run is dropped with one line, and the run after it
// stores the new file's figures with its size, hash and length.
TEST_P(RewrittenWhileAnalysed, StoresTheFiguresSizeHashAndLengthOfOneVersion)
{
    const RewriteCase& c = GetParam();
    quelto::testing_support::LogCapture log;
    const QString track = audio + q("/track.flac");
    ASSERT_TRUE(QFile::copy(loud, track));
    const std::optional<import::FileVersion> before = import::fileVersionAt(track);
    useRealServices(c.method, c.moment, [&] { ASSERT_TRUE(overwriteInPlace(track, quiet)); });
    const QString id = importFile(track);
    ASSERT_EQ(RowFacts::of(*readTrack(id)), importedFacts(loud));

    analyseAll();

    ASSERT_EQ(import::fileVersionAt(track)->identity.inode, before->identity.inode)
        << "rewritten in place";
    EXPECT_EQ(runs->load(), 2);
    const std::optional<Track> row = readTrack(id);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->analysisStatus, AnalysisStatus::Completed);
    EXPECT_EQ(row->analysisAttempts, 0);
    EXPECT_FALSE(row->analysisFailureReason.has_value());
    expectFiguresOf(*row, quiet, 4.0);
    EXPECT_EQ(RowFacts::of(*row), importedFacts(quiet));
    expectOneDroppedRunThenOneResult(log);
    // The dropped run is neither done nor failed in the panel's counts.
    EXPECT_EQ(worker().sessionCompletedCount(), 1);
    EXPECT_EQ(worker().sessionFailedCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Staging, RewrittenWhileAnalysed,
    testing::Values(
        RewriteCase{"LinkedBeforeTheReads", StagingMethod::LinkWhereItCan, Moment::BeforeTheReads},
        RewriteCase{"LinkedAfterTheReads", StagingMethod::LinkWhereItCan, Moment::AfterTheReads},
        RewriteCase{"CopiedBeforeTheReads", StagingMethod::Copy, Moment::BeforeTheReads},
        RewriteCase{"CopiedAfterTheReads", StagingMethod::Copy, Moment::AfterTheReads}),
    [](const testing::TestParamInfo<RewriteCase>& tested) { return tested.param.name; });

// A file that is written for a while after its run was dropped waits: no run while it keeps
// changing (a stall of the writer may let one more start, which is dropped in turn), never a
// failure, and one run once it stands still.
TEST_F(AnalysisOfChangedFiles, AFileWrittenForAWhileIsAnalysedOnceItStandsStill)
{
    quelto::testing_support::LogCapture log;
    const QString track = audio + q("/track.flac");
    ASSERT_TRUE(QFile::copy(loud, track));
    std::atomic<bool> rewritten{false};
    useRealServices(StagingMethod::LinkWhereItCan, Moment::AfterTheReads, [&] {
        overwriteInPlace(track, quiet);
        rewritten = true;
    });
    const QString id = importFile(track);
    await(model->reloadTracks());
    worker().start();

    // The writer goes on where the first run's hook left off.
    ASSERT_TRUE(waitUntil([&] { return rewritten.load(); }));
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
        while (std::chrono::steady_clock::now() < end) {
            overwriteInPlace(track, quiet);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        writing = false;
    });
    int mostRuns = 0;
    while (writing) {
        const std::string status = statusOf(id);
        EXPECT_TRUE(status == "pending" || status == "running") << status;
        mostRuns = runs->load();
        settle(std::chrono::milliseconds(50));
    }
    writer.join();
    EXPECT_LE(mostRuns, 2) << "runs while the file was being written";
    ASSERT_TRUE(waitForQueueToEnd());

    const std::optional<Track> row = readTrack(id);
    EXPECT_EQ(row->analysisStatus, AnalysisStatus::Completed);
    EXPECT_EQ(row->analysisAttempts, 0);
    expectFiguresOf(*row, quiet, 4.0);
    EXPECT_EQ(RowFacts::of(*row), importedFacts(quiet));
    EXPECT_EQ(log.messages(q("analysis"), q("changed during analysis")).size(), runs->load() - 1);
    EXPECT_TRUE(log.messages(q("analysis"), q("Analysis failed")).isEmpty());
    EXPECT_EQ(worker().sessionFailedCount(), 0);
    EXPECT_EQ(worker().sessionCompletedCount(), 1);
}

// Re-analyze after the file was replaced gives the row the new file's figures, size, hash and
// length; its title and the user's edits stay. A relink to the original is then a relink to
// other content: queued, with the original's facts, and analysed again.
TEST_F(AnalysisOfChangedFiles, ReanalyzeAfterAReplacementThenARelinkToTheOriginal)
{
    useRealServices(StagingMethod::LinkWhereItCan);
    const QString track = audio + q("/track.flac");
    ASSERT_TRUE(QFile::copy(loud, track));
    const QString id = importFile(track);
    exec("UPDATE tracks SET title = 'My title', notes = 'mine', star_rating = 4 WHERE id = '" +
         id.toStdString() + "'");
    analyseAll();
    expectFiguresOf(*readTrack(id), loud, 12.0);

    ASSERT_TRUE(overwriteInPlace(track, quiet));
    await(model->requeueTrackForAnalysis(id));
    analyseAll();
    std::optional<Track> row = readTrack(id);
    EXPECT_EQ(row->analysisStatus, AnalysisStatus::Completed);
    expectFiguresOf(*row, quiet, 4.0);
    EXPECT_EQ(RowFacts::of(*row), importedFacts(quiet));
    EXPECT_EQ(row->title, q("My title"));
    EXPECT_EQ(row->notes, q("mine"));
    EXPECT_EQ(row->starRating, 4);

    // The replaced file goes; "Locate file…" is given the original.
    ASSERT_TRUE(QFile::rename(track, audio + q("/moved-away.flac")));
    const QString original = audio + q("/original.flac");
    ASSERT_TRUE(QFile::copy(loud, original));
    ASSERT_EQ(await(model->relinkTrack(id, original)), std::nullopt);
    row = readTrack(id);
    EXPECT_EQ(row->analysisStatus, AnalysisStatus::Pending) << "other content than measured";
    EXPECT_EQ(row->analysisAttempts, 0);
    EXPECT_EQ(row->filePath, original);
    EXPECT_EQ(RowFacts::of(*row), importedFacts(loud));

    analyseAll();
    row = readTrack(id);
    EXPECT_EQ(row->analysisStatus, AnalysisStatus::Completed);
    expectFiguresOf(*row, loud, 12.0);
    EXPECT_EQ(RowFacts::of(*row), importedFacts(loud));
    EXPECT_EQ(row->title, q("My title"));
}

// "Locate file…" on a file of the same content keeps the track as it was; on other content
// the track takes that file's size, hash and length (the scrubber's axis and the next run's
// time limit) and is analysed again.
TEST_F(AnalysisOfChangedFiles, ARelinkTakesTheLengthOfOtherContent)
{
    struct Case {
        const char* name;
        bool sameContent;
    };
    for (const Case& c : {Case{"same content", true}, Case{"other content", false}}) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM tracks");
        useRealServices(StagingMethod::LinkWhereItCan);
        const QString track = audio + q("/track-%1.flac").arg(c.sameContent);
        ASSERT_TRUE(QFile::copy(loud, track));
        const QString id = importFile(track);
        analyseAll();
        const Track analysed = *readTrack(id);

        const QString moved = audio + q("/moved-%1.flac").arg(c.sameContent);
        ASSERT_TRUE(QFile::copy(c.sameContent ? loud : quiet, moved));
        QFile::remove(track);
        ASSERT_EQ(await(model->relinkTrack(id, moved)), std::nullopt);

        const Track relinked = *readTrack(id);
        EXPECT_EQ(relinked.filePath, moved);
        EXPECT_EQ(RowFacts::of(relinked), importedFacts(moved));
        ASSERT_TRUE(relinked.durationSeconds.has_value());
        EXPECT_NEAR(*relinked.durationSeconds, c.sameContent ? 12.0 : 4.0, 0.01);
        EXPECT_EQ(relinked.analysisStatus,
                  c.sameContent ? AnalysisStatus::Completed : AnalysisStatus::Pending);
        EXPECT_EQ(relinked.lufsIntegrated, analysed.lufsIntegrated) << "kept until a run";

        analyseAll();
        const Track after = *readTrack(id);
        EXPECT_EQ(after.analysisStatus, AnalysisStatus::Completed);
        expectFiguresOf(after, c.sameContent ? loud : quiet, c.sameContent ? 12.0 : 4.0);
        EXPECT_EQ(RowFacts::of(after), importedFacts(moved));
    }
}

// "Extract from file" and "Re-extract all" on a file replaced since its analysis (cp over it,
// or another file renamed over it): the row takes the file's size, hash and length with its
// tags and goes back to analysis, so the figures follow; the user's edits stay. On the same
// content only what a re-read writes changes: the figures, the facts and the status stay.
TEST_F(AnalysisOfChangedFiles, ReReadingTagsOfAReplacedFileQueuesItsAnalysis)
{
    enum class Replace { Nothing, InPlace, RenamedOver };
    struct Case {
        const char* name;
        Replace replace;
        bool all;           // "Re-extract all" in place of "Extract from file"
        bool failedBefore;  // the row's last run had failed
    };
    const Case cases[] = {
        {"cp over it, Extract from file", Replace::InPlace, false, false},
        {"cp over a failed track, Re-extract all", Replace::InPlace, true, true},
        {"another file renamed over it", Replace::RenamedOver, false, false},
        {"same content", Replace::Nothing, false, false},
        {"same content of a failed track, Re-extract all", Replace::Nothing, true, true},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useRealServices(StagingMethod::LinkWhereItCan);
        BulkTaskServices bulk = BulkTaskServices::system(import::systemFfmpegLookup(), staging);
        bulk.reExtractEndPause = std::chrono::milliseconds(10);
        model->setBulkTaskServices(bulk);
        exec("DELETE FROM tracks");
        const QString track = audio + q("/track-%1.flac").arg(++made);
        ASSERT_TRUE(QFile::copy(loud, track));
        const QString id = importFile(track);
        analyseAll();
        const std::string where = " WHERE id = '" + id.toStdString() + "'";
        exec("UPDATE tracks SET title = 'My title', notes = 'mine', star_rating = 4" + where);
        if (c.failedBefore) {
            exec("UPDATE tracks SET analysis_status = 'failed', analysis_attempts = 2, "
                 "analysis_failure_reason = 'ffmpeg exit 1: broken', "
                 "analysis_failed_at = '2026-01-01T00:00:00Z'" +
                 where);
        }
        await(model->reloadTracks());
        const Track before = *readTrack(id);
        const int runsBefore = runs->load();

        if (c.replace == Replace::InPlace) {
            ASSERT_TRUE(overwriteInPlace(track, quiet));
        } else if (c.replace == Replace::RenamedOver) {
            const QString fresh = track + q(".part");
            ASSERT_TRUE(QFile::copy(quiet, fresh));
            ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(),
                               QFile::encodeName(track).constData()),
                      0);
        }
        // Held, so the row is seen as the re-read left it.
        worker().pause();
        quelto::testing_support::LogCapture log;
        if (c.all) {
            await(model->reExtractAllMetadata());
        } else {
            ASSERT_TRUE(await(model->reExtractTrackMetadata(id)));
        }

        const bool other = c.replace != Replace::Nothing;
        const Track reRead = *readTrack(id);
        EXPECT_EQ(reRead.title, other ? q("Quiet Tone") : q("Loud Tone")) << "the file's tags";
        EXPECT_EQ(reRead.notes, q("mine"));
        EXPECT_EQ(reRead.starRating, 4);
        EXPECT_EQ(reRead.lufsIntegrated, before.lufsIntegrated) << "kept until a run";
        EXPECT_EQ(reRead.waveformPeaks, before.waveformPeaks);
        if (other) {
            EXPECT_EQ(RowFacts::of(reRead), importedFacts(quiet));
            EXPECT_EQ(reRead.analysisStatus, AnalysisStatus::Pending);
            EXPECT_EQ(reRead.analysisAttempts, 0);
            EXPECT_FALSE(reRead.analysisFailureReason || reRead.analysisFailedAt);
        } else {
            EXPECT_EQ(RowFacts::of(reRead), RowFacts::of(before));
            EXPECT_EQ(RowFacts::of(reRead), importedFacts(loud));
            EXPECT_EQ(reRead.analysisStatus, before.analysisStatus);
            EXPECT_EQ(reRead.analysisAttempts, before.analysisAttempts);
            EXPECT_EQ(reRead.analysisFailureReason, before.analysisFailureReason);
            EXPECT_EQ(reRead.analysisFailedAt, before.analysisFailedAt);
        }
        EXPECT_EQ(log.messages(q("imports"), q("other content than was analysed")).size(),
                  other ? 1 : 0);
        const Track* listed = model->tracks().find(id);
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(RowFacts::of(*listed), RowFacts::of(reRead)) << "the listed row follows";
        EXPECT_EQ(listed->analysisStatus, reRead.analysisStatus);

        worker().resume();
        ASSERT_TRUE(waitForQueueToEnd());
        const Track after = *readTrack(id);
        EXPECT_EQ(runs->load(), runsBefore + (other ? 1 : 0));
        EXPECT_EQ(after.analysisStatus, other ? AnalysisStatus::Completed : before.analysisStatus);
        expectFiguresOf(after, other ? quiet : loud, other ? 4.0 : 12.0);
        EXPECT_EQ(RowFacts::of(after), importedFacts(other ? quiet : loud));
        EXPECT_EQ(after.notes, q("mine"));
        EXPECT_EQ(after.starRating, 4);
    }
}

}  // namespace
}  // namespace quelto::library::test
