/*
 * Drives CrashReporter from its start decision to the posted request. start() reads the options
 * and the preference, logs one line with the reason and, when reporting is on, sends crash files
 * left by an earlier run. Later captures pass a limit per stage, are scrubbed and announced by
 * reportQueued, then posted to a loopback server, after which reportFinished gives the status. The
 * fixture holds what those steps share: preferences, server, captured log and a clock that moves
 * only when a test sets it. A further reporter on the same preferences plays the next launch.
 */
#include <chrono>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/crash_file.h"
#include "app/crash_reporter.h"
#include "app/help_documents.h"
#include "platform/logger.h"
#include "app/loopback_http_server.h"
#include "platform/preferences.h"
#include "support/log_capture.h"

namespace quelto::app {
namespace {

using namespace std::chrono_literals;
using testing_support::LogCapture;
using testing_support::LoopbackHttpServer;

const QString kEnabledKey = QLatin1String(kCrashReportingEnabledKey);
const QString kInstallIdKey = QLatin1String(kAnonymousInstallIdKey);

// In a report the first text becomes the exception's type and the message becomes its value. By
// default this is an ordinary failure and not a cancellation.
Error failure(const QString& message = QStringLiteral("disk I/O error"))
{
    return Error{QStringLiteral("database"), 10, message, false};
}

// The value under "stage" is what the limit of one report per minute is counted by.
Extras stage(const QString& name) { return {{QStringLiteral("stage"), name}}; }

// A missing level gives an empty object, so this cannot tell an absent context from an empty one.
// Tests that need the difference look at the contexts themselves.
QJsonObject extraContext(const QJsonObject& report)
{
    return report.value(QStringLiteral("contexts"))
        .toObject()
        .value(QStringLiteral("extra"))
        .toObject();
}

// Reporters are locals of each test and are destroyed before these members, which they use until
// the end.
class CrashReporterTest : public testing::Test {
protected:
    QTemporaryDir dir;
    // Must stay below dir, because members are built in order of declaration and this one needs
    // the folder's path.
    Preferences prefs{dir.filePath(QStringLiteral("settings.json"))};
    LoopbackHttpServer server;
    LogCapture logs;
    std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};

    CrashReporterOptions options()
    {
        CrashReporterOptions o;
        o.endpoint = server.url().toString();
        o.crashDirectory = dir.filePath(QStringLiteral("crashes"));
        o.release = QStringLiteral("9.9 (99)");
        // Reads the member at each call, so assigning to it moves time for a reporter that is
        // already running.
        o.clock = [this] { return now; };
        // The real value would be true here and keep reporting off, as the test runner row in the
        // table below shows.
        o.underTestRunner = false;
        // Signal handlers belong to the whole process, so installing one here would affect every
        // other test in it.
        o.installCrashHandler = false;
        return o;
    }

    // Returns after start(), when the decision has been made and logged. A test that must see
    // signals sent during the start builds the reporter itself and connects first.
    std::unique_ptr<CrashReporter> started(CrashReporterOptions o)
    {
        auto reporter = std::make_unique<CrashReporter>(prefs, std::move(o));
        reporter->start();
        return reporter;
    }
    std::unique_ptr<CrashReporter> started() { return started(options()); }

    QList<std::pair<QString, QString>> appLines() const
    {
        return logs.entries(QStringLiteral("app"));
    }
};

// --- Start decision ---

struct StartCase {
    const char* name;
    bool underTestRunner;
    QVariant preference;   // invalid: absent
    const char* endpoint;  // nullptr: the loopback server
    bool enabled;
    const char* level;
    const char* line;
};

// Makes a failing case print its name instead of the raw bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class CrashReportingStart : public CrashReporterTest,
                            public testing::WithParamInterface<StartCase> {};

TEST_P(CrashReportingStart, DecidesOnceAndLogsWhy)
{
    const StartCase& c = GetParam();
    // An invalid variant leaves the key unset, which is a different case from a stored false.
    if (c.preference.isValid()) {
        prefs.setValue(kEnabledKey, c.preference);
    }
    CrashReporterOptions o = options();
    o.underTestRunner = c.underTestRunner;
    // Tests the pointer and not the text: an empty string is a case of its own and must replace
    // the server's address.
    if (c.endpoint) {
        o.endpoint = QString::fromUtf8(c.endpoint);
    }
    auto reporter = started(std::move(o));
    EXPECT_EQ(reporter->isEnabled(), c.enabled);
    const auto lines = appLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].first, QString::fromUtf8(c.level));
    EXPECT_EQ(lines[0].second, QString::fromUtf8(c.line));
    // An install id exists only once reporting ran.
    EXPECT_EQ(prefs.contains(kInstallIdKey), c.enabled);

    QSignalSpy queued(reporter.get(), &CrashReporter::reportQueued);
    reporter->capture(failure(), stage(QStringLiteral("tracks_load")));
    reporter->captureMessage(QStringLiteral("partial"), Severity::Warning);
    reporter->breadcrumb(QStringLiteral("analysis"), QStringLiteral("x"), Severity::Info);
    // The error and the message count one each, which makes 2. The breadcrumb is kept for a later
    // report and queues nothing by itself.
    EXPECT_EQ(queued.count(), c.enabled ? 2 : 0);
    if (!c.enabled) {
        // A second start changes nothing.
        reporter->start();
        EXPECT_FALSE(reporter->isEnabled());
        EXPECT_EQ(appLines().size(), 1) << "the decision is logged once";
    }
}

constexpr auto kOn = "Crash reporting enabled (environment: production)";
constexpr auto kNotConfigured = "Crash reporting DSN not configured; skipping crash reporter init";
constexpr auto kByUser = "Crash reporting disabled by user preference";
constexpr auto kNoEndpoint = "Crash reporting off (no report endpoint in this build)";

// Three groups of rows. A preference switches reporting off only when it is a real false; the text
// "no" has the wrong kind and counts as absent. An empty or blank endpoint is a build without
// reporting and logs at info level. An endpoint that is filled in but unusable is a configuration
// mistake and logs an error.
const StartCase kStartCases[] = {
    {"AbsentPreferenceIsOn", false, QVariant(), nullptr, true, "info", kOn},
    {"TrueIsOn", false, QVariant(true), nullptr, true, "info", kOn},
    {"OtherKindCountsAsOn", false, QVariant(QStringLiteral("no")), nullptr, true, "info", kOn},
    {"FalseIsOff", false, QVariant(false), nullptr, false, "info", kByUser},
    {"TestRunnerIsOff", true, QVariant(true), nullptr, false, "info",
     "Crash reporting skipped (running under the test runner)"},
    {"EmptyEndpointIsOff", false, QVariant(), "", false, "info", kNoEndpoint},
    {"BlankEndpointIsOff", false, QVariant(), " \n", false, "info", kNoEndpoint},
    {"PlaceholderIsOff", false, QVariant(), "TODO_DSN", false, "error", kNotConfigured},
    {"PlaceholderInsideIsOff", false, QVariant(),
     "https://0123456789abcdef0123456789abcdef@TODO_DSN.example/42", false, "error",
     kNotConfigured},
    {"PlainHttpToAnotherHostIsOff", false, QVariant(), "http://reports.example/42", false, "error",
     kNotConfigured},
    {"OtherSchemeIsOff", false, QVariant(), "ftp://127.0.0.1/42", false, "error", kNotConfigured},
    {"NotAnAddressIsOff", false, QVariant(), "reports", false, "error", kNotConfigured},
};

INSTANTIATE_TEST_SUITE_P(Table, CrashReportingStart, testing::ValuesIn(kStartCases),
                         [](const testing::TestParamInfo<StartCase>& param) {
                             // googletest accepts letters, digits and underscores in these names
                             // and needs each to be different, so a new row's name must keep to
                             // that.
                             return std::string(param.param.name);
                         });

TEST(CrashReportUrl, KeepsTheKeyOutOfTheAddress)
{
    const auto url = CrashReporter::reportUrl(
        QStringLiteral("https://0123456789abcdef0123456789abcdef@o1.ingest.example/42"));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host(), QStringLiteral("o1.ingest.example"));
    // Plain HTTP is accepted for the loopback hosts, by name or by address. A private network
    // address, as in the last check, still leaves the machine and is refused.
    EXPECT_TRUE(CrashReporter::reportUrl(QStringLiteral("http://localhost:9/x")));
    EXPECT_TRUE(CrashReporter::reportUrl(QStringLiteral("http://[::1]:9/x")));
    EXPECT_FALSE(CrashReporter::reportUrl(QStringLiteral("http://10.0.0.1/x")));
}

TEST_F(CrashReporterTest, DefaultOptionsNeverReportFromTests)
{
    // Takes the real defaults in place of the fixture's options, which turn the test runner check
    // off.
    auto reporter = started(defaultCrashReporterOptions());
    EXPECT_FALSE(reporter->isEnabled());
}

// --- Install id ---

TEST_F(CrashReporterTest, InstallIdIsCreatedOnceAndSentAsTheUser)
{
    QString first;
    {
        auto reporter = started();
        first = prefs.stringValue(kInstallIdKey).value_or(QString());
        // A UUID without braces has 36 characters: 32 hexadecimal digits and 4 hyphens. The next
        // check adds that its letters are capitals.
        ASSERT_EQ(first.size(), 36);
        EXPECT_EQ(first, first.toUpper());
        QSignalSpy queued(reporter.get(), &CrashReporter::reportQueued);
        reporter->capture(failure());
        ASSERT_EQ(queued.count(), 1);
        const QJsonObject report = queued.at(0).at(0).toJsonObject();
        EXPECT_EQ(
            report.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(),
            first);
        EXPECT_EQ(report.value(QStringLiteral("environment")).toString(),
                  QStringLiteral("production"));
        EXPECT_EQ(report.value(QStringLiteral("release")).toString(), QStringLiteral("9.9 (99)"));
        EXPECT_EQ(report.value(QStringLiteral("level")).toString(), QStringLiteral("error"));
    }
    // The first reporter is gone at the end of the block, so this one can know the id only from
    // the stored preference.
    EXPECT_EQ(started()->anonymousInstallID(), first);
    // Deleting the stored id is how an installation gets a new identity. The next start must make
    // a fresh one and not derive the old one again.
    prefs.remove(kInstallIdKey);
    started();
    const auto renewed = prefs.stringValue(kInstallIdKey);
    ASSERT_TRUE(renewed);
    EXPECT_NE(*renewed, first);
}

// --- Per-stage limit ---

TEST_F(CrashReporterTest, OneReportPerStagePerMinuteMeasuredFromTheLastSent)
{
    // One reporter serves all the steps, so each result depends on the report last sent before it.
    auto reporter = started();
    QSignalSpy queued(reporter.get(), &CrashReporter::reportQueued);
    const auto t0 = now;
    const std::pair<std::chrono::seconds, int> steps[] = {
        {0s, 1},    // first report
        {59s, 1},   // less than 60 s after it: dropped
        {60s, 2},   // 60 s after the sent one (1 s after the dropped one): sent
        {119s, 2},  // 59 s after the second: dropped
        {120s, 3},
    };
    for (const auto& [offset, expected] : steps) {
        SCOPED_TRACE(offset.count());
        // Offsets count from the first report and not from the previous step, as the expected
        // totals assume.
        now = t0 + offset;
        reporter->capture(failure(), stage(QStringLiteral("tags_load")));
        EXPECT_EQ(queued.count(), expected);
    }
}

TEST_F(CrashReporterTest, StagesDoNotLimitEachOtherAndUnstagedCapturesAreNeverLimited)
{
    auto reporter = started();
    QSignalSpy queued(reporter.get(), &CrashReporter::reportQueued);
    reporter->capture(failure(), stage(QStringLiteral("tags_load")));
    reporter->capture(failure(), stage(QStringLiteral("tracks_load")));
    // The clock stands still in this test, so a limit shared between stages would have dropped the
    // second report.
    EXPECT_EQ(queued.count(), 2);
    // Three forms of capture without a stage, twice each: no extras, extras with another key, and
    // empty extras. Added to the 2 above, they make 8.
    reporter->capture(failure());
    reporter->capture(failure());
    reporter->capture(failure(), Extras{{QStringLiteral("attempt"), QStringLiteral("2")}});
    reporter->capture(failure(), Extras{{QStringLiteral("attempt"), QStringLiteral("2")}});
    reporter->capture(failure(), Extras{});
    reporter->capture(failure(), Extras{});
    EXPECT_EQ(queued.count(), 8);
    // An error and a message of the same stage share the limit.
    reporter->captureMessage(QStringLiteral("partial"), Severity::Warning,
                             stage(QStringLiteral("tags_load")));
    EXPECT_EQ(queued.count(), 8);
}

TEST_F(CrashReporterTest, CancellationIsNeverReportedAndDoesNotUseTheStage)
{
    auto reporter = started();
    QSignalSpy queued(reporter.get(), &CrashReporter::reportQueued);
    Error cancelled = failure(QStringLiteral("cancelled"));
    // Told apart by this flag and not by the message text.
    cancelled.cancellation = true;
    reporter->capture(cancelled, stage(QStringLiteral("track_analysis")));
    reporter->capture(cancelled);
    EXPECT_EQ(queued.count(), 0);
    now += 1s;
    // One second later a real failure of the same stage goes out. Had the cancellation used up the
    // stage's minute, this report would be dropped.
    reporter->capture(failure(), stage(QStringLiteral("track_analysis")));
    EXPECT_EQ(queued.count(), 1);
}

TEST_F(CrashReporterTest, ConcurrentCapturesOfOneStageSendOneReport)
{
    auto reporter = started();
    QSignalSpy queued(reporter.get(), &CrashReporter::reportQueued);
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&reporter, i] {
            // Eight threads compete for one stage, and exactly one may win. The check of the last
            // time and its update must therefore be one step, or two threads could both see the
            // stage as free.
            reporter->capture(failure(), stage(QStringLiteral("db_write")));
            // A stage of its own for each thread, so these eight reports must all get through.
            // With the single db_write report the total is 9.
            reporter->capture(failure(), stage(QStringLiteral("stage_%1").arg(i)));
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Reports from other threads are sent from the reporter's thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return queued.count() >= 1 + kThreads; }, 10000));
    // The wait ends as soon as the ninth report arrives. This handles what is still posted, so
    // that a surplus one shows up in the exact count below.
    QCoreApplication::processEvents();
    EXPECT_EQ(queued.count(), 1 + kThreads);
}

// --- Report content ---

TEST_F(CrashReporterTest, ExtrasBecomeTheExtraContextAndAreScrubbed)
{
    auto reporter = started();
    QSignalSpy queued(reporter.get(), &CrashReporter::reportQueued);
    reporter->capture(
        failure(QStringLiteral("cannot read /home/ann/Music/a.wav")),
        Extras{{QStringLiteral("stage"), QStringLiteral("track_analysis")},
               {QStringLiteral("file_ext"), QStringLiteral("wav")},
               {QStringLiteral("file_path"), QStringLiteral("/home/ann/Music/a.wav")}});
    reporter->capture(failure(), Extras{});
    reporter->capture(failure());
    ASSERT_EQ(queued.count(), 3);

    const QJsonObject first = queued.at(0).at(0).toJsonObject();
    // The stage and the file extension are kept, while the full path is dropped together with its
    // key.
    EXPECT_EQ(extraContext(first),
              (QJsonObject{{QStringLiteral("stage"), QStringLiteral("track_analysis")},
                           {QStringLiteral("file_ext"), QStringLiteral("wav")}}));
    const QJsonObject exception =
        first.value(QStringLiteral("exception")).toArray().at(0).toObject();
    // In running text the home folder is replaced and the part below it stays, so the message
    // remains useful without naming the account.
    EXPECT_EQ(exception.value(QStringLiteral("value")).toString(),
              QStringLiteral("cannot read <PATH>Music/a.wav"));
    EXPECT_EQ(exception.value(QStringLiteral("type")).toString(), QStringLiteral("database"));

    const QJsonObject contexts2 =
        queued.at(1).at(0).toJsonObject().value(QStringLiteral("contexts")).toObject();
    // Empty extras give an empty object, and a capture without extras has no such key. Looking at
    // the contexts directly is the only way to see this, because extraContext() returns an empty
    // object for both.
    EXPECT_TRUE(contexts2.contains(QStringLiteral("extra")));
    EXPECT_TRUE(contexts2.value(QStringLiteral("extra")).toObject().isEmpty());
    const QJsonObject contexts3 =
        queued.at(2).at(0).toJsonObject().value(QStringLiteral("contexts")).toObject();
    EXPECT_FALSE(contexts3.contains(QStringLiteral("extra")));
}

TEST_F(CrashReporterTest, MessageCaptureCarriesItsLevelAndScrubbedText)
{
    auto reporter = started();
    QSignalSpy queued(reporter.get(), &CrashReporter::reportQueued);
    // The replacement stops at a blank: "~/Music/a" is taken out and " b.wav" stays behind, as the
    // expected text shows.
    reporter->captureMessage(QStringLiteral("Loudness partially parsed for ~/Music/a b.wav"),
                             Severity::Warning, stage(QStringLiteral("loudness_parse")));
    ASSERT_EQ(queued.count(), 1);
    const QJsonObject report = queued.at(0).at(0).toJsonObject();
    EXPECT_EQ(report.value(QStringLiteral("level")).toString(), QStringLiteral("warning"));
    EXPECT_EQ(report.value(QStringLiteral("message")).toObject(),
              (QJsonObject{{QStringLiteral("formatted"),
                            QStringLiteral("Loudness partially parsed for <PATH> b.wav")}}));
    // A report carries either a message or an exception, and this is how the two kinds of capture
    // differ.
    EXPECT_FALSE(report.contains(QStringLiteral("exception")));
}

TEST_F(CrashReporterTest, BreadcrumbsRideAlongScrubbedAndBounded)
{
    auto reporter = started();
    QSignalSpy queued(reporter.get(), &CrashReporter::reportQueued);
    // Two kinds of scrubbing at once: the identifier inside the text is replaced by a placeholder,
    // while the title is removed from the data with its key.
    reporter->breadcrumb(QStringLiteral("analysis"),
                         QStringLiteral("Analysing 0F8FAD5B-D9CB-469F-A165-70867728950E"),
                         Severity::Info,
                         Extras{{QStringLiteral("file_ext"), QStringLiteral("flac")},
                                {QStringLiteral("track_title"), QStringLiteral("Secret")}});
    reporter->capture(failure());
    ASSERT_EQ(queued.count(), 1);
    const QJsonArray crumbs =
        queued.at(0).at(0).toJsonObject().value(QStringLiteral("breadcrumbs")).toArray();
    ASSERT_EQ(crumbs.size(), 1);
    const QJsonObject crumb = crumbs.at(0).toObject();
    EXPECT_EQ(crumb.value(QStringLiteral("category")).toString(), QStringLiteral("analysis"));
    EXPECT_EQ(crumb.value(QStringLiteral("level")).toString(), QStringLiteral("info"));
    EXPECT_EQ(crumb.value(QStringLiteral("message")).toString(), QStringLiteral("Analysing <ID>"));
    EXPECT_EQ(crumb.value(QStringLiteral("data")).toObject(),
              (QJsonObject{{QStringLiteral("file_ext"), QStringLiteral("flac")}}));

    // Writes ten more than the limit, numbered from 0 to the limit plus 9. The oldest have to give
    // way: with a limit of 100, for example, the last of 110 entries would read "109".
    for (int i = 0; i < CrashReporter::kMaxBreadcrumbs + 10; ++i) {
        reporter->breadcrumb(QStringLiteral("analysis"), QString::number(i), Severity::Info);
    }
    reporter->capture(failure());
    const QJsonArray bounded =
        queued.at(1).at(0).toJsonObject().value(QStringLiteral("breadcrumbs")).toArray();
    ASSERT_EQ(bounded.size(), CrashReporter::kMaxBreadcrumbs);
    EXPECT_EQ(bounded.last().toObject().value(QStringLiteral("message")).toString(),
              QString::number(CrashReporter::kMaxBreadcrumbs + 9));
}

// --- Preference ---

TEST_F(CrashReporterTest, PreferenceChangeIsStoredLoggedAndWaitsForTheNextLaunch)
{
    auto reporter = started();
    QSignalSpy queued(reporter.get(), &CrashReporter::reportQueued);
    reporter->setEnabledPreference(false);
    EXPECT_EQ(prefs.boolValue(kEnabledKey), false);
    // The setting is stored at once, but the running reporter keeps the decision it made at its
    // start and goes on sending.
    EXPECT_TRUE(reporter->isEnabled());
    reporter->capture(failure());
    EXPECT_EQ(queued.count(), 1);

    // Starts beside the first reporter and reads the changed setting. It also shows the other
    // direction: switching on does not wake a reporter that started off.
    auto off = started();
    EXPECT_FALSE(off->isEnabled());
    off->setEnabledPreference(true);
    EXPECT_FALSE(off->isEnabled());

    const auto lines = appLines();
    const QString changedOff =
        QStringLiteral("Crash reporting preference changed to false — restart to apply");
    const QString changedOn =
        QStringLiteral("Crash reporting preference changed to true — restart to apply");
    // The four lines in order are the first start, its change to false, the second start and its
    // change to true.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], std::make_pair(QStringLiteral("info"), changedOff));
    EXPECT_EQ(lines[2].second, QStringLiteral("Crash reporting disabled by user preference"));
    EXPECT_EQ(lines[3], std::make_pair(QStringLiteral("info"), changedOn));
    // The third launch applies the last change. Its own log line is not in the list, which was
    // taken before.
    EXPECT_TRUE(started()->isEnabled());
}

// --- With the error logger ---

TEST_F(CrashReporterTest, LogErrorLinesAlwaysAndReportsPerStage)
{
    auto reporter = started();
    // From here on logError leads to a report as well as a log line, with its first argument used
    // as the stage.
    reporter->attachToLogger();
    QSignalSpy queued(reporter.get(), &CrashReporter::reportQueued);
    Error cancelled = failure(QStringLiteral("cancelled"));
    cancelled.cancellation = true;

    Logger::database().logError(QStringLiteral("tracks_load"), failure());
    Logger::database().logError(QStringLiteral("tracks_load"), failure());
    Logger::database().logError(QStringLiteral("tags_load"), failure());
    Logger::analysis().logError(QStringLiteral("track_analysis"), cancelled);

    EXPECT_EQ(logs.entries(QStringLiteral("database")).size(), 3);
    EXPECT_EQ(logs.entries(QStringLiteral("analysis")).size(), 1);
    // Four errors were logged and two are reported: the repeated tracks_load falls within the same
    // minute, and the cancellation is not reported at all.
    ASSERT_EQ(queued.count(), 2);
    EXPECT_EQ(extraContext(queued.at(0).at(0).toJsonObject()),
              (QJsonObject{{QStringLiteral("stage"), QStringLiteral("tracks_load")}}));
    EXPECT_EQ(extraContext(queued.at(1).at(0).toJsonObject()),
              (QJsonObject{{QStringLiteral("stage"), QStringLiteral("tags_load")}}));

    // Logging must go on after the reporter has gone. If the logger kept its link, the next call
    // would reach a destroyed object.
    reporter.reset();  // detaches
    Logger::database().logError(QStringLiteral("submissions_load"), failure());
    EXPECT_EQ(logs.entries(QStringLiteral("database")).size(), 4);
}

// --- Delivery ---

TEST_F(CrashReporterTest, ReportsArePostedAsJsonWithTheKeyInAHeader)
{
    CrashReporterOptions o = options();
    // The key is given as the user part of the address, the form in which an endpoint is
    // configured. The checks below find it in a header, while the request's target holds the path
    // alone.
    o.endpoint = server
                     .url(QStringLiteral("/api/42/report"),
                          QStringLiteral("0123456789abcdef0123456789abcdef"))
                     .toString();
    auto reporter = started(std::move(o));
    ASSERT_TRUE(reporter->isEnabled());
    QSignalSpy queued(reporter.get(), &CrashReporter::reportQueued);
    QSignalSpy finished(reporter.get(), &CrashReporter::reportFinished);
    // Two different stages, because the clock stands still and a second report of one stage would
    // be dropped.
    reporter->capture(failure(), stage(QStringLiteral("tags_load")));
    reporter->capture(failure(), stage(QStringLiteral("tracks_load")));

    ASSERT_TRUE(server.waitForRequests(2));
    ASSERT_EQ(queued.count(), 2);
    QList<QJsonObject> bodies;
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.method, QByteArray("POST"));
        EXPECT_EQ(request.target, QByteArray("/api/42/report"));
        EXPECT_EQ(request.headers.value("content-type"), QByteArray("application/json"));
        EXPECT_EQ(request.headers.value("x-quelto-key"),
                  QByteArray("0123456789abcdef0123456789abcdef"));
        EXPECT_FALSE(request.headers.contains("authorization"));
        bodies.append(QJsonDocument::fromJson(request.body).object());
    }
    for (qsizetype i = 0; i < 2; ++i) {
        // The two requests may arrive in either order, so each queued report is looked for among
        // the bodies and not compared by position.
        EXPECT_TRUE(bodies.contains(queued.at(i).at(0).toJsonObject()));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, 10000));
    // The signal's second argument is the HTTP status.
    EXPECT_EQ(finished.at(0).at(1).toInt(), 200);
}

// --- Crash files of an earlier run ---

class CrashFileReportTest : public CrashReporterTest {
protected:
    // Leaves a file as an earlier run would, without raising a signal. Its release is 9.8 while
    // the fixture reports as 9.9, so a test can see which of the two a report carries.
    void leaveCrashFile(int signalNumber = SIGSEGV)
    {
        CrashFileTarget target;
        // The writer does not create its folder, so the folder has to exist before the file is
        // written.
        ASSERT_TRUE(QDir().mkpath(options().crashDirectory));
        ASSERT_TRUE(prepareCrashFileTarget(target, options().crashDirectory,
                                           QStringLiteral("9.8 (98)"),
                                           QStringLiteral("/home/ann/bin/quelto")));
        ASSERT_TRUE(writeCrashFile(target, signalNumber, 1767225600, 777));
    }
    qsizetype pending() const
    {
        return pendingCrashFiles(dir.filePath(QStringLiteral("crashes"))).size();
    }
};

TEST_F(CrashFileReportTest, NextLaunchSendsTheCrashAndRemovesTheFile)
{
    leaveCrashFile();
    // Built without started(), so that the spy is connected before start() begins to send.
    auto reporter = std::make_unique<CrashReporter>(prefs, options());
    QSignalSpy finished(reporter.get(), &CrashReporter::reportFinished);
    reporter->start();
    ASSERT_TRUE(server.waitForRequests(1));
    const QJsonObject report = QJsonDocument::fromJson(server.requests()[0].body).object();
    EXPECT_EQ(report.value(QStringLiteral("level")).toString(), QStringLiteral("fatal"));
    // Release and time come from the file, so the crash counts for the version that crashed and
    // not for the one that sends it.
    EXPECT_EQ(report.value(QStringLiteral("release")).toString(), QStringLiteral("9.8 (98)"));
    EXPECT_EQ(report.value(QStringLiteral("timestamp")).toString(),
              QStringLiteral("2026-01-01T00:00:00Z"));
    const QJsonObject exception =
        report.value(QStringLiteral("exception")).toArray().at(0).toObject();
    EXPECT_EQ(exception.value(QStringLiteral("type")).toString(), QStringLiteral("SIGSEGV"));
    EXPECT_EQ(exception.value(QStringLiteral("value")).toString(),
              QStringLiteral("Fatal signal 11 (SIGSEGV)"));
    const QJsonObject image = report.value(QStringLiteral("debug_meta"))
                                  .toObject()
                                  .value(QStringLiteral("images"))
                                  .toArray()
                                  .at(0)
                                  .toObject();
    // The executable's path passes through the same scrubbing as other texts and loses its home
    // folder.
    EXPECT_EQ(image.value(QStringLiteral("code_file")).toString(),
              QStringLiteral("<PATH>bin/quelto"));
    // The crash file holds no install id; the report takes that of the reporter that sends it.
    EXPECT_EQ(
        report.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString(),
        reporter->anonymousInstallID());

    // The file may go only once delivery is confirmed, so the count is read after the finished
    // signal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 10000));
    EXPECT_EQ(pending(), 0);
}

TEST_F(CrashFileReportTest, UndeliveredCrashStaysForTheNextLaunch)
{
    leaveCrashFile();
    // The server answers but does not accept. The signal still comes, with the failing status, and
    // the file has to survive for another attempt.
    server.setStatus(503);
    auto reporter = std::make_unique<CrashReporter>(prefs, options());
    QSignalSpy finished(reporter.get(), &CrashReporter::reportFinished);
    reporter->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 10000));
    EXPECT_EQ(finished.at(0).at(1).toInt(), 503);
    EXPECT_EQ(pending(), 1);
}

TEST_F(CrashFileReportTest, OptedOutOrUnreadableCrashFilesAreDropped)
{
    leaveCrashFile();
    prefs.setValue(kEnabledKey, false);
    // A start with reporting switched off by the user deletes the file unsent, so turning it on
    // later does not send an old crash.
    started();
    EXPECT_EQ(pending(), 0);

    // Reporting is on again for the second half, so the junk file is dropped for its content and
    // not for the preference.
    prefs.remove(kEnabledKey);
    QFile junk(dir.filePath(QStringLiteral("crashes/crash-1.crash")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a crash file");
    // Closing writes the buffered text to disk before the reporter looks at the file.
    junk.close();
    auto reporter = started();
    EXPECT_EQ(pending(), 0);
    // Covers both halves: neither the declined crash nor the unreadable file reached the server.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CrashFileReportTest, UnconfiguredBuildLeavesCrashFilesAlone)
{
    leaveCrashFile();
    CrashReporterOptions o = options();
    // Without an endpoint there is no user decision to respect, so the file stays for a build that
    // can send it. That separates this case from opting out, where it is deleted.
    o.endpoint.clear();
    started(std::move(o));
    EXPECT_EQ(pending(), 1);
}

TEST_F(CrashReporterTest, AMissingHelpDocumentIsLoggedPerClickAndReportedOncePerMinute)
{
    auto reporter = started();
    // The document code only logs its error; this link is what turns that line into a report.
    reporter->attachToLogger();
    QSignalSpy queued(reporter.get(), &CrashReporter::reportQueued);
    QTemporaryDir noDocuments;
    bool opened = false;
    const auto click = [&] {
        openBundledPDF(QString::fromLatin1(kFaq), {noDocuments.path()}, [&opened](const QUrl&) {
            opened = true;
            return true;
        });
    };
    const auto t0 = now;
    // Seconds after the first click and the reports expected by then. At 59 the minute since the
    // first report is not over; at 61 it is, and a second one goes out.
    const std::pair<std::chrono::seconds, int> clicks[] = {{0s, 1}, {1s, 1}, {59s, 1}, {61s, 2}};
    int lines = 0;
    for (const auto& [offset, reports] : clicks) {
        SCOPED_TRACE(offset.count());
        now = t0 + offset;
        click();
        ++lines;
        // The log grows by one line with each click, four in the end, while the reports stop at
        // two. Limiting reports must not thin out the log.
        EXPECT_EQ(logs.messages(QStringLiteral("app"), QStringLiteral("help_pdf_missing")),
                  QStringList(lines, QStringLiteral("help_pdf_missing: Bundled PDF missing: quelto-faq.pdf")));
        EXPECT_EQ(queued.count(), reports);
    }
    EXPECT_FALSE(opened);
    // The stage in the report is the prefix of the log line, and the limit is counted under that
    // name.
    EXPECT_EQ(extraContext(queued.at(0).at(0).toJsonObject()),
              (QJsonObject{{QStringLiteral("stage"), QStringLiteral("help_pdf_missing")}}));
}

}  // namespace
}  // namespace quelto::app
