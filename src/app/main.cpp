#include <csignal>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "app/crash_reporter.h"
#include "app/logger.h"
#include "app/version.h"
#include "platform/preferences.h"

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelto"));
    QApplication::setApplicationDisplayName(QStringLiteral("QUELTO"));
    QApplication::setApplicationVersion(quelto::appVersionString());
    QApplication::setDesktopFileName(QStringLiteral("quelto"));

    quelto::Logger::configure(quelto::Logger::defaultLogDir());
    quelto::Logger::app().info(QStringLiteral("QUELTO %1 starting").arg(quelto::appVersionString()));

    quelto::Preferences prefs(quelto::Preferences::defaultFilePath());
    quelto::app::CrashReporter crashReporter(prefs, quelto::app::defaultCrashReporterOptions());
    crashReporter.attachToLogger();
    crashReporter.start();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("QUELTO"));
    window.resize(1280, 800);
    window.setCentralWidget(new QLabel(QStringLiteral("QUELTO"), &window));
    window.show();
    return app.exec();
}
