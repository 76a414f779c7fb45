/*
 * Sends a message to stderr through spdlog and, once configure() has opened a session file, also
 * to that file as one JSON object per line. The loggers, the file path and the error callback sit
 * in one process-wide state behind a single mutex. log() and logError() copy what they need under
 * the lock and use it after release, so slow writes and callbacks do not hold up other threads.
 * Messages logged before configure() reach stderr only.
 */
#include "app/logger.h"

#include <mutex>

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace quelto {

namespace {

// The mutex guards the other fields. stderrLogger stays null until the first log(), and fileLogger
// and filePath are set together by configure().
struct LogState {
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> stderrLogger;
    std::shared_ptr<spdlog::logger> fileLogger;
    QString filePath;
    Logger::ErrorReporter reporter;
};

LogState& state()
{
    // A function-local static is built on first use, and the language makes that thread-safe, so
    // logging works however early it is called.
    static LogState s;
    return s;
}

const char* levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Default:
        return "default";
    case LogLevel::Error:
        return "error";
    }
    return "default";
}

spdlog::level::level_enum spdLevel(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return spdlog::level::debug;
    case LogLevel::Info:
        return spdlog::level::info;
    // Default ranks as a warning in spdlog, so a notice() shows as "warning" on stderr while
    // levelName() writes "default" in the file.
    case LogLevel::Default:
        return spdlog::level::warn;
    case LogLevel::Error:
        return spdlog::level::err;
    }
    return spdlog::level::info;
}

}  // namespace

Logger::Logger(QString category)
    : m_category(std::move(category))
{
}

const Logger& Logger::imports()
{
    static const Logger l(QStringLiteral("imports"));
    return l;
}
const Logger& Logger::analysis()
{
    static const Logger l(QStringLiteral("analysis"));
    return l;
}
const Logger& Logger::playback()
{
    static const Logger l(QStringLiteral("playback"));
    return l;
}
const Logger& Logger::database()
{
    static const Logger l(QStringLiteral("database"));
    return l;
}
const Logger& Logger::bookmarks()
{
    static const Logger l(QStringLiteral("bookmarks"));
    return l;
}
const Logger& Logger::app()
{
    static const Logger l(QStringLiteral("app"));
    return l;
}

QString Logger::defaultLogDir()
{
    // Qt 6.4 has no state location: follow the XDG rule by hand.
    if (QStandardPaths::isTestModeEnabled()) {
        // Test mode points this location away from the user's real data, so test runs leave the
        // normal logs alone.
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
               + QStringLiteral("/quelto-state/logs");
    }
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset variable reads as empty. A relative value such as "state" is ignored too, giving
    // ~/.local/state/quelto/logs.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return base + QStringLiteral("/quelto/logs");
}

QString Logger::configure(const QString& logDir)
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // mkpath also succeeds when the folder already exists. On this or the later failure the state
    // keeps its earlier logger and path.
    if (!QDir().mkpath(logDir)) {
        return {};
    }
    const QString path = QDir(logDir).filePath(
        QStringLiteral("session-%1.jsonl").arg(QDateTime::currentSecsSinceEpoch()));
    try {
        // The sink opens the file here and throws when it cannot, so the state below changes only
        // with an open file. The _mt sink has its own lock, which log() needs as it writes outside
        // the state mutex.
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.toStdString());
        auto logger = std::make_shared<spdlog::logger>("quelto-file", sink);
        // Only the bare message is written; any prefix would break the JSON line.
        logger->set_pattern("%v");
        logger->set_level(spdlog::level::debug);
        logger->flush_on(spdlog::level::debug);
        s.fileLogger = logger;
        s.filePath = path;
    } catch (const spdlog::spdlog_ex&) {
        return {};
    }
    return path;
}

QString Logger::sessionFilePath()
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.filePath;
}

void Logger::setErrorReporter(ErrorReporter reporter)
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.reporter = std::move(reporter);
}

void Logger::log(LogLevel level, const QString& message) const
{
    LogState& s = state();
    std::shared_ptr<spdlog::logger> file;
    std::shared_ptr<spdlog::logger> err;
    {
        std::lock_guard lock(s.mutex);
        // stderr_color_mt registers the name globally and throws on a duplicate, so the null test
        // and the lock must ensure a single creation.
        if (!s.stderrLogger) {
            s.stderrLogger = spdlog::stderr_color_mt("quelto");
            s.stderrLogger->set_pattern("%H:%M:%S.%e %^%l%$ %v");
            // Only the variable's presence counts, so even "0" turns debug on. It is read once, at
            // the first message.
            s.stderrLogger->set_level(qEnvironmentVariableIsSet("QUELTO_DEBUG_LOG")
                                          ? spdlog::level::debug
                                          : spdlog::level::info);
        }
        file = s.fileLogger;
        err = s.stderrLogger;
    }
    const std::string text = message.toStdString();
    // The message goes in as an argument, not as the format string, so braces in it are printed as
    // they are.
    err->log(spdLevel(level), "[{}] {}", m_category.toStdString(), text);
    if (file) {
        QJsonObject line;
        line.insert(QStringLiteral("time"),
                    QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        line.insert(QStringLiteral("level"), QString::fromLatin1(levelName(level)));
        line.insert(QStringLiteral("subsystem"), QString::fromLatin1(kSubsystem));
        line.insert(QStringLiteral("category"), m_category);
        line.insert(QStringLiteral("message"), message);
        // Compact JSON escapes line breaks inside the message, which keeps each record on one
        // line.
        file->log(spdLevel(level), "{}",
                  QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString());
    }
}

void Logger::logError(const QString& stage, const Error& error) const
{
    log(LogLevel::Error, stage + QStringLiteral(": ") + error.description());
    ErrorReporter reporter;
    {
        LogState& s = state();
        std::lock_guard lock(s.mutex);
        reporter = s.reporter;
    }
    // Called without the lock: the mutex is not recursive, so a reporter that logs would otherwise
    // deadlock. An empty reporter is skipped.
    if (reporter) {
        reporter(error, {{QStringLiteral("stage"), stage}});
    }
}

}  // namespace quelto
