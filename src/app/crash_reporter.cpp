/*
 * Builds JSON reports from errors, messages and the crash files of earlier runs, and posts them to
 * one endpoint. start() runs its checks once and raises m_enabled when the URL, network manager
 * and install id are ready; until then breadcrumb(), capture() and captureMessage() return without
 * effect. A capture passes the stage limit, gets a copy of the stored breadcrumbs from newReport()
 * and is handed to the reporter's own thread, where send() scrubs and posts it. Crash files go
 * through the same send(), which removes its file only after a final answer. m_mutex covers the
 * breadcrumbs and stage times, which capturing threads change.
 */
#include "app/crash_reporter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

#include "build_config.h"
#include "app/crash_file.h"
#include "app/crash_scrubber.h"
#include "platform/logger.h"
#include "app/network_address.h"
#include "platform/state_paths.h"
#include "platform/version.h"
#include "platform/preferences.h"
#include "platform/values.h"

namespace quelto::app {

namespace {

// In milliseconds, so 15 seconds. A transfer aborted by this limit before an answer came ends with
// status 0, which keeps a crash file for the next launch.
constexpr int kTransferTimeoutMs = 15000;
// Crash files kept for a later launch when the service cannot be reached.
constexpr int kMaxPendingCrashFiles = 10;

QJsonObject toJson(const Extras& extras)
{
    QJsonObject object;
    for (auto it = extras.begin(); it != extras.end(); ++it) {
        object.insert(it.key(), it.value());
    }
    return object;
}

// A crash file the service answered for (accepted, or refused for good) is done with.
bool crashFileIsDone(int httpStatus)
{
    const bool accepted = httpStatus >= 200 && httpStatus < 300;
    // 408 (request timeout) and 429 (too many requests) can succeed later, so they do not count as
    // refusals. For example 204 and 413 finish a file, while 0 (no answer), 302, 429 and 503 keep
    // it.
    const bool refused =
        httpStatus >= 400 && httpStatus < 500 && httpStatus != 408 && httpStatus != 429;
    return accepted || refused;
}

}  // namespace

QString severityName(Severity level)
{
    switch (level) {
        case Severity::Debug:
            return QStringLiteral("debug");
        case Severity::Info:
            return QStringLiteral("info");
        case Severity::Warning:
            return QStringLiteral("warning");
        case Severity::Error:
            return QStringLiteral("error");
        case Severity::Fatal:
            return QStringLiteral("fatal");
    }
    // Reached only for a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new severity is not handled.
    return QStringLiteral("error");
}

CrashReporterOptions defaultCrashReporterOptions()
{
    CrashReporterOptions options;
    options.endpoint = QString::fromUtf8(QUELTO_CRASH_ENDPOINT);
    options.crashDirectory = stateDirectory() + QStringLiteral("/crashes");
    options.release = appVersionString();
    options.clock = [] { return std::chrono::steady_clock::now(); };
    options.underTestRunner = QStandardPaths::isTestModeEnabled();
    return options;
}

std::optional<QUrl> CrashReporter::reportUrl(const QString& endpoint)
{
    if (endpoint.isEmpty() || endpoint.contains(QLatin1String(kPlaceholder))) {
        return std::nullopt;
    }
    // Strict mode rejects a malformed address instead of repairing it. The host is checked
    // separately because a URL can be valid without one, as a file URL is.
    const QUrl url(endpoint, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    if (!isSecureOrLoopback(url)) {
        return std::nullopt;
    }
    return url;
}

CrashReporter::CrashReporter(Preferences& preferences, CrashReporterOptions options,
                             QObject* parent)
    : QObject(parent), m_preferences(preferences), m_options(std::move(options))
{
    // Calling an empty std::function throws, and passesStageLimit() calls the clock without a
    // check, so options without a clock get the steady one.
    if (!m_options.clock) {
        m_options.clock = [] { return std::chrono::steady_clock::now(); };
    }
}

CrashReporter::~CrashReporter()
{
    // The logger's reporter is process-wide and its callback holds this object, so it must be
    // cleared before the object goes. The flag keeps a reporter that never attached from clearing
    // a callback set by another.
    if (m_attached) {
        Logger::setErrorReporter({});
    }
}

void CrashReporter::start()
{
    if (m_started) {
        return;
    }
    // Set before the checks, so a start that was turned down is not tried again in this run.
    m_started = true;
    const Logger& log = Logger::app();
    if (m_options.underTestRunner) {
        log.info(QStringLiteral("Crash reporting skipped (running under the test runner)"));
        return;
    }
    // This is the only early return that deletes waiting crash files; the others leave them on
    // disk for a later launch.
    if (m_preferences.boolValue(QLatin1String(kCrashReportingEnabledKey)) == false) {
        log.info(QStringLiteral("Crash reporting disabled by user preference"));
        discardPendingCrashFiles();
        return;
    }
    // A build without an endpoint is the ordinary "off" state, not a fault.
    if (m_options.endpoint.trimmed().isEmpty()) {
        log.info(QStringLiteral("Crash reporting off (no report endpoint in this build)"));
        return;
    }
    const std::optional<QUrl> url = reportUrl(m_options.endpoint);
    if (!url) {
        log.error(
            QStringLiteral("Crash reporting DSN not configured; skipping crash reporter init"));
        return;
    }
    // The user name is kept for the request header, then user name and password are both cleared
    // from the address that requests use.
    m_key = url->userName();
    m_url = *url;
    m_url.setUserInfo({});
    m_network = networkManagerFor(m_url, this);
    // A failed installation does not stop reporting: captures and older crash files are still
    // sent, but this run will leave no crash file of its own.
    if (m_options.installCrashHandler &&
        !installCrashHandler(m_options.crashDirectory, m_options.release)) {
        log.error(
            QStringLiteral("Crash handler not installed: the crash folder cannot be written"));
    }
    m_installId = anonymousInstallID();
    // Raised only after m_url, m_key, m_network and m_installId are set. Other threads test this
    // atomic before they read m_installId in newReport(), so setting it earlier would let them see
    // a half-prepared reporter.
    m_enabled = true;
    log.info(QStringLiteral("Crash reporting enabled (environment: %1)")
                 .arg(QLatin1String(kEnvironment)));
    sendPendingCrashFiles();
}

void CrashReporter::breadcrumb(const QString& category, const QString& message, Severity level,
                               const std::optional<Extras>& data)
{
    if (!isEnabled()) {
        return;
    }
    QJsonObject crumb{
        {QStringLiteral("timestamp"), isoNow()},
        {QStringLiteral("level"), severityName(level)},
        {QStringLiteral("category"), category},
        {QStringLiteral("message"), message},
    };
    if (data) {
        crumb.insert(QStringLiteral("data"), toJson(*data));
    }
    // Scrubbed before it is stored, so the queue holds no raw text, and before the lock is taken,
    // so other threads do not wait for the pattern matching.
    crumb = scrubBreadcrumb(crumb);
    std::lock_guard lock(m_mutex);
    m_breadcrumbs.push_back(crumb);
    // Drops from the front, so the newest entries stay: with 100 stored, the next one pushes out
    // the oldest.
    while (m_breadcrumbs.size() > static_cast<size_t>(kMaxBreadcrumbs)) {
        m_breadcrumbs.pop_front();
    }
}

void CrashReporter::capture(const Error& error, const std::optional<Extras>& extras)
{
    // The stage limit comes last because passing it records the time. Tested earlier, a cancelled
    // error would use up its stage's minute and hide a real failure after it.
    if (!isEnabled() || error.cancellation || !passesStageLimit(extras)) {
        return;
    }
    QJsonObject report = newReport(severityName(Severity::Error), extras);
    report.insert(QStringLiteral("exception"),
                  QJsonArray{QJsonObject{
                      {QStringLiteral("type"),
                       error.domain.isEmpty() ? QStringLiteral("Error") : error.domain},
                      {QStringLiteral("value"), error.description()},
                      {QStringLiteral("code"), error.code},
                  }});
    // Runs send() directly when called on the reporter's thread and queues it there otherwise,
    // since the network manager belongs to that thread. The report is captured by value and
    // complete, so later breadcrumbs do not get into it.
    QMetaObject::invokeMethod(this, [this, report] { send(report); });
}

void CrashReporter::captureMessage(const QString& message, Severity level,
                                   const std::optional<Extras>& extras)
{
    // Shares its stage times with capture(): a message for a stage blocks an error of the same
    // stage for the rest of the interval, and the other way round.
    if (!isEnabled() || !passesStageLimit(extras)) {
        return;
    }
    QJsonObject report = newReport(severityName(level), extras);
    // scrubEvent() cleans the message only in this object form; a plain string under "message"
    // would go out as it is.
    report.insert(QStringLiteral("message"), QJsonObject{{QStringLiteral("formatted"), message}});
    QMetaObject::invokeMethod(this, [this, report] { send(report); });
}

// Leaves m_enabled alone, so this run goes on as it started. After a change to false, the next
// start() also deletes the crash files still waiting.
void CrashReporter::setEnabledPreference(bool enabled)
{
    m_preferences.setValue(QLatin1String(kCrashReportingEnabledKey), enabled);
    m_preferences.sync();
    Logger::app().info(QStringLiteral("Crash reporting preference changed to %1 — restart to apply")
                           .arg(enabled ? QStringLiteral("true") : QStringLiteral("false")));
}

QString CrashReporter::anonymousInstallID()
{
    const QString key = QLatin1String(kAnonymousInstallIdKey);
    // An empty stored id counts as none and is replaced.
    if (const auto stored = m_preferences.stringValue(key); stored && !stored->isEmpty()) {
        return *stored;
    }
    const QString id = newUuid();
    m_preferences.setValue(key, id);
    return id;
}

void CrashReporter::attachToLogger()
{
    // May be attached before start(), because capture() ignores errors until reporting is enabled.
    Logger::setErrorReporter(
        [this](const Error& error, const Extras& extras) { capture(error, extras); });
    m_attached = true;
}

bool CrashReporter::passesStageLimit(const std::optional<Extras>& extras)
{
    if (!extras) {
        return true;
    }
    const auto stage = extras->constFind(QStringLiteral("stage"));
    if (stage == extras->constEnd()) {
        return true;
    }
    const auto now = m_options.clock();
    // Look-up and update happen under one lock, so two threads reporting the same stage at once
    // cannot both pass.
    std::lock_guard lock(m_mutex);
    const auto last = m_lastCapturedAt.constFind(*stage);
    // A refusal does not move the stored time, so a stage that fails constantly still reports
    // about once a minute. With a report at 0 s, one at 40 s is refused and one at 65 s passes and
    // becomes the new start; exactly 60 s passes too.
    if (last != m_lastCapturedAt.constEnd() && now - *last < kStageInterval) {
        return false;
    }
    m_lastCapturedAt.insert(*stage, now);
    return true;
}

QJsonObject CrashReporter::newReport(const QString& level,
                                     const std::optional<Extras>& extras) const
{
    QJsonArray breadcrumbs;
    {
        // The lock lasts only for the copy; the system queries below run without it.
        std::lock_guard lock(m_mutex);
        for (const QJsonObject& crumb : m_breadcrumbs) {
            breadcrumbs.append(crumb);
        }
    }
    QJsonObject contexts{
        {QStringLiteral("os"),
         QJsonObject{{QStringLiteral("name"), QSysInfo::productType()},
                     {QStringLiteral("version"), QSysInfo::productVersion()},
                     {QStringLiteral("kernel_version"), QSysInfo::kernelVersion()}}},
    };
    if (extras) {
        // Extras go in as a section of "contexts", where scrubEvent() applies the dictionary rules
        // to them.
        contexts.insert(QStringLiteral("extra"), toJson(*extras));
    }
    // The event id is 32 hex digits without hyphens, and send() reads it back for
    // reportFinished(). scrubEvent() does not visit "user", so the install id arrives unchanged.
    return QJsonObject{
        {QStringLiteral("event_id"), QUuid::createUuid().toString(QUuid::Id128)},
        {QStringLiteral("timestamp"), isoNow()},
        {QStringLiteral("level"), level},
        {QStringLiteral("platform"), QStringLiteral("native")},
        {QStringLiteral("environment"), QLatin1String(kEnvironment)},
        {QStringLiteral("release"), m_options.release},
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), m_installId}}},
        {QStringLiteral("breadcrumbs"), breadcrumbs},
        {QStringLiteral("contexts"), contexts},
    };
}

// Must run on the reporter's thread, after start() has set m_network. crashFile is empty for
// reports that have no file behind them.
void CrashReporter::send(const QJsonObject& unscrubbed, const QString& crashFile)
{
    // Each report leaves through here, so scrubbing at this point covers captures and crash files
    // alike.
    const QJsonObject report = scrubEvent(unscrubbed);
    Q_EMIT reportQueued(report);

    QNetworkRequest request(m_url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("quelto/") + m_options.release);
    if (!m_key.isEmpty()) {
        request.setRawHeader("X-Quelto-Key", m_key.toUtf8());
    }
    request.setTransferTimeout(kTransferTimeoutMs);
    // Redirects are not followed, so the report and the key header go to the configured address
    // only. A 3xx answer arrives as the final status and keeps a crash file.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply =
        m_network->post(request, QJsonDocument(report).toJson(QJsonDocument::Compact));
    const QString eventId = report.value(QStringLiteral("event_id")).toString();
    // With this object as context, the connection ends when the reporter is destroyed; a crash
    // file whose answer is still open then stays for the next launch.
    connect(reply, &QNetworkReply::finished, this, [this, reply, eventId, crashFile] {
        // Without an HTTP answer the attribute is invalid and converts to 0.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Deleted later, not at once, because the reply is still emitting the signal that runs
        // this code.
        reply->deleteLater();
        if (!crashFile.isEmpty()) {
            if (crashFileIsDone(status)) {
                QFile::remove(crashFile);
            } else {
                Logger::app().notice(QStringLiteral(
                    "Crash report from an earlier run not delivered; kept for the next launch"));
            }
        }
        Q_EMIT reportFinished(eventId, status);
    });
}

void CrashReporter::sendPendingCrashFiles()
{
    const QString& dir = m_options.crashDirectory;
    removeUnfinishedCrashFiles(dir);
    QStringList files = pendingCrashFiles(dir);
    // The list is oldest first, so the oldest files go: of 13 files, 3 are deleted and 10 are
    // reported.
    while (files.size() > kMaxPendingCrashFiles) {
        QFile::remove(files.takeFirst());
    }
    for (const QString& path : files) {
        const std::optional<CrashRecord> record = readCrashFile(path);
        if (!record) {
            Logger::app().notice(QStringLiteral("Unreadable crash file removed"));
            // Left in place, a broken file would be tried at every launch and take one of the kept
            // places.
            QFile::remove(path);
            continue;
        }
        const QString name = signalName(record->signalNumber);
        Logger::app().notice(QStringLiteral("Reporting a crash of an earlier run (%1)").arg(name));
        // newReport() describes the present run, so the values that belong to the crash are
        // overwritten below: this run's breadcrumbs are emptied, the time is that of the crash,
        // and the release is the one recorded, which may be older than this build. The system
        // details and install id stay those of the present run.
        QJsonObject report = newReport(severityName(Severity::Fatal), std::nullopt);
        report.insert(QStringLiteral("breadcrumbs"), QJsonArray());
        report.insert(QStringLiteral("timestamp"), isoTimestamp(record->time));
        if (!record->release.isEmpty()) {
            report.insert(QStringLiteral("release"), record->release);
        }
        // Signal 11, for instance, gives type "SIGSEGV" and value "Fatal signal 11 (SIGSEGV)".
        report.insert(
            QStringLiteral("exception"),
            QJsonArray{QJsonObject{
                {QStringLiteral("type"), name},
                {QStringLiteral("value"),
                 QStringLiteral("Fatal signal %1 (%2)").arg(record->signalNumber).arg(name)},
                {QStringLiteral("mechanism"),
                 QJsonObject{{QStringLiteral("type"), QStringLiteral("signal_handler")},
                             {QStringLiteral("handled"), false}}},
            }});
        if (!record->executable.isEmpty()) {
            report.insert(
                QStringLiteral("debug_meta"),
                QJsonObject{{QStringLiteral("images"),
                             QJsonArray{QJsonObject{
                                 {QStringLiteral("code_file"), record->executable},
                                 {QStringLiteral("name"), QFileInfo(record->executable).fileName()},
                             }}}});
        }
        // Does not wait for the answer, so several posts can be under way together; each reply
        // decides about its own file.
        send(report, path);
    }
}

void CrashReporter::discardPendingCrashFiles()
{
    // Clearing both kinds of file means that switching reporting on again later does not send
    // crashes from before.
    removeUnfinishedCrashFiles(m_options.crashDirectory);
    for (const QString& path : pendingCrashFiles(m_options.crashDirectory)) {
        QFile::remove(path);
    }
}

ReportingHooks CrashReporter::hooks()
{
    // These hooks pass extras as a plain value, never as nullopt, so reports made through them
    // always have an "extra" context and breadcrumbs always have "data", even if empty.
    ReportingHooks hooks;
    hooks.capture = [this](const Error& error, const Extras& extras) { capture(error, extras); };
    hooks.captureMessage = [this](const QString& message, Severity level, const Extras& extras) {
        captureMessage(message, level, extras);
    };
    hooks.breadcrumb = [this](const QString& category, const QString& message, Severity level,
                              const Extras& data) { breadcrumb(category, message, level, data); };
    return hooks;
}

}  // namespace quelto::app
