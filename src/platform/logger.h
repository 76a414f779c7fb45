#pragma once

#include <functional>

#include <QMap>
#include <QString>

#include "platform/result.h"

namespace spdlog {
class logger;
}

namespace quelto {

// debug: per-item detail; info: routine events; default: recoveries worth noticing;
// error: failures.
enum class LogLevel { Debug, Info, Default, Error };

// One of the six log handles of the app. All share the subsystem "app.quelto.quelto" and differ
// by category. Each line goes to stderr (info and above, debug too with QUELTO_DEBUG_LOG set)
// and, once configure() ran, to the session file as one JSON object a line:
//   {"time":"2026-01-02T03:04:05.678Z","level":"error","subsystem":"app.quelto.quelto",
//    "category":"database","message":"tracks_load: ..."}
// Every member is safe to call from any thread.
class Logger {
public:
    static constexpr auto kSubsystem = "app.quelto.quelto";
    // Older session files beyond this many are removed when a new session starts.
    static constexpr int kKeptSessionFiles = 20;

    static const Logger& imports();
    static const Logger& analysis();
    static const Logger& playback();
    static const Logger& database();
    static const Logger& bookmarks();
    static const Logger& app();

    // Opens the session file "session-<unix time>.jsonl" (mode 0600) in logDir and prunes old
    // session files there; returns its path, or an empty text when the folder cannot be
    // written (lines then go to stderr only). A later call replaces the session file.
    static QString configure(const QString& logDir);
    static QString sessionFilePath();
    // Stops writing the session file (lines still go to stderr).
    static void closeSessionFile();
    // ~/.local/state/quelto/logs
    static QString defaultLogDir();

    // A text that must never appear in clear in any line (the library location): from now on
    // each occurrence in a message is written as maskedHash(text).
    static void addPrivateText(const QString& text);
    // "<private:0123456789abcdef>": a salted hash of text, the same for the same text within
    // one process, so lines can be matched up without revealing the value.
    static QString maskedHash(const QString& text);

    // Where logError hands its errors; the crash reporter installs itself here. The reporter
    // is called outside any lock of the logger, from the thread that logged.
    using ErrorReporter = std::function<void(const Error& error, const QMap<QString, QString>& extras)>;
    static void setErrorReporter(ErrorReporter reporter);

    const QString& category() const { return m_category; }

    void log(LogLevel level, const QString& message) const;
    void debug(const QString& message) const { log(LogLevel::Debug, message); }
    void info(const QString& message) const { log(LogLevel::Info, message); }
    void notice(const QString& message) const { log(LogLevel::Default, message); }
    void error(const QString& message) const { log(LogLevel::Error, message); }

    // Writes "<stage>: <description>" at error level, then hands the error to crash
    // reporting with {"stage": stage}. Never fails.
    void logError(const QString& stage, const Error& error) const;

    explicit Logger(QString category);

private:
    QString m_category;
};

}  // namespace quelto
