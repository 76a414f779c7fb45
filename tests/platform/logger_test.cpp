/*
 * Drives the process-wide Logger and checks its two outputs: JSON lines in a session file and
 * calls to an installed error reporter. LogCapture gives the path of the session file and reads
 * its lines back, while RecordingReporter collects what logError hands over. Session and reporter
 * are set through static functions and so are shared by the whole process; a test therefore starts
 * its own capture, and a recorder removes itself when it ends.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "platform/logger.h"
#include "platform/values.h"
#include "support/log_capture.h"

namespace quelto {
namespace {

using testing_support::LogCapture;

// One call to the reporter, held as copies because the handler receives references.
struct Reported {
    Error error;
    QMap<QString, QString> extras;
};

// Records what logError hands to crash reporting, for the length of one test.
class RecordingReporter {
public:
    // The handler captures this, so the recorder has to stay at the same address for as long as it
    // is installed.
    RecordingReporter()
    {
        Logger::setErrorReporter([this](const Error& e, const QMap<QString, QString>& x) {
            reported.append({e, x});
        });
    }
    // Members are destroyed after the destructor body, so the handler is gone before the list it
    // appends to.
    ~RecordingReporter() { Logger::setErrorReporter({}); }
    QList<Reported> reported;
};

TEST(LoggerTest, SessionFileHoldsOneJsonObjectPerLine)
{
    // Taken in whole seconds before the capture starts, so the number in the file name may equal
    // it but not be smaller.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    LogCapture capture;
    ASSERT_FALSE(capture.path().isEmpty());

    const QFileInfo info(capture.path());
    const QRegularExpression name(QStringLiteral(R"(^session-(\d+)\.jsonl$)"));
    const auto match = name.match(info.fileName());
    ASSERT_TRUE(match.hasMatch()) << info.fileName().toStdString();
    EXPECT_GE(match.captured(1).toLongLong(), before);
    // testAnyFlags is true if either bit is set, so neither the group nor others may read the log.
    EXPECT_FALSE(info.permissions().testAnyFlags(QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_EQ(Logger::sessionFilePath(), capture.path());

    Logger::database().debug(QStringLiteral("detail"));
    // The line break has to be escaped inside the JSON string; written raw, it would spread this
    // record over two lines and break the one-object-per-line format.
    Logger::database().info(QStringLiteral("routine \"quoted\"\nsecond line"));
    Logger::database().notice(QStringLiteral("recovered"));
    Logger::database().error(QStringLiteral("failed"));

    const QList<QJsonObject> lines = capture.lines();
    ASSERT_EQ(lines.size(), 4);
    // A notice appears in the file as level "default"; the other three levels carry the name of
    // their method.
    const QStringList levels{QStringLiteral("debug"), QStringLiteral("info"),
                             QStringLiteral("default"), QStringLiteral("error")};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].value(QStringLiteral("level")).toString(), levels[i]);
        EXPECT_EQ(lines[i].value(QStringLiteral("category")).toString(),
                  QStringLiteral("database"));
        EXPECT_EQ(lines[i].value(QStringLiteral("subsystem")).toString(),
                  QString::fromLatin1(Logger::kSubsystem));
        const auto time = parseIsoTimestamp(lines[i].value(QStringLiteral("time")).toString());
        ASSERT_TRUE(time);
        EXPECT_GE(time->toSecsSinceEpoch(), before);
    }
    EXPECT_EQ(lines[1].value(QStringLiteral("message")).toString(),
              QStringLiteral("routine \"quoted\"\nsecond line"));
}

TEST(LoggerTest, EachHandleWritesItsOwnCategory)
{
    LogCapture capture;
    // The handles are called in this order, so entry i of the file belongs to pair i.
    const std::vector<std::pair<const Logger*, QString>> handles{
        {&Logger::imports(), QStringLiteral("imports")},
        {&Logger::analysis(), QStringLiteral("analysis")},
        {&Logger::playback(), QStringLiteral("playback")},
        {&Logger::database(), QStringLiteral("database")},
        {&Logger::bookmarks(), QStringLiteral("bookmarks")},
        {&Logger::app(), QStringLiteral("app")},
    };
    for (const auto& [handle, category] : handles) {
        handle->info(QStringLiteral("hello"));
    }
    const QList<QJsonObject> lines = capture.lines();
    ASSERT_EQ(lines.size(), 6);
    for (size_t i = 0; i < handles.size(); ++i) {
        EXPECT_EQ(lines[static_cast<qsizetype>(i)].value(QStringLiteral("category")).toString(),
                  handles[i].second);
    }
    // The table above keeps handles by address, which needs the accessor to return the same object
    // on every call.
    EXPECT_EQ(&Logger::app(), &Logger::app());
}

TEST(LoggerTest, LogErrorWritesStageAndDescriptionAndReportsTheStage)
{
    struct Case {
        const char* stage;
        bool cancellation;
        const char* line;
    };
    // An empty stage keeps its separator, which gives ": disk I/O error". The third case shows
    // that the cancellation flag changes neither the level nor the text of the line.
    const Case cases[] = {
        {"tracks_load", false, "tracks_load: disk I/O error"},
        {"", false, ": disk I/O error"},
        {"track_analysis", true, "track_analysis: disk I/O error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        // Both helpers live inside the loop so that each case starts with a fresh capture and an
        // empty recorder; otherwise the sizes of 1 below would count earlier cases too.
        LogCapture capture;
        RecordingReporter reporter;
        Error error{QStringLiteral("database"), 10, QStringLiteral("disk I/O error"),
                    c.cancellation};
        Logger::database().logError(QString::fromUtf8(c.stage), error);

        const auto entries = capture.entries(QStringLiteral("database"));
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].first, QStringLiteral("error"));
        EXPECT_EQ(entries[0].second, QString::fromUtf8(c.line));
        // The reporter, not the logger, decides about cancellations.
        ASSERT_EQ(reporter.reported.size(), 1);
        EXPECT_EQ(reporter.reported[0].error.cancellation, c.cancellation);
        // The stage is the sole extra and is present even when it is empty.
        EXPECT_EQ(reporter.reported[0].extras,
                  (QMap<QString, QString>{{QStringLiteral("stage"), QString::fromUtf8(c.stage)}}));
    }
}

TEST(LoggerTest, LogErrorWithoutReporterStillWritesItsLine)
{
    LogCapture capture;
    // Clears the process-wide reporter explicitly, so the result does not depend on what ran
    // before.
    Logger::setErrorReporter({});
    Logger::app().logError(QStringLiteral("help_pdf_missing"),
                           Error{QStringLiteral("app"), 1, QStringLiteral("not found"), false});
    const auto entries = capture.entries(QStringLiteral("app"));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].second, QStringLiteral("help_pdf_missing: not found"));
}

TEST(LoggerTest, PrivateTextIsWrittenOnlyAsItsHash)
{
    LogCapture capture;
    QTemporaryDir libraryParent;
    const QString library = libraryParent.filePath(QStringLiteral("ann/quelto"));
    const QString other = libraryParent.filePath(QStringLiteral("bob"));
    // The shorter parent is registered first on purpose: replacing texts in order of registration
    // would mask ".../ann" and leave "/quelto" readable after it.
    Logger::addPrivateText(libraryParent.filePath(QStringLiteral("ann")));
    Logger::addPrivateText(library);

    Logger::database().info(QStringLiteral("Opening library at ") + library);
    Logger::imports().logError(QStringLiteral("artwork_update"),
                               Error{QStringLiteral("import"), 2,
                                     library + QStringLiteral("/artwork/x.jpg: denied"), false});
    // This path was never registered, so it has to reach the file unchanged.
    Logger::imports().info(QStringLiteral("Scanning ") + other);

    const QByteArray raw = capture.rawText();
    // Searches the bytes of the whole file, so the path may not turn up in another field either.
    EXPECT_FALSE(raw.contains(library.toUtf8()));
    // Equal text gives an equal hash, so one folder can be followed through a log without showing
    // its name. The hash can also be asked for a text that was not registered, as with the other
    // path below.
    const QString hash = Logger::maskedHash(library);
    EXPECT_TRUE(hash.startsWith(QStringLiteral("<private:")));
    EXPECT_EQ(hash, Logger::maskedHash(library));
    EXPECT_NE(hash, Logger::maskedHash(other));
    const QList<QJsonObject> lines = capture.lines();
    ASSERT_EQ(lines.size(), 3);
    // The longer registered text is masked as a whole, not as its registered parent plus rest.
    EXPECT_EQ(lines[0].value(QStringLiteral("message")).toString(),
              QStringLiteral("Opening library at ") + hash);
    // Masking covers the description given to logError as well, and replaces just the registered
    // part: the rest of the path stays readable.
    EXPECT_EQ(lines[1].value(QStringLiteral("message")).toString(),
              QStringLiteral("artwork_update: ") + hash + QStringLiteral("/artwork/x.jpg: denied"));
    EXPECT_EQ(lines[2].value(QStringLiteral("message")).toString(),
              QStringLiteral("Scanning ") + other);
}

TEST(LoggerTest, NewSessionKeepsOnlyTheNewestSessionFiles)
{
    QTemporaryDir dir;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Makes five files more than are kept, stamped 1000 seconds apart going back in time: i = 1 is
    // the newest of them and i = old the oldest.
    const int old = Logger::kKeptSessionFiles + 5;
    for (int i = 1; i <= old; ++i) {
        QFile f(dir.filePath(QStringLiteral("session-%1.jsonl").arg(now - 1000 * i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Lies in the same folder but does not match the session name pattern, so the cleanup has to
    // leave it alone.
    QFile unrelated(dir.filePath(QStringLiteral("quelto-log-export.txt")));
    ASSERT_TRUE(unrelated.open(QIODevice::WriteOnly));

    // The new session file counts towards the limit, so kKeptSessionFiles - 1 of the older ones
    // remain beside it.
    const QString path = Logger::configure(dir.path());
    // No LogCapture is used here, so the test closes the session itself.
    Logger::closeSessionFile();
    ASSERT_FALSE(path.isEmpty());

    const QStringList left =
        QDir(dir.path()).entryList({QStringLiteral("session-*.jsonl")}, QDir::Files);
    EXPECT_EQ(left.size(), Logger::kKeptSessionFiles);
    EXPECT_TRUE(left.contains(QFileInfo(path).fileName()));
    EXPECT_TRUE(left.contains(QStringLiteral("session-%1.jsonl").arg(now - 1000)));
    EXPECT_FALSE(left.contains(QStringLiteral("session-%1.jsonl").arg(now - 1000 * old)));
    EXPECT_TRUE(unrelated.exists());
}

TEST(LoggerTest, UnwritableFolderLeavesStderrOnly)
{
    QTemporaryDir dir;
    // A regular file stands where a folder is needed, so "file/logs" cannot be created. Unlike
    // removed permissions, this also holds when the tests run as root.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // An empty path is how configure tells that no session file was opened; logging afterwards
    // must still work.
    EXPECT_TRUE(Logger::configure(dir.filePath(QStringLiteral("file/logs"))).isEmpty());
    Logger::app().info(QStringLiteral("still fine"));
    Logger::closeSessionFile();
}

TEST(LoggerTest, ConcurrentLinesStayWhole)
{
    LogCapture capture;
    constexpr int kThreads = 6;
    constexpr int kLines = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Captures t by value, because the loop goes on changing it while the thread runs.
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                Logger::analysis().logError(
                    QStringLiteral("stage_%1").arg(t),
                    Error{QStringLiteral("x"), i, QStringLiteral("line %1").arg(i), false});
            }
        });
    }
    // All writers have to be finished before the file is read and its lines are counted.
    for (auto& thread : threads) {
        thread.join();
    }
    const QList<QJsonObject> lines = capture.lines();
    // Exactly 6 * 50 = 300 lines shows that none was lost and none was split into several.
    ASSERT_EQ(lines.size(), kThreads * kLines);
    for (const QJsonObject& line : lines) {
        EXPECT_TRUE(
            line.value(QStringLiteral("message")).toString().startsWith(QStringLiteral("stage_")));
    }
}

TEST(LoggerTest, DefaultLogFolderIsTheStateFolder)
{
    // Test mode keeps it away from the real ~/.local/state.
    EXPECT_TRUE(Logger::defaultLogDir().endsWith(QStringLiteral("/quelto-state/logs")));
}

}  // namespace
}  // namespace quelto
