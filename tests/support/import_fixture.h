#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <utility>
#include <vector>

#include "import/metadata_reader.h"
#include "platform/preferences.h"
#include "support/storage_fixture.h"

namespace quelto::test {

// One audio file to make with ffmpeg: a sine of its own frequency (so contents differ), its
// length, the tags to write and whether to embed a small PNG cover of one colour.
struct AudioSpec {
    QString relativePath;  // "a.mp3", "sub/b.flac"; folders are made
    int frequency = 440;
    double seconds = 2.0;
    QList<std::pair<QString, QString>>
        tags;  // ffmpeg -metadata keys: title, artist, publisher, genre, TBPM...
    bool cover = false;
    QColor coverColor = QColor(20, 120, 200);
};

// Makes every file in one ffmpeg run. False (with ffmpeg's error printed) when it failed.
bool makeAudioFiles(const QString& dir, const std::vector<AudioSpec>& specs);

}  // namespace quelto::test

namespace quelto::import {

// A migrated library, a folder for audio files, a settings file and a metadata reader, fresh
// for each test.
class ImportTest : public storage::StorageTest {
protected:
    ImportTest();

    QString filePath(const QString& relative) const;
    QString artworkFolder() { return library.manager().artworkFolder(); }
    // Makes the files under filesDir(); fails the test when ffmpeg fails.
    void make(const std::vector<test::AudioSpec>& specs);
    // "<id>.jpg" for each track row whose artwork_path is "artwork/<id>.jpg" (any other stored
    // path as itself), and the .jpg files in the artwork folder; both sorted.
    QStringList artworkRows();
    QStringList artworkFiles();

    QTemporaryDir files;
    QTemporaryDir settingsDir;
    Preferences preferences;
    MetadataReader reader;
};

}  // namespace quelto::import
