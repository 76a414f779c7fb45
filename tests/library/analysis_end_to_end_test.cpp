#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include <SQLiteCpp/Database.h>

#include "analysis/analysis_worker.h"
#include "import/bookmark_resolver.h"
#include "import/staging.h"
#include "library/library_texts.h"
#include "library/library_view_model.h"
#include "support/audio_fixtures.h"
#include "support/fake_executable.h"
#include "support/generated_audio.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using storage::Track;

// The real services (bookmarks, staging copies, ffmpeg, the decode pass) on files written by
// the test, through the queue.
class AnalysisEndToEnd : public LibraryModelTest {
protected:
    void SetUp() override
    {
        if (quelto::test::ffmpegPath().isEmpty()) {
            GTEST_SKIP() << "no ffmpeg executable";
        }
        audio = scratch.filePath(QStringLiteral("audio"));
        staging = scratch.filePath(QStringLiteral("staging"));
        QDir().mkpath(audio);
        QDir().mkpath(staging);
    }

    // A tone of `seconds` (five unless asked) and its track, pending with a bookmark.
    QString addTrack(const QString& id, const QString& path, int seconds = 5)
    {
        if (!QFile::exists(path)) {
            EXPECT_TRUE(quelto::test::writeWav(
                path, 44100, 2,
                quelto::test::toChannels(quelto::test::sine(440, 44100, seconds * 44100), 2)));
        }
        const auto bookmark = import::BookmarkResolver().makeBookmark(path);
        EXPECT_TRUE(bookmark);
        insertTrack(id, AnalysisStatus::Pending, [&](Track& t) {
            t.filePath = path;
            t.title = id;
            t.durationSeconds = seconds;
            t.fileBookmark = bookmark ? std::optional<QByteArray>(*bookmark) : std::nullopt;
        });
        return path;
    }

    void runQueueToTheEnd(const QString& ffmpeg)
    {
        makeModel(AnalysisServices::system(ffmpeg, staging));
        await(model->reloadTracks());
        worker().start();
        ASSERT_TRUE(waitForQueueToEnd());
        EXPECT_EQ(QDir(staging).entryList(QDir::Files).size(), 0);  // every staging copy removed
    }

    QString audio;
    QString staging;
};

TEST_F(AnalysisEndToEnd, EveryTrackEndsInItsStatusAndTheQueueNeverStalls)
{
    addTrack(QStringLiteral("vanished"), audio + QStringLiteral("/vanished.wav"));
    QFile::remove(audio + QStringLiteral("/vanished.wav"));
    const QString corrupt = quelto::test::writeCorruptFile(audio);
    addTrack(QStringLiteral("corrupt"), corrupt);
    addTrack(QStringLiteral("good"), audio + QStringLiteral("/good.wav"));

    runQueueToTheEnd(quelto::test::ffmpegPath());

    const auto good = readTrack(QStringLiteral("good"));
    EXPECT_EQ(good->analysisStatus, AnalysisStatus::Completed);
    ASSERT_TRUE(good->lufsIntegrated.has_value());
    EXPECT_LT(*good->lufsIntegrated, 0);
    EXPECT_TRUE(good->truePeak.has_value());
    EXPECT_TRUE(good->crestFactor.has_value());
    ASSERT_TRUE(good->waveformPeaks.has_value());
    EXPECT_EQ(good->waveformPeaks->size(), 1000);
    EXPECT_TRUE(good->bandSpectrumValues().has_value());
    ASSERT_TRUE(good->bandLow.has_value());
    EXPECT_GT(*good->bandMid, *good->bandHigh);  // 440 Hz lies in the mid range

    const auto vanished = readTrack(QStringLiteral("vanished"));
    EXPECT_EQ(vanished->analysisStatus, AnalysisStatus::Unreachable);
    EXPECT_EQ(vanished->analysisFailureReason, texts::kReasonNotLocated);
    EXPECT_EQ(vanished->analysisAttempts, 0);

    const auto broken = readTrack(QStringLiteral("corrupt"));
    EXPECT_EQ(broken->analysisStatus, AnalysisStatus::Failed);
    EXPECT_EQ(broken->analysisAttempts, 3);
    ASSERT_TRUE(broken->analysisFailureReason.has_value());
    EXPECT_TRUE(broken->analysisFailureReason->startsWith(QStringLiteral("ffmpeg exit 1: ")))
        << broken->analysisFailureReason->toStdString();
    EXPECT_TRUE(broken->analysisFailureReason->contains(
        QStringLiteral("Invalid data found when processing input")))
        << broken->analysisFailureReason->toStdString();

    EXPECT_EQ(ids(model->tracks()).size(), 3);  // all three finished and listed
    EXPECT_EQ(queryText("PRAGMA integrity_check"), "ok");
}

TEST_F(AnalysisEndToEnd, DigitalSilenceStoresOnlyFiniteMeasures)
{
    const QString path = quelto::test::generateWithFfmpeg(
        audio, QStringLiteral("silence.wav"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("anullsrc=r=44100:cl=stereo"), QStringLiteral("-t"), QStringLiteral("5")});
    ASSERT_FALSE(path.isEmpty());
    addTrack(QStringLiteral("silent"), path);

    runQueueToTheEnd(quelto::test::ffmpegPath());

    EXPECT_EQ(statusOf(QStringLiteral("silent")), "completed");
    // ffmpeg measures no peak and no RMS level in silence (-inf dB) and so no crest factor.
    EXPECT_EQ(queryText("SELECT quote(true_peak) || ' ' || quote(rms_level) || ' ' || "
                        "quote(crest_factor) FROM tracks WHERE id = 'silent'"),
              "NULL NULL NULL");
    EXPECT_EQ(queryText("SELECT lufs_integrated FROM tracks WHERE id = 'silent'"), "-70.0");
    for (const char* column : {"lufs_integrated", "lufs_range", "true_peak", "rms_level",
                               "crest_factor", "band_low", "band_mid", "band_high", "bpm"}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(queryInt(std::string("SELECT COUNT(*) FROM tracks WHERE typeof(") + column +
                           ") NOT IN ('null', 'real', 'integer') OR abs(" + column +
                           ") > 1.7976931348623157e308"),
                  0);
    }
    const QString spectrum = QString::fromStdString(
        queryText("SELECT ifnull(band_spectrum, '') FROM tracks WHERE id = 'silent'"));
    EXPECT_FALSE(spectrum.contains(u"inf", Qt::CaseInsensitive) ||
                 spectrum.contains(u"nan", Qt::CaseInsensitive))
        << spectrum.toStdString();

    const storage::Track* listed = model->tracks().find(QStringLiteral("silent"));
    ASSERT_NE(listed, nullptr);
    EXPECT_FALSE(listed->truePeak.has_value());
    EXPECT_EQ(listed->bpmText(), QStringLiteral("\u2013"));
}

TEST_F(AnalysisEndToEnd, WithoutFfmpegTracksFailAfterTheirRetries)
{
    addTrack(QStringLiteral("a"), audio + QStringLiteral("/a.wav"));
    addTrack(QStringLiteral("b"), audio + QStringLiteral("/b.wav"));
    runQueueToTheEnd(QString());
    for (const char* id : {"a", "b"}) {
        SCOPED_TRACE(id);
        const auto row = readTrack(QString::fromLatin1(id));
        EXPECT_EQ(row->analysisStatus, AnalysisStatus::Failed);
        EXPECT_EQ(row->analysisAttempts, 3);
        EXPECT_EQ(row->analysisFailureReason, QStringLiteral("ffmpeg binary missing"));
    }
    // Reported as a fault, though at most once a minute by the reporter itself.
    EXPECT_FALSE(reports.captures.empty());
}

// Another process (a backup, a database browser) holds the library's write lock while the
// queue runs: the queue waits it out and backs off instead of taking the same track again and
// again, no track is left running, and every track ends analysed once the lock is gone.
struct LockCase {
    const char* name;
    bool whileTheFirstTrackRuns;  // else from before the queue starts
    int heldMs;
    int mostDatabaseErrors;
};

class AnalysisUnderALock : public AnalysisEndToEnd,
                           public testing::WithParamInterface<LockCase> {};

TEST_P(AnalysisUnderALock, IsWaitedOutAndLeavesNoTrackRunning)
{
    const LockCase& lock = GetParam();
    // Long enough that the lock is taken while the first one is analysed.
    addTrack(QStringLiteral("a"), audio + QStringLiteral("/a.wav"), 60);
    addTrack(QStringLiteral("b"), audio + QStringLiteral("/b.wav"));
    addTrack(QStringLiteral("c"), audio + QStringLiteral("/c.wav"));
    quelto::testing_support::LogCapture log;

    SQLite::Database other(library.pool().path().toStdString(), SQLite::OPEN_READWRITE, 10'000);
    const auto hold = [&] {
        other.exec("BEGIN IMMEDIATE");
        QTimer::singleShot(lock.heldMs, [&other] { other.exec("COMMIT"); });
    };
    if (!lock.whileTheFirstTrackRuns) {
        hold();
    }
    makeModel(AnalysisServices::system(quelto::test::ffmpegPath(), staging));
    await(model->reloadTracks());
    worker().start();
    if (lock.whileTheFirstTrackRuns) {
        ASSERT_TRUE(waitUntil([&] { return statusOf(QStringLiteral("a")) == "running"; },
                              std::chrono::seconds(60)));
        hold();
    }
    // The panel shows the batch as under way for as long as tracks wait.
    bool sawActive = false;
    bool idleWithTracksLeft = false;
    const bool ended = waitUntil(
        [&] {
            const qint64 left = queryInt(
                "SELECT COUNT(*) FROM tracks WHERE analysis_status IN ('pending', 'running')");
            sawActive = sawActive || worker().isActive();
            idleWithTracksLeft = idleWithTracksLeft || (sawActive && left > 0 && !worker().isActive());
            return left == 0 && !worker().isActive() && model->operationsInFlight() == 0;
        },
        std::chrono::milliseconds(lock.heldMs) + std::chrono::seconds(90));
    EXPECT_TRUE(ended) << "running: " << queryInt("SELECT COUNT(*) FROM tracks WHERE "
                                                  "analysis_status = 'running'");
    EXPECT_FALSE(idleWithTracksLeft);
    EXPECT_EQ(worker().sessionFailedCount(), 0) << "a run that stored nothing failed nothing";
    for (const char* id : {"a", "b", "c"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(statusOf(QString::fromLatin1(id)), "completed");
        EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE id = '" + std::string(id) +
                           "' AND lufs_integrated IS NOT NULL AND waveform_peaks IS NOT NULL"),
                  1);
    }
    const QStringList locked =
        log.messages(QStringLiteral("database"), QStringLiteral("database is locked"));
    EXPECT_LE(locked.size(), lock.mostDatabaseErrors) << locked.join(u'\n').toStdString();
    EXPECT_EQ(queryText("PRAGMA integrity_check"), "ok");
}

INSTANTIATE_TEST_SUITE_P(
    HeldElsewhere, AnalysisUnderALock,
    testing::Values(
        // Shorter than a write waits: nothing fails.
        LockCase{"BrieflyBeforeTheRun", false, 2000, 0},
        // Longer than a write waits and retries: the first track's results cannot be stored;
        // it is analysed again once the lock is gone.
        LockCase{"LongWhileATrackRuns", true, 35000, 2}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AnalysisEndToEnd, AnUnreadableFileIsRefusedAtOnce)
{
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads files whatever their mode";
    }
    const QString path = addTrack(QStringLiteral("locked"), audio + QStringLiteral("/locked.wav"));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    runQueueToTheEnd(quelto::test::ffmpegPath());
    const auto row = readTrack(QStringLiteral("locked"));
    EXPECT_EQ(row->analysisStatus, AnalysisStatus::Failed);
    EXPECT_EQ(row->analysisFailureReason, QStringLiteral("tcc_denied"));
    EXPECT_EQ(row->analysisAttempts, 0);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// ffmpeg reads the staging copy, so its words name the copy, a temporary file that is gone once
// the run ends: the reason stored and shown, and the log line, name the track's own file,
// whether ffmpeg printed the copy's path or its bare name. The real ffmpeg on a file that is no
// audio, and a stand-in that prints both forms.
struct SourceNameCase {
    const char* name;
    bool realFfmpeg;
};

class FailureNamesTheSource : public AnalysisEndToEnd,
                              public testing::WithParamInterface<SourceNameCase> {};

TEST_P(FailureNamesTheSource, NotTheStagingCopy)
{
    // A folder name with a hyphen before a digit, as the user's own may have.
    const QString folder = audio + QStringLiteral("/Mixes 2024-1");
    ASSERT_TRUE(QDir().mkpath(folder));
    QString ffmpeg = quelto::test::ffmpegPath();
    QString path;
    if (GetParam().realFfmpeg) {
        path = quelto::test::writeCorruptFile(folder);
        ASSERT_FALSE(path.isEmpty());
        addTrack(QStringLiteral("t"), path);
    } else {
        path = addTrack(QStringLiteral("t"), folder + QStringLiteral("/take.wav"));
        ffmpeg = quelto::test::writeScript(
            scratch.path(), QStringLiteral("ffmpeg"),
            QStringLiteral("for a in \"$@\"; do case \"$a\" in file:*) input=\"${a#file:}\";; esac; done\n"
                           "echo \"[wav @ 0x5581] Could not open ${input##*/}\" >&2\n"
                           "echo \"$input: Invalid data found when processing input\" >&2\n"
                           "exit 1\n"));
    }
    quelto::testing_support::LogCapture log;
    runQueueToTheEnd(ffmpeg);

    const auto row = readTrack(QStringLiteral("t"));
    ASSERT_EQ(row->analysisStatus, AnalysisStatus::Failed);
    ASSERT_TRUE(row->analysisFailureReason.has_value());
    const QString& reason = *row->analysisFailureReason;
    EXPECT_TRUE(reason.startsWith(QStringLiteral("ffmpeg exit 1: "))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(path + QStringLiteral(": Invalid data found when processing input")))
        << reason.toStdString();
    if (!GetParam().realFfmpeg) {
        EXPECT_TRUE(reason.contains(QStringLiteral("Could not open ") + path)) << reason.toStdString();
    }
    EXPECT_FALSE(reason.contains(QLatin1String(import::StagingCopies::kPrefix))) << reason.toStdString();
    EXPECT_FALSE(reason.contains(staging)) << reason.toStdString();
    const QStringList failures = log.messages(QStringLiteral("analysis"), QStringLiteral("Analysis failed"));
    ASSERT_FALSE(failures.isEmpty());
    for (const QString& line : failures) {
        EXPECT_TRUE(line.contains(path)) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String(import::StagingCopies::kPrefix))) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, FailureNamesTheSource,
                         testing::Values(SourceNameCase{"Real", true},
                                         SourceNameCase{"PathAndBareName", false}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quelto::library::test
