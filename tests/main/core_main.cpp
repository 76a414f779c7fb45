#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStandardPaths>

#include "support/failure_summary.h"
#include "support/qt_message_guard.h"

int main(int argc, char** argv)
{
    // Keep tests away from the user's real library, settings and logs.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quelto-tests"));
    testing::InitGoogleTest(&argc, argv);
    quelto::testing_support::installQtMessageGuard();
    quelto::testing_support::installFailureSummary();
    return RUN_ALL_TESTS();
}
