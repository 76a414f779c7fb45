#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "app/app_context.h"
#include "app/updater_controller.h"
#include "support/crash_options.h"
#include "ui/system_colors.h"

namespace quelto::testing_support {

// The app's services as main() builds them, over a test's temporary folder: the given settings
// file and library folder, crash reports and staging copies in folders of their own inside `dir`.
inline std::unique_ptr<app::AppContext> makeTestAppContext(const QTemporaryDir& dir,
                                                           const QString& settingsFile,
                                                           const QString& libraryFolder)
{
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temp);  // the system's is always there
    return std::make_unique<app::AppContext>(app::AppContext::Options{
        settingsFile, libraryFolder, temp, testCrashOptions(dir.filePath(QStringLiteral("crashes"))),
        app::UpdaterController::Options{}});
}

// A dark desktop with a blue accent, the same on every machine: the shell's colours do not follow
// the machine that runs the tests.
class DarkDesktopColors final : public ui::SystemColorSource {
public:
    QColor accent() const override { return QColor(0x0A, 0x84, 0xFF); }
    QColor selection() const override { return accent(); }
    ui::theme::Appearance appearance() const override { return ui::theme::Appearance::Dark; }
};

}  // namespace quelto::testing_support
