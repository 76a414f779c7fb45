/*
 * Puts a filter in front of Qt's process-wide message handler: every message is passed on first,
 * then its text is searched for fixed warning fragments, and a hit becomes a non-fatal gtest
 * failure.
 */
#include "support/qt_message_guard.h"

#include <array>

#include <QtGlobal>

#include <gtest/gtest.h>

namespace quelto::testing_support {

using namespace Qt::StringLiterals;

namespace {

QtMessageHandler g_previous = nullptr;

void guard(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_previous) {
        g_previous(type, context, message);
    }
    if (isThreadOrConnectionWarning(message)) {
        ADD_FAILURE() << "Qt warning: " << message.toStdString();
    }
}

}  // namespace

bool isThreadOrConnectionWarning(const QString& message)
{
    // QObject, QBasicTimer and QSocketNotifier thread checks; QObject::connect's lookups and
    // its queued argument types.
    static const std::array<QString, 7> fragments{
        u"Timers cannot be started from another thread"_s,
        u"Timers cannot be stopped from another thread"_s,
        u"Cannot create children for a parent that is in a different thread"_s,
        u"Socket notifiers cannot be enabled or disabled from another thread"_s,
        u"No such signal"_s,
        u"No such slot"_s,
        u"Cannot queue arguments"_s,
    };
    for (const QString& fragment : fragments) {
        // A substring is enough because Qt adds names around the fragment: "QObject::connect: No
        // such signal A::b()" still matches.
        if (message.contains(fragment)) {
            return true;
        }
    }
    return false;
}

void installQtMessageGuard()
{
    // Call this once per process: a second call would store guard itself in g_previous, and guard
    // would then call itself without end.
    g_previous = qInstallMessageHandler(guard);
}

}  // namespace quelto::testing_support
