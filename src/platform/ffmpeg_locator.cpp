/*
 * Tests candidate places on disk one after another and returns the first usable path; an unusable
 * one is passed over silently, and only when all fail does the caller get an error.
 */
#include "platform/ffmpeg_locator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quelto {

namespace {

const QString kExecutableName = QStringLiteral("ffmpeg");

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    // Folders usually carry the execute bit too, so isFile() is what turns them away.
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

}  // namespace

FfmpegSearch FfmpegSearch::current()
{
    FfmpegSearch search;
    if (QCoreApplication::instance() != nullptr) {
        search.applicationDir = QCoreApplication::applicationDirPath();
    }
    search.overridePath = qEnvironmentVariable(FfmpegLocator::kOverrideVariable);
    return search;
}

Result<QString> FfmpegLocator::locate(const FfmpegSearch& search)
{
    // An empty folder must be skipped: QDir would read it as the working directory.
    if (!search.applicationDir.isEmpty()) {
        const QString beside = QDir(search.applicationDir).filePath(kExecutableName);
        if (isExecutableFile(beside)) {
            return beside;
        }
    }
    if (isExecutableFile(search.overridePath)) {
        // A relative override is resolved now, so a later change of working directory cannot
        // redirect it.
        return QFileInfo(search.overridePath).absoluteFilePath();
    }
    const QString onPath = QStandardPaths::findExecutable(kExecutableName, search.searchPaths);
    if (!onPath.isEmpty()) {
        return onPath;
    }
    return fail(QStringLiteral("ffmpeg"), 1,
                QStringLiteral("ffmpeg was not found beside QUELTO, at $%1 or on the PATH.")
                    .arg(QLatin1String(kOverrideVariable)));
}

// Nothing is escaped: "-a:b.mp3" becomes "file:-a:b.mp3".
QString FfmpegLocator::inputArgument(const QString& path) { return QStringLiteral("file:") + path; }

}  // namespace quelto
