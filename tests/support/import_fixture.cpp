/*
 * Builds audio files with tags and covers for import tests, and gives those tests a fixture that
 * compares artwork in the database with artwork on disk. makeAudioFiles() puts all sines and cover
 * pictures into one ffmpeg command as inputs, then adds one output for each spec. The input order
 * matters, because each output picks its streams by input number. ImportTest::make() runs it in
 * the fixture's own folder.
 */
#include "support/import_fixture.h"

#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

#include "import/ffmpeg_tag_reader.h"
#include "support/tag_fixtures.h"

namespace quelto::test {

bool makeAudioFiles(const QString& dir, const std::vector<AudioSpec>& specs)
{
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"), QStringLiteral("-y")};
    for (const AudioSpec& spec : specs) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2")
                    .arg(spec.frequency)
                    .arg(spec.seconds);
    }
    // The folder must exist before the cover pictures are written into it.
    QDir().mkpath(dir);
    // One PNG input per cover colour, after the sines.
    QStringList covers;
    // A colour's position here is also its picture's position among the cover inputs, so both must
    // be added in step.
    QList<QRgb> colors;
    for (const AudioSpec& spec : specs) {
        // Specs that share a colour share one picture.
        if (!spec.cover || colors.contains(spec.coverColor.rgb())) {
            continue;
        }
        const QString cover =
            QDir(dir).filePath(QStringLiteral(".cover-%1.png").arg(colors.size()));
        QFile png(cover);
        if (!png.open(QIODevice::WriteOnly) || png.write(pngBytes(32, 32, spec.coverColor)) <= 0) {
            return false;
        }
        // Closing writes out what is still buffered, so ffmpeg finds the whole picture.
        png.close();
        args << QStringLiteral("-i") << cover;
        covers << cover;
        colors << spec.coverColor.rgb();
    }
    for (size_t i = 0; i < specs.size(); ++i) {
        const AudioSpec& spec = specs[i];
        const QString out = QDir(dir).filePath(spec.relativePath);
        QDir().mkpath(QFileInfo(out).absolutePath());
        args << QStringLiteral("-map") << QStringLiteral("%1:a").arg(i);
        if (spec.cover) {
            // The sines take the first inputs, one for each spec. With three specs, the second
            // colour is input 3 + 1 = 4 and is mapped as "4:v".
            const int coverInput =
                static_cast<int>(specs.size()) + int(colors.indexOf(spec.coverColor.rgb()));
            args << QStringLiteral("-map") << QStringLiteral("%1:v").arg(coverInput)
                 << QStringLiteral("-c:v") << QStringLiteral("copy");
            // The MP3 muxer stores a picture stream as an ID3 picture by itself; the other formats
            // need the mark to treat it as a cover.
            if (!out.endsWith(QStringLiteral(".mp3"))) {
                args << QStringLiteral("-disposition:v") << QStringLiteral("attached_pic");
            }
        }
        if (out.endsWith(QStringLiteral(".mp3"))) {
            args << QStringLiteral("-id3v2_version") << QStringLiteral("3")
                 << QStringLiteral("-b:a") << QStringLiteral("64k");
        }
        for (const auto& [key, value] : spec.tags) {
            args << QStringLiteral("-metadata") << QStringLiteral("%1=%2").arg(key, value);
        }
        // The path closes this output's options; those added after it belong to the next spec's
        // file.
        args << out;
    }
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    const bool ok = ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
                    ffmpeg.exitCode() == 0;
    if (!ok) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
    }
    // The pictures are only inputs, and are removed even after a failed run so that a scan of the
    // folder does not meet them.
    for (const QString& cover : covers) {
        QFile::remove(cover);
    }
    return ok;
}

}  // namespace quelto::test

namespace quelto::import {

// Members are built in the order the header declares them: settingsDir must stay before
// preferences, and preferences before reader, since each is used by the next.
ImportTest::ImportTest()
    : preferences(QDir(settingsDir.path()).filePath(QStringLiteral("settings.json"))),
      reader(systemFfmpegLookup(), &preferences)
{
}

QString ImportTest::filePath(const QString& relative) const
{
    return QDir(files.path()).filePath(relative);
}

void ImportTest::make(const std::vector<test::AudioSpec>& specs)
{
    // A fatal assertion leaves only this function, so the calling test goes on unless it checks
    // for the failure itself.
    ASSERT_TRUE(test::makeAudioFiles(files.path(), specs));
}

QStringList ImportTest::artworkRows()
{
    QStringList rows;
    const Result<void> read = pool().read([&](SQLite::Database& db) {
        SQLite::Statement query(
            db, "SELECT id, artwork_path FROM tracks WHERE artwork_path IS NOT NULL");
        while (query.executeStep()) {
            const QString id = QString::fromStdString(query.getColumn(0).getString());
            // For id "7", "artwork/7.jpg" is listed as "7.jpg", the form artworkFiles() returns.
            const QString path = QString::fromStdString(query.getColumn(1).getString());
            // A path of another form shows up as itself and fails the comparison.
            rows << (path == QStringLiteral("artwork/%1.jpg").arg(id) ? id + QStringLiteral(".jpg")
                                                                      : path);
        }
    });
    EXPECT_TRUE(read);
    // The query sets no order, so the rows are sorted to make the comparison stable.
    rows.sort();
    return rows;
}

QStringList ImportTest::artworkFiles()
{
    QStringList names =
        QDir(artworkFolder()).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    return names;
}

}  // namespace quelto::import
