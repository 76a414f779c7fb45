/*
 * Makes the audio files that tests read, mostly by running the ffmpeg executable on synthetic
 * lavfi sources. The sine, cover, varying-rate and cut-off builders only assemble arguments and
 * pass them to generateWithFfmpeg(), which runs the process and turns a failure into an empty
 * path. Callers must check for that empty path before using the file. The remaining helpers work
 * on plain files: one looks for an MP3 length header, one writes given bytes and one empties a
 * folder.
 */
#include "support/generated_audio.h"

#include <cstdio>

#include <ftw.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace quelto::test {

QString generateWithFfmpeg(const QString& dir, const QString& fileName, const QStringList& input)
{
    const QString path = QDir(dir).filePath(fileName);
    QProcess ffmpeg;
    // ffmpeg reads commands from its standard input, so it gets the null device and can neither
    // wait for keys nor take input meant for the test runner.
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    // The path comes last because ffmpeg applies options to the file that follows them. "-y"
    // overwrites an existing file instead of asking.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                             QStringLiteral("error"), QStringLiteral("-y")} +
                     input + QStringList{path});
    // The wait also returns false when ffmpeg could not be started, so a missing executable ends
    // here as well as a run longer than 30 s.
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

QString coveredSine(const QString& dir, const QString& fileName, const QStringList& codecs)
{
    // Input 0 is the sine and input 1 the picture, which the two maps rely on. At the source's
    // default 25 frames a second, 0.04 s is a single frame, as a cover needs.
    return generateWithFfmpeg(
        dir, fileName,
        QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("nullsrc=s=320x320:d=0.04,geq=lum='random(1)*255':cb=128:cr=128"),
                    QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-map"),
                    QStringLiteral("1:v")} +
            codecs + QStringList{QStringLiteral("-disposition:v"), QStringLiteral("attached_pic")});
}

QString sharedSine(const QString& fileName, double seconds)
{
    const QString dir = QDir::temp().filePath(QStringLiteral("quelto-test-audio"));
    // The length is part of the name, so different lengths do not share a file: 2 s of "a.flac"
    // becomes "sine-2s-a.flac".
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
    // The partial name still ends in the wanted extension, from which ffmpeg picks the format.
    const QString made = generateSine(dir, partial, seconds);
    // QFile::rename does not replace an existing file, so it fails when another process got there
    // first. This process then drops its own copy and returns the other's file; the result is
    // empty only if there is none.
    if (made.isEmpty() || !QFile::rename(made, path)) {
        QFile::remove(made);
        return QFile::exists(path) ? path : QString();
    }
    return path;
}

QString varyingRateMp3(const QString& dir, const QString& fileName, Mp3Start start,
                       bool xingHeader, const QStringList& extra)
{
    const QString silence = QStringLiteral("anullsrc=r=44100:cl=stereo:d=%1");
    const QString noise = QStringLiteral("anoisesrc=d=%1:r=44100:a=0.5,aformat=channel_layouts=stereo");
    const bool quiet = start == Mp3Start::Quiet;
    // The concat filter joins the inputs in the order given, so the first input decides whether
    // the file starts quiet or loud.
    QStringList arguments{QStringLiteral("-f"),
                          QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          quiet ? silence.arg(4) : noise.arg(10),
                          QStringLiteral("-f"),
                          QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          quiet ? noise.arg(20) : silence.arg(30),
                          QStringLiteral("-filter_complex"),
                          QStringLiteral("[0][1]concat=n=2:v=0:a=1"),
                          QStringLiteral("-c:a"),
                          QStringLiteral("libmp3lame"),
                          QStringLiteral("-q:a"),
                          QStringLiteral("0")};
    if (!xingHeader) {
        arguments << QStringLiteral("-write_xing") << QStringLiteral("0");
    }
    return generateWithFfmpeg(dir, fileName, arguments + extra);
}

bool hasMp3LengthHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QByteArray head = file.read(10);
    // Stays 0 when there is no ID3v2 tag, and the search then begins at the start of the file.
    qint64 firstFrame = 0;
    if (head.size() == 10 && head.startsWith("ID3")) {
        // The ID3v2 tag's size is stored in four bytes of seven bits each.
        for (int i = 6; i < 10; ++i) {
            firstFrame = (firstFrame << 7) | (static_cast<unsigned char>(head[i]) & 0x7f);
        }
        // The stored size leaves out the tag's own 10-byte header. Size bytes 0, 0, 2, 1 give 2 *
        // 128 + 1 = 257, so the first frame is looked for at 267.
        firstFrame += 10;
    }
    file.seek(firstFrame);
    const QByteArray frame = file.read(2048);  // more than the longest first frame
    return frame.contains("Xing") || frame.contains("Info") || frame.contains("VBRI");
}

QString cutOffFlac(const QString& dir, const QString& fileName, double seconds,
                   double keptFraction)
{
    const QString path = generateWithFfmpeg(
        dir, fileName,
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)});
    QFile file(path);
    // The empty path is tested first, so nothing is opened after a failed run. The new size is
    // rounded down: half of 100001 bytes keeps 50000.
    if (path.isEmpty() || !file.open(QIODevice::ReadWrite) ||
        !file.resize(qint64(double(file.size()) * keptFraction))) {
        return {};
    }
    return path;
}

QString writeFile(const QString& dir, const QString& fileName, const QByteArray& bytes)
{
    const QString path = QDir(dir).filePath(fileName);
    QFile file(path);
    // An existing file is emptied first, but a missing folder is not created; that and a short
    // write both give an empty path.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        return {};
    }
    return path;
}

void removeContentsByRawNames(const QString& dir)
{
    // Depth first, links not followed; the folder itself stays for its owner to remove.
    ::nftw(
        QFile::encodeName(dir).constData(),
        [](const char* path, const struct stat*, int, struct FTW* walk) {
            // Level 0 is `dir` itself, and its direct entries are level 1.
            if (walk->level > 0) {
                ::remove(path);
            }
            // Zero keeps the walk going, so an entry that could not be removed does not stop the
            // rest.
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace quelto::test
