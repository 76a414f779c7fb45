#include <QApplication>
#include <QIcon>
#include <csignal>

#include "build_config.h"
#include "app/app_context.h"
#include "platform/logger.h"
#include "platform/version.h"
#include "app/views/app_shell.h"
#include "ui/application_look.h"

int main(int argc, char** argv)
{
    // A write to a pipe whose reader has gone fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelto"));
    QApplication::setApplicationDisplayName(QStringLiteral("QUELTO"));
    QApplication::setApplicationVersion(quelto::appVersionString());
    QApplication::setDesktopFileName(QStringLiteral("quelto"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("quelto"),
                         QIcon(QStringLiteral(QUELTO_SOURCE_DIR "/data/icons/quelto.svg"))));

    // A second launch on a library that a running QUELTO holds only brings that window to the
    // front.
    quelto::app::AppContext::Options options = quelto::app::AppContext::defaultOptions();
    if (quelto::app::AppContext::handOverToRunningInstance(options)) {
        return 0;
    }

    quelto::ui::setUpApplicationLook();

    quelto::Logger::configure(quelto::Logger::defaultLogDir());
    quelto::Logger::app().info(
        QStringLiteral("QUELTO %1 starting").arg(quelto::appVersionString()));

    quelto::app::AppContext context(std::move(options));
    quelto::app::AppShell shell(context);
    context.start();
    shell.show();
    return app.exec();
}
