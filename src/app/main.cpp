#include <csignal>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "app/logger.h"
#include "app/version.h"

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

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("QUELTO"));
    window.resize(1280, 800);
    window.setCentralWidget(new QLabel(QStringLiteral("QUELTO"), &window));
    window.show();
    return app.exec();
}
