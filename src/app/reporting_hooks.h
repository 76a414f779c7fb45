#pragma once

#include <QString>
#include <functional>

#include "app/crash_reporter.h"
#include "platform/result.h"

namespace quelto::app {

// The crash-reporting calls a service makes besides Logger::logError, as callables, so the
// service does not hold the reporter itself and tests can watch what would be sent. Each member
// may be empty (nothing is sent); the calls never fail.
struct ReportingHooks {
    std::function<void(const Error& error, const Extras& extras)> capture;
    std::function<void(const QString& message, Severity level, const Extras& extras)>
        captureMessage;
    std::function<void(const QString& category, const QString& message, Severity level,
                       const Extras& data)>
        breadcrumb;

    // Hooks that hand everything to `reporter`, which must outlive every user of the hooks.
    static ReportingHooks to(CrashReporter& reporter)
    {
        ReportingHooks hooks;
        hooks.capture = [&reporter](const Error& error, const Extras& extras) {
            reporter.capture(error, extras);
        };
        hooks.captureMessage = [&reporter](const QString& message, Severity level,
                                           const Extras& extras) {
            reporter.captureMessage(message, level, extras);
        };
        hooks.breadcrumb = [&reporter](const QString& category, const QString& message,
                                       Severity level, const Extras& data) {
            reporter.breadcrumb(category, message, level, data);
        };
        return hooks;
    }

    void sendCapture(const Error& error, const Extras& extras) const
    {
        if (capture) {
            capture(error, extras);
        }
    }
    void sendMessage(const QString& message, Severity level, const Extras& extras) const
    {
        if (captureMessage) {
            captureMessage(message, level, extras);
        }
    }
    void leaveBreadcrumb(const QString& category, const QString& message, Severity level,
                         const Extras& data) const
    {
        if (breadcrumb) {
            breadcrumb(category, message, level, data);
        }
    }
};

}  // namespace quelto::app
