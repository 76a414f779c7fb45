#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include "platform/reporting_hooks.h"
#include "platform/result.h"

class QNetworkAccessManager;

namespace quelto {
class Preferences;
}

namespace quelto::app {

// Settings keys (stored, never rename).
inline constexpr auto kCrashReportingEnabledKey = "crashReportingEnabled";
inline constexpr auto kAnonymousInstallIdKey = "anonymousInstallID";

// "debug", "info", "warning", "error", "fatal"
QString severityName(Severity level);

struct CrashReporterOptions {
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Where reports are POSTed. Off when empty, when it holds the placeholder "TODO_DSN", or
    // when it is not an https address (plain http only to this computer). A user name in the
    // address (the service's public key) is sent as the X-Quelto-Key header, not in the URL.
    QString endpoint;
    // Where the fatal-signal handler leaves crash files for the next launch.
    QString crashDirectory;
    QString release;                  // appVersionString()
    Clock clock;                      // for the per-stage limit
    bool underTestRunner = false;     // reporting never starts under the test runner
    bool installCrashHandler = true;  // tests leave the process's signals alone
};

// The build's endpoint (QUELTO_CRASH_ENDPOINT), the state folder's "crashes", this version,
// the steady clock; underTestRunner follows QStandardPaths' test mode.
CrashReporterOptions defaultCrashReporterOptions();

// Sends crash, failure and warning reports, scrubbed of personal data, as JSON to the
// configured endpoint. One per process, owned by the composition root; start() decides once
// whether reporting runs. capture(), captureMessage() and breadcrumb() may be called from any
// thread; reports are sent from the reporter's own thread.
class CrashReporter : public QObject {
    Q_OBJECT
public:
    static constexpr auto kEnvironment = "production";
    static constexpr auto kPlaceholder = "TODO_DSN";
    // One report per stage in this interval.
    static constexpr std::chrono::seconds kStageInterval{60};
    static constexpr int kMaxBreadcrumbs = 100;

    // The address reports go to, or nullopt when the endpoint means "reporting off".
    static std::optional<QUrl> reportUrl(const QString& endpoint);

    CrashReporter(Preferences& preferences, CrashReporterOptions options,
                  QObject* parent = nullptr);
    ~CrashReporter() override;

    // Once per process, on the owner's thread, before captures begin: reads the preference,
    // checks the endpoint, and when reporting runs installs the crash handler and sends the
    // crash files an earlier run left. Writes its decision to the "app" log.
    void start();
    bool isEnabled() const { return m_enabled.load(); }

    // Hooks that hand everything to this reporter, which must outlive every user of the hooks.
    ReportingHooks hooks();

    void breadcrumb(const QString& category, const QString& message, Severity level,
                    const std::optional<Extras>& data = std::nullopt);
    // Never reports a cancellation. Extras holding "stage" are limited to one report per stage
    // per kStageInterval; given extras (even empty) become the report's "extra" context.
    void capture(const Error& error, const std::optional<Extras>& extras = std::nullopt);
    void captureMessage(const QString& message, Severity level,
                        const std::optional<Extras>& extras = std::nullopt);

    // Stores the preference; takes effect at the next launch.
    void setEnabledPreference(bool enabled);
    // The stored install id, created (upper-case UUID) when there is none.
    QString anonymousInstallID();

    // Routes Logger::logError to capture(). The destructor undoes it: destroy the reporter only
    // after the threads that log have stopped.
    void attachToLogger();

Q_SIGNALS:
    // A scrubbed report handed to the network.
    void reportQueued(const QJsonObject& report);
    // The answer to one report: its HTTP status, or 0 when none came.
    void reportFinished(const QString& eventId, int httpStatus);

private:
    bool passesStageLimit(const std::optional<Extras>& extras);
    QJsonObject newReport(const QString& level, const std::optional<Extras>& extras) const;
    void send(const QJsonObject& report, const QString& crashFile = {});
    void sendPendingCrashFiles();
    void discardPendingCrashFiles();

    Preferences& m_preferences;
    CrashReporterOptions m_options;
    QNetworkAccessManager* m_network = nullptr;
    QUrl m_url;
    QString m_key;
    QString m_installId;  // set by start(), before captures begin
    bool m_started = false;
    bool m_attached = false;
    std::atomic<bool> m_enabled{false};

    mutable std::mutex m_mutex;  // guards the two below
    QHash<QString, std::chrono::steady_clock::time_point> m_lastCapturedAt;
    std::deque<QJsonObject> m_breadcrumbs;
};

}  // namespace quelto::app
