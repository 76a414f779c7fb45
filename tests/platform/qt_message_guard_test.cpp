/*
 * Checks that Qt warnings about threads and connections become test failures while other warnings
 * do not. A table of texts goes through the classifier, and the failing ones also through
 * qWarning; two further tests provoke real warnings in Qt. The gtest-spi macros catch the expected
 * failures, so a test passes when the failure is raised. Nothing here installs the guard, so it
 * has to be active already.
 */
#include <thread>

#include <QDebug>
#include <QObject>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/qt_message_guard.h"

namespace quelto::testing_support {
namespace {

struct WarningCase {
    const char* text;
    bool fails;
};

// Texts as Qt prints them, and warnings that must stay harmless.
constexpr WarningCase kWarnings[] = {
    {"QObject::startTimer: Timers cannot be started from another thread", true},
    {"QObject::killTimer: Timers cannot be stopped from another thread", true},
    {"QObject: Cannot create children for a parent that is in a different thread.\n"
     "(Parent is QObject(0x1), parent's thread is QThread(0x2), current thread is QThread(0x3)",
     true},
    {"QSocketNotifier: Socket notifiers cannot be enabled or disabled from another thread", true},
    {"QObject::connect: No such signal QObject::gone()", true},
    {"QObject::connect: No such slot QObject::gone()", true},
    {"QObject::connect: Cannot queue arguments of type 'Thing'\n"
     "(Make sure 'Thing' is registered using qRegisterMetaType().)",
     true},
    {"QFont::setPointSizeF: Point size <= 0 (0.000000), must be greater than 0", false},
    {"QSqlDatabasePrivate::removeDatabase: connection is still in use", false},
};

TEST(QtMessageGuard, ThreadAndConnectionWarningsFailTheTest)
{
    for (const WarningCase& warning : kWarnings) {
        SCOPED_TRACE(warning.text);
        EXPECT_EQ(isThreadOrConnectionWarning(QString::fromUtf8(warning.text)), warning.fails);
        if (warning.fails) {
            // noquote stops QDebug from quoting the text and escaping its line breaks.
            EXPECT_NONFATAL_FAILURE(qWarning().noquote() << QString::fromUtf8(warning.text),
                                    "Qt warning");
        }
    }
}

TEST(QtMessageGuard, TimerStartedFromAnotherThreadFails)
{
    QTimer timer;  // belongs to this thread
    timer.setInterval(1000);
    // The warning is raised on the new thread, which the plain macro would not watch. Joining
    // inside the statement makes the failure arrive while it is still being caught.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(std::thread([&timer] { timer.start(); }).join(),
                                           "Timers cannot be started from another thread");
}

TEST(QtMessageGuard, ConnectToMissingSignalFails)
{
    QObject sender;
    QObject receiver;
    // String-based connections are resolved at run time, so the missing signal compiles.
    EXPECT_NONFATAL_FAILURE(
        QObject::connect(&sender, SIGNAL(gone()), &receiver, SLOT(deleteLater())),
        "No such signal");
}

}  // namespace
}  // namespace quelto::testing_support
