#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/failure_summary.h"
#include "support/offscreen_screen.h"
#include "support/qt_message_guard.h"

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    // The offscreen platform's own screen (800 × 800) is smaller than the main window's default
    // 1,280 × 800, to which the window is fitted: the tests run on a desktop's screen instead,
    // as large as the windows they open. Tests of a smaller screen run a child on one of its own
    // (testing_support::offscreenPlatform).
    QTemporaryDir screenFolder;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        const QString desktop =
            quelto::testing_support::offscreenPlatform(screenFolder.path(), QSize(1920, 1080));
        qputenv("QT_QPA_PLATFORM", desktop.isEmpty() ? QByteArray("offscreen") : desktop.toUtf8());
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelto-tests"));
    testing::InitGoogleTest(&argc, argv);
    quelto::testing_support::installQtMessageGuard();
    quelto::testing_support::installFailureSummary();
    return RUN_ALL_TESTS();
}
