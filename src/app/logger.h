#pragma once

#include <functional>

#include <QMap>
#include <QString>

#include "platform/result.h"

namespace spdlog {
class logger;
}

namespace quelto {

enum class LogLevel { Debug, Info, Default, Error };

// One of the six log handles of the app. All share the subsystem "app.quelto.quelto" and differ
// by category. Lines go to stderr and to the session's JSON-lines file once configure() ran.
class Logger {
public:
    static constexpr auto kSubsystem = "app.quelto.quelto";

    static const Logger& imports();
    static const Logger& analysis();
    static const Logger& playback();
    static const Logger& database();
    static const Logger& bookmarks();
    static const Logger& app();

    // Opens the session file "session-<unix time>.jsonl" in logDir; returns its path, or an
    // empty text when the folder cannot be written (lines then go to stderr only).
    static QString configure(const QString& logDir);
    static QString sessionFilePath();
    static QString defaultLogDir();

    // Where logError hands its errors; the crash reporter installs itself here.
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
