#include <csignal>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "app/crash_reporter.h"
#include "app/logger.h"
#include "app/version.h"
#include "platform/preferences.h"
#include "storage/database_bootstrap.h"
#include "storage/database_manager.h"

namespace {

QString describeState(const quelto::storage::DatabaseBootstrap& bootstrap)
{
    using State = quelto::storage::DatabaseBootstrap::State;
    switch (bootstrap.state()) {
    case State::Loading:
        return QStringLiteral("Opening Library…");
    case State::Ready:
        return QStringLiteral("Library open.");
    case State::Failed:
        return QStringLiteral("The library could not be opened.\n\n%1")
            .arg(bootstrap.error() ? bootstrap.error()->description() : QString());
    }
    return {};
}

}  // namespace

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

    quelto::storage::DatabaseManager database(quelto::storage::DatabaseManager::defaultLibraryFolder());
    quelto::storage::DatabaseBootstrap bootstrap(
        database, {.capture = [&crashReporter](const quelto::Error& error,
                                               const QMap<QString, QString>& extras) {
            crashReporter.capture(error, extras);
        }});

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("QUELTO"));
    window.resize(1280, 800);
    auto* status = new QLabel(&window);
    status->setAlignment(Qt::AlignCenter);
    status->setWordWrap(true);
    window.setCentralWidget(status);
    const auto refresh = [&] { status->setText(describeState(bootstrap)); };
    QObject::connect(&bootstrap, &quelto::storage::DatabaseBootstrap::stateChanged, &window, refresh);
    refresh();
    window.show();
    bootstrap.setup();
    refresh();

    const int code = app.exec();
    return code;
}
