#include <QApplication>
#include <QIcon>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "build_config.h"
#include "app/app_context.h"
#include "platform/ffmpeg_library.h"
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
    // The FFmpeg libraries load on a thread of their own, off the path to the first paint, so
    // they are ready by the time the analysis queue or a play needs them.
    quelto::ffmpeg::loadInBackground();
    const int status = app.exec();
    // Quitting: the work under way stops in order and every write ends. What is left is memory
    // (the window's, the library's tens of thousands of tracks and what the views keep about
    // them), which the system takes back with the process at once; freeing it object by object
    // held the exit for a second and more.
    context.shutDown();
    quelto::Logger::closeSessionFile();
    std::fflush(nullptr);
    std::_Exit(status);
}
