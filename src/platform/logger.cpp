/*
 * Writes log lines to stderr and, while a session file is open, to that file as JSON, with
 * registered private texts replaced by salted hashes. All handles share one LogState behind a
 * mutex; a handle itself holds only its category. log() copies the loggers and private texts under
 * the lock, then masks and writes outside it. Private texts must be registered before the messages
 * that contain them are logged.
 */
#include "platform/logger.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringList>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "platform/state_paths.h"
#include "platform/values.h"

namespace quelto {

namespace {

struct LogState {
    // Guards every other field; each function below that reads or changes one takes it first.
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> stderrLogger;
    std::shared_ptr<spdlog::logger> fileLogger;
    QString filePath;
    Logger::ErrorReporter reporter;
    QStringList privateTexts;  // longest first, so a nested path is masked as a whole
};

// Built on first use, so logging also works while other static objects are still being set up.
LogState& state()
{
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
    // Default sits between info and error, so it passes the info threshold of stderr. The JSON
    // line takes its name from levelName() and still says "default".
    case LogLevel::Default:
        return spdlog::level::warn;
    case LogLevel::Error:
        return spdlog::level::err;
    }
    return spdlog::level::info;
}

const QString kSessionPrefix = QStringLiteral("session-");
const QString kSessionSuffix = QStringLiteral(".jsonl");

// Keeps the newest `keep` session files of dir (by the unix time in their names).
void pruneSessionFiles(const QString& dir, int keep)
{
    const QStringList names = QDir(dir).entryList(
        {kSessionPrefix + QLatin1Char('*') + kSessionSuffix}, QDir::Files);
    std::vector<std::pair<qint64, QString>> dated;
    for (const QString& name : names) {
        // For "session-1767323045.jsonl" (24 characters) this takes 24 - 8 - 6 = 10 characters
        // from index 8. A name that parseInt rejects is neither counted nor removed.
        const auto time = parseInt(QStringView(name).mid(
            kSessionPrefix.size(), name.size() - kSessionPrefix.size() - kSessionSuffix.size()));
        if (time) {
            dated.emplace_back(*time, name);
        }
    }
    if (dated.size() <= static_cast<size_t>(keep)) {
        return;
    }
    // Pairs compare by time first, so the newest come first. With keep = 20 and 23 files, indexes
    // 20 to 22, the three oldest, are removed.
    std::sort(dated.begin(), dated.end(), std::greater<>());
    for (size_t i = static_cast<size_t>(keep); i < dated.size(); ++i) {
        QFile::remove(QDir(dir).filePath(dated[i].second));
    }
}

QString maskPrivateTexts(QString message, const QStringList& privateTexts)
{
    for (const QString& text : privateTexts) {
        if (message.contains(text)) {
            message.replace(text, Logger::maskedHash(text));
        }
    }
    return message;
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
    return stateDirectory() + QStringLiteral("/logs");
}

QString Logger::configure(const QString& logDir)
{
    LogState& s = state();
    // Held through the whole setup, so two calls cannot interleave. Each failing return comes
    // before fileLogger is replaced, so an earlier session file stays in use.
    std::lock_guard lock(s.mutex);
    if (!QDir().mkpath(logDir)) {
        return {};
    }
    // Two calls within the same second get the same path; both opens append, so the earlier lines
    // survive.
    const QString path = QDir(logDir).filePath(
        kSessionPrefix + QString::number(QDateTime::currentSecsSinceEpoch()) + kSessionSuffix);
    {
        // Create it private before the sink opens it: lines may name the user's files.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)
            || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            return {};
        }
    }
    try {
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.toStdString());
        // Built directly and not registered with spdlog, so a later configure() can use the same
        // name again.
        auto logger = std::make_shared<spdlog::logger>("quelto-file", sink);
        // The bare message is the whole line; a time or level prefix would break the JSON.
        logger->set_pattern("%v");
        logger->set_level(spdlog::level::debug);
        // Flushes after every line, so the last lines before a crash reach the file.
        logger->flush_on(spdlog::level::debug);
        s.fileLogger = logger;
        s.filePath = path;
    } catch (const spdlog::spdlog_ex&) {
        return {};
    }
    // Runs after the new file exists, so that file counts towards the limit.
    pruneSessionFiles(logDir, kKeptSessionFiles);
    return path;
}

QString Logger::sessionFilePath()
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.filePath;
}

void Logger::closeSessionFile()
{
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // A log() call on another thread may still hold a copy and finish its line; the file closes
    // with the last copy.
    s.fileLogger.reset();
    s.filePath.clear();
}

void Logger::addPrivateText(const QString& text)
{
    // An empty text is contained in every message and would put hashes all through it.
    if (text.isEmpty()) {
        return;
    }
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.privateTexts.contains(text)) {
        return;
    }
    s.privateTexts.append(text);
    // With "/data" and "/data/music", the message "/data/music/x" becomes one hash and "/x".
    // Replacing the shorter text first would leave "/music" readable.
    std::stable_sort(s.privateTexts.begin(), s.privateTexts.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

QString Logger::maskedHash(const QString& text)
{
    // A salt of this process only: a hash of a guessable path (a home folder) must not be
    // reversible by hashing guesses.
    static const QByteArray salt = [] {
        std::array<quint32, 4> words{};
        QRandomGenerator::system()->fillRange(words.data(), words.size());
        return QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words));
    }();
    const QByteArray digest =
        QCryptographicHash::hash(salt + text.toUtf8(), QCryptographicHash::Sha256);
    // 16 hex digits are the first 8 bytes of the digest.
    return QStringLiteral("<private:") + QString::fromLatin1(digest.toHex().left(16))
           + QLatin1Char('>');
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
    QStringList privateTexts;
    {
        std::lock_guard lock(s.mutex);
        // Created once and under the lock, because stderr_color_mt registers the name and throws
        // when it is taken. QUELTO_DEBUG_LOG is read only here, so changing it later has no
        // effect.
        if (!s.stderrLogger) {
            s.stderrLogger = spdlog::stderr_color_mt("quelto");
            s.stderrLogger->set_pattern("%H:%M:%S.%e %^%l%$ %v");
            s.stderrLogger->set_level(qEnvironmentVariableIsSet("QUELTO_DEBUG_LOG")
                                          ? spdlog::level::debug
                                          : spdlog::level::info);
        }
        // The copies keep both loggers alive if configure() or closeSessionFile() swaps them
        // during the write.
        file = s.fileLogger;
        err = s.stderrLogger;
        privateTexts = s.privateTexts;
    }
    const QString text = maskPrivateTexts(message, privateTexts);
    // The text is passed as an argument and not as the format string, so braces in a message are
    // written as they are.
    err->log(spdLevel(level), "[{}] {}", m_category.toStdString(), text.toStdString());
    if (file) {
        QJsonObject line;
        line.insert(QStringLiteral("time"),
                    QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        line.insert(QStringLiteral("level"), QString::fromLatin1(levelName(level)));
        line.insert(QStringLiteral("subsystem"), QString::fromLatin1(kSubsystem));
        line.insert(QStringLiteral("category"), m_category);
        line.insert(QStringLiteral("message"), text);
        // JSON escapes line breaks inside the message, so each entry stays on one line.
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
        // Copied out so that the call below runs unlocked: a reporter that logs would otherwise
        // block on this mutex, which is not recursive.
        reporter = s.reporter;
    }
    if (reporter) {
        reporter(error, {{QStringLiteral("stage"), stage}});
    }
}

}  // namespace quelto
