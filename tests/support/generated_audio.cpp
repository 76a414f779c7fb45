#include "support/generated_audio.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace quelto::test {

QString generateWithFfmpeg(const QString& dir, const QString& fileName, const QStringList& input)
{
    const QString path = QDir(dir).filePath(fileName);
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                             QStringLiteral("error"), QStringLiteral("-y")} +
                     input + QStringList{path});
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed for %s: %s\n", qPrintable(fileName),
                     ffmpeg.readAllStandardError().constData());
        return {};
    }
    return path;
}

QString generateSine(const QString& dir, const QString& fileName, double seconds)
{
    return generateWithFfmpeg(
        dir, fileName,
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)});
}

QString sharedSine(const QString& fileName, double seconds)
{
    const QString dir = QDir::temp().filePath(QStringLiteral("quelto-test-audio"));
    const QString name = QStringLiteral("sine-%1s-%2").arg(seconds).arg(fileName);
    const QString path = QDir(dir).filePath(name);
    if (QFile::exists(path)) {
        return path;
    }
    QDir().mkpath(dir);
    // Made under a name of this process, then renamed: parallel test processes never see half a
    // file.
    const QString partial =
        QStringLiteral("partial-%1-%2").arg(QCoreApplication::applicationPid()).arg(name);
    const QString made = generateSine(dir, partial, seconds);
    if (made.isEmpty() || !QFile::rename(made, path)) {
        QFile::remove(made);
        return QFile::exists(path) ? path : QString();
    }
    return path;
}

QString writeFile(const QString& dir, const QString& fileName, const QByteArray& bytes)
{
    const QString path = QDir(dir).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        return {};
    }
    return path;
}

}  // namespace quelto::test
