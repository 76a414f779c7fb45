#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include "support/failure_summary.h"
#include "support/qt_message_guard.h"

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelto-tests"));
    testing::InitGoogleTest(&argc, argv);
    quelto::testing_support::installQtMessageGuard();
    quelto::testing_support::installFailureSummary();
    return RUN_ALL_TESTS();
}
