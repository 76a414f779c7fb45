#pragma once

#include <functional>

#include <QMap>
#include <QString>

#include "platform/result.h"

namespace quelto {

enum class Severity { Debug, Info, Warning, Error, Fatal };

using Extras = QMap<QString, QString>;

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

}  // namespace quelto
