/*
 * Checks what the metadata reader returns for real audio files: fields from tags, fallbacks from
 * file and folder names, durations, artwork, and the errors for unreadable, stuck or cancelled
 * reads. The first fixture has ffmpeg build a shared set of small files once, and its tests
 * compare extracted fields with known values. The error fixture writes its files by hand in a
 * folder of its own for each test. The last fixture generates one special file at a time, for long
 * titles and for MP3s with and without a length header. Tests that need the ffmpeg executable skip
 * when it is not on the path.
 */
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "platform/bounded_async_work.h"
#include "import/audio_probe.h"
#include "import/media_file_info.h"
#include "import/metadata_error.h"
#include "import/metadata_reader.h"
#include "import/taglib_reader.h"
#include "platform/ffmpeg_library.h"
#include "platform/local_media_file.h"
#include "platform/preferences.h"
#include "settings/keys.h"
#include <QStandardPaths>

#include "support/generated_audio.h"
#include "support/tag_fixtures.h"

namespace quelto::import {
namespace {

using namespace std::chrono_literals;
using test::id3Picture;
using test::id3Text;

// Returns an empty string when there is no such executable; the fixtures take that as the signal
// to skip.
QString ffmpegOnPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

// Translates the empty path into nullopt, the form the reader's lookup uses for "not installed".
// The search runs each time the returned function is called, not when it is made.
FfmpegLookup systemFfmpeg()
{
    return [] {
        const QString path = ffmpegOnPath();
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
}

// Writes `bytes` to `path` (inside an existing folder).
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    // The helper takes folder and name apart, so the path is split here. An empty path coming back
    // means the write failed.
    const QFileInfo info(path);
    return !test::writeFile(info.absolutePath(), info.fileName(), bytes).isEmpty();
}

// One small file of each accepted format, made once for the whole suite.
class MetadataReaderTest : public testing::Test {
protected:
    // Without ffmpeg s_dir stays null, and SetUp turns that into a skip. A failed build is only
    // recorded in s_ready here, so that SetUp can fail each test with a message instead of letting
    // it run on missing files.
    static void SetUpTestSuite()
    {
        if (ffmpegOnPath().isEmpty()) {
            return;
        }
        s_dir = new QTemporaryDir;
        s_ready = makeFixtures();
    }

    static void TearDownTestSuite()
    {
        // Deleting null is harmless, so this also holds when ffmpeg was missing and no folder was
        // made. Deleting the object removes the folder and its files.
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        if (!s_dir) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
        ASSERT_TRUE(s_ready) << "could not make the fixture files";
    }

    // Dereferences s_dir, so it may be called only once the folder exists: in makeFixtures, or in
    // a test that SetUp has let through.
    static QString path(const QString& relative) { return QDir(s_dir->path()).filePath(relative); }

    // Each pair becomes two arguments: {"title", "T"} gives `-metadata` and `title=T`. Both values
    // go into one arg() call, so a percent sign in a value is not taken for a placeholder.
    static QStringList tags(std::initializer_list<std::pair<const char*, const char*>> pairs)
    {
        QStringList args;
        for (const auto& [key, value] : pairs) {
            args << QStringLiteral("-metadata")
                 << QStringLiteral("%1=%2").arg(QString::fromUtf8(key), QString::fromUtf8(value));
        }
        return args;
    }

    static bool makeFixtures()
    {
        QDir root(s_dir->path());
        // ffmpeg does not create output folders, so they must exist before the run. The numeric
        // names also serve as years: the untagged file under 2019 is expected to get 2019, while
        // tagged ones keep the year of their tag.
        for (const char* folder : {"2015", "2011", "2019", "v24"}) {
            root.mkpath(QString::fromLatin1(folder));
        }
        // The picture has to be on disk before the run because ffmpeg reads it as its second
        // input. Its 40 x 30 size is what the artwork check looks for later.
        const QString cover = path(QStringLiteral("cover.png"));
        const QByteArray png = test::pngBytes(40, 30, QColor(200, 30, 30));
        if (!writeBytes(cover, png)) {
            return false;
        }
        const QStringList tone{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                               QStringLiteral("sine=frequency=440:sample_rate=44100:duration=1")};
        // Input 0 is the tone and input 1 the cover; the picture is copied, not encoded again.
        // ffmpeg applies output options to the next output file only, which is why these lists are
        // repeated before each path.
        const QStringList withCover{QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"),
                                    QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("copy")};
        const QStringList toneOnly{QStringLiteral("-map"), QStringLiteral("0")};
        const QStringList attached{QStringLiteral("-disposition:v"), QStringLiteral("attached_pic")};
        // Drops metadata that ffmpeg would otherwise carry over from the input, so the untagged
        // fixtures really depend on their names.
        const QStringList noTags{QStringLiteral("-map_metadata"), QStringLiteral("-1")};
        // The track is written as "3/12" to check that the number before the slash is what comes
        // out. The v2.4 file appends a second title and date after this list; the later value for
        // a key wins, hence its "Song (Extended Mix)" and 2019.
        const QStringList id3Tags = tags({{"title", "T"}, {"artist", "A"}, {"album", "Al"}, {"genre", "House"},
                                          {"date", "2018"}, {"track", "3/12"}, {"publisher", "Lbl"},
                                          {"TBPM", "128"}, {"TKEY", "Am"}, {"TPE4", "JR"}});
        const auto id3Version = [](const char* v) {
            return QStringList{QStringLiteral("-id3v2_version"), QString::fromLatin1(v)};
        };
        // One ffmpeg run writes every file: starting ffmpeg costs far more than encoding a second.
        // The last output, the untagged MP3, is named by the helper.
        const QString untagged = test::generateWithFfmpeg(s_dir->path(), QStringLiteral("untagged.mp3"),
            tone + QStringList{QStringLiteral("-i"), cover}
            + withCover + id3Version("3") + id3Tags + QStringList{path(QStringLiteral("2015/v23.mp3"))}
            + withCover + id3Version("4") + id3Tags + tags({{"title", "Song (Extended Mix)"}, {"date", "2019-05-01"}})
            + QStringList{path(QStringLiteral("v24/v24.mp3"))}
            + withCover + attached + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac")}
            + tags({{"title", "T"}, {"artist", "A"}, {"album", "Al"}, {"genre", "House"}, {"date", "2018"},
                    {"tmpo", "125"}})
            + QStringList{path(QStringLiteral("tagged.m4a"))}
            + withCover + attached
            + tags({{"TITLE", "Song (Jane Roe Remix)"}, {"ARTIST", "A"}, {"ALBUM", "Al"}, {"GENRE", "House"},
                    {"DATE", "2017-03-04"}, {"BPM", "126.5"}, {"INITIALKEY", "8A"}, {"LABEL", "L"}})
            + QStringList{path(QStringLiteral("tagged.flac"))}
            + toneOnly + noTags + QStringList{path(QStringLiteral("12345678_Deep_Song_(Dub).flac"))}
            + withCover + QStringList{QStringLiteral("-write_id3v2"), QStringLiteral("1")} + id3Version("4") + id3Tags
            + QStringList{path(QStringLiteral("tagged.aiff"))}
            + toneOnly + tags({{"title", "T"}, {"artist", "A"}, {"album", "Al"}, {"genre", "House"}})
            + QStringList{path(QStringLiteral("info.wav"))}
            + toneOnly + tags({{"title", "Info Title"}}) + QStringList{path(QStringLiteral("id3chunk.wav"))}
            + toneOnly + noTags + QStringList{QStringLiteral("-write_id3v2"), QStringLiteral("0")});
        // This WAV now holds two sets of tags: the "Info Title" ffmpeg wrote and the ID3 chunk
        // added here. The expected "Id3 Title" shows that the ID3 chunk wins. Its "X & Y" is
        // expected back as "X, Y", the normalised remixer list.
        bool ok = !untagged.isEmpty()
            && test::appendRiffChunk(path(QStringLiteral("id3chunk.wav")), "id3 ",
                                     test::id3v2Tag(3, {id3Text("TIT2", "Id3 Title"), id3Text("TPUB", "Lbl"),
                                                        id3Text("TBPM", "127"), id3Text("TKEY", "Fm"),
                                                        id3Text("TYER", "2016"), id3Text("TRCK", "5"),
                                                        id3Text("TCON", "Techno"), id3Text("TPE4", "X & Y")}));
        // ffmpeg wrote this file without an ID3v2 tag, so a hand-made tag can be put in front of
        // the bytes and be the first one a reader meets.
        const QByteArray mp3 = test::readFile(untagged);
        // The tag repeats frames, with a bad value first, to pin which one counts: "(17)" gives
        // way to "Deep House", "abc" to 128, and the garbage picture to the real PNG. TYER 2018 is
        // expected to beat TDRC 2019. ID3v2.3 tags are built by hand because such duplicates are
        // awkward to get from ffmpeg.
        ok = ok && !mp3.isEmpty()
            && writeBytes(path(QStringLiteral("raw.mp3")),
                               test::id3v2Tag(3, {id3Text("TIT2", "Raw (Jane Roe Remix)"), id3Text("TYER", "2018"),
                                                  id3Text("TDRC", "2019"), id3Text("TCON", "(17)"),
                                                  id3Text("TCON", "Deep House"), id3Text("TBPM", "abc"),
                                                  id3Text("TBPM", "128"), id3Text("TRCK", "3/12"),
                                                  id3Picture("image/png", "garbage"), id3Picture("image/png", png)})
                                   + mp3)
            && writeBytes(path(QStringLiteral("2011/raw17.mp3")),
                               test::id3v2Tag(3, {id3Text("TCON", "(17)"), id3Text("TYER", "1999")}) + mp3)
            && writeBytes(path(QStringLiteral("2019/12345678_Artist_-_Track_Name_(Original_Mix)_128_8A.mp3")),
                               mp3);
        return ok;
    }

    // Static because the files are shared by every test of the suite: tests may add files beside
    // them but must not change the fixtures. Null means that ffmpeg was not found.
    static inline QTemporaryDir* s_dir = nullptr;
    static inline bool s_ready = false;
};

// One row of the table below. A null pointer or nullopt means the field must be absent, not empty.
// Duration and file size have no column, as they are checked by the same rule for each file.
struct Expected {
    const char16_t* file;
    const char16_t* title;
    const char16_t* artist;
    const char16_t* album;
    const char16_t* label;
    const char16_t* genre;
    std::optional<qint64> year;
    std::optional<double> bpm;
    const char16_t* key;
    std::optional<qint64> track;
    const char16_t* remixers;
    const char16_t* mixType;
    const char16_t* storeId;
    bool artwork;
};

// Keeps null apart from an empty string, so a field wrongly returned as "" fails the comparison.
std::optional<QString> text(const char16_t* s)
{
    return s ? std::optional<QString>(QString::fromUtf16(s)) : std::nullopt;
}

// Covers tags, names, and the mix of both. In the last row nothing is tagged, so the name is split
// into store id 12345678, artist, title, 128 BPM and key 8A, and the folder gives the year. A row
// without a tagged title falls back to the file name, as raw17 does; there the lone "(17)" yields
// no genre, and the tagged 1999 beats the folder's 2011.
TEST_F(MetadataReaderTest, EachFormatYieldsItsFields)
{
    const auto none = std::nullopt;
    const Expected table[] = {
        {u"2015/v23.mp3", u"T", u"A", u"Al", u"Lbl", u"House", 2018, 128.0, u"Am", 3, u"JR", nullptr, nullptr, true},
        {u"v24/v24.mp3", u"Song (Extended Mix)", u"A", u"Al", u"Lbl", u"House", 2019, 128.0, u"Am", 3, u"JR",
         u"Extended Mix", nullptr, true},
        {u"tagged.aiff", u"T", u"A", u"Al", u"Lbl", u"House", 2018, 128.0, u"Am", 3, u"JR", nullptr, nullptr, true},
        {u"tagged.m4a", u"T", u"A", u"Al", nullptr, u"House", 2018, 125.0, nullptr, none, nullptr, nullptr, nullptr,
         true},
        {u"tagged.flac", u"Song (Jane Roe Remix)", u"A", u"Al", u"L", u"House", 2017, 126.5, u"8A", none,
         u"Jane Roe", u"Remix", nullptr, true},
        {u"12345678_Deep_Song_(Dub).flac", u"Deep Song (Dub)", nullptr, nullptr, nullptr, nullptr, none, none,
         nullptr, none, nullptr, u"Dub", u"12345678", false},
        {u"info.wav", u"T", u"A", u"Al", nullptr, u"House", none, none, nullptr, none, nullptr, nullptr, nullptr,
         false},
        {u"id3chunk.wav", u"Id3 Title", nullptr, nullptr, u"Lbl", u"Techno", 2016, 127.0, u"Fm", 5, u"X, Y",
         nullptr, nullptr, false},
        {u"raw.mp3", u"Raw (Jane Roe Remix)", nullptr, nullptr, nullptr, u"Deep House", 2018, 128.0, nullptr, 3,
         u"Jane Roe", u"Remix", nullptr, true},
        {u"2011/raw17.mp3", u"raw17", nullptr, nullptr, nullptr, nullptr, 1999, none, nullptr, none, nullptr,
         nullptr, nullptr, false},
        {u"2019/12345678_Artist_-_Track_Name_(Original_Mix)_128_8A.mp3", u"Track Name (Original Mix)", u"Artist",
         nullptr, nullptr, nullptr, 2019, 128.0, u"8A", none, nullptr, u"Original Mix", u"12345678", false},
    };
    // Null stands for "no preferences". The table still expects mix types such as "Extended Mix",
    // so extraction counts as on in that case.
    const MetadataReader reader(systemFfmpeg(), nullptr);
    for (const Expected& e : table) {
        const QString file = path(QString::fromUtf16(e.file));
        SCOPED_TRACE(file.toStdString());
        const auto m = reader.extract(file);
        // ASSERT leaves the whole test at the first file that cannot be read, since the lines
        // after it dereference m. The EXPECT checks let the remaining rows run.
        ASSERT_TRUE(m) << m.error().message.toStdString();
        EXPECT_EQ(m->title, text(e.title));
        EXPECT_EQ(m->artist, text(e.artist));
        EXPECT_EQ(m->album, text(e.album));
        EXPECT_EQ(m->label, text(e.label));
        EXPECT_EQ(m->genre, text(e.genre));
        EXPECT_EQ(m->year, e.year);
        EXPECT_EQ(m->bpm, e.bpm);
        EXPECT_EQ(m->musicalKey, text(e.key));
        EXPECT_EQ(m->trackNumber, e.track);
        EXPECT_EQ(m->remixers, text(e.remixers));
        EXPECT_EQ(m->mixType, text(e.mixType));
        EXPECT_EQ(m->storeId, text(e.storeId));
        EXPECT_EQ(m->fileSize, QFileInfo(file).size());
        ASSERT_TRUE(m->durationSeconds);
        // Encoders work in whole frames and may add padding: one MP3 frame is 1152 samples, about
        // 26 ms at 44.1 kHz. An exact comparison with one second would fail.
        EXPECT_NEAR(*m->durationSeconds, 1.0, 0.1);
        EXPECT_EQ(m->artworkJPEGData.has_value(), e.artwork);
        if (m->artworkJPEGData) {
            const QImage art = QImage::fromData(*m->artworkJPEGData, "JPEG");
            EXPECT_EQ(art.size(), QSize(40, 30));
        }
    }
}

// The same reader serves each step while the preference changes under it, so the setting has to be
// looked up at every extract and not kept from construction. The first check runs before the key
// is set and pins the default as on.
TEST_F(MetadataReaderTest, MixTypeFollowsTheSetting)
{
    QTemporaryDir settingsDir;
    // Declared before the reader, which is handed a pointer to it, so that it is destroyed after
    // the reader.
    Preferences preferences(settingsDir.filePath(QStringLiteral("settings.json")));
    const MetadataReader reader(systemFfmpeg(), &preferences);
    const QString file = path(QStringLiteral("v24/v24.mp3"));
    const QString key = settings::kAutoExtractMixType.toString();

    EXPECT_EQ(reader.extract(file)->mixType, QStringLiteral("Extended Mix"));
    preferences.setValue(key, false);
    EXPECT_EQ(reader.extract(file)->mixType, std::nullopt);
    preferences.setValue(key, QStringLiteral("no"));  // not a Boolean: counts as on
    EXPECT_EQ(reader.extract(file)->mixType, QStringLiteral("Extended Mix"));
    // Remixers are normalised whatever the setting.
    preferences.setValue(key, false);
    // With the setting on, this title, "Raw (Jane Roe Remix)", gives the mix type "Remix". With it
    // off the type disappears, but the remixer taken from the same parentheses must stay.
    const auto remix = reader.extract(path(QStringLiteral("raw.mp3")));
    EXPECT_EQ(remix->mixType, std::nullopt);
    EXPECT_EQ(remix->remixers, QStringLiteral("Jane Roe"));
}

TEST_F(MetadataReaderTest, ExtensionChoosesTheReader)
{
    // A lookup that finds nothing makes the route visible: a file that needs the executable fails
    // with FfmpegNotFound, and one read through the libraries succeeds.
    const MetadataReader noFfmpeg([] { return std::optional<QString>(); }, nullptr);
    // The upper-case suffix checks that the extension is matched without regard to case; otherwise
    // this file would be read the way ".fla" is below.
    const QString upper = path(QStringLiteral("Upper.FLAC"));
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("tagged.flac")), upper));
    const auto viaFfmpeg = noFfmpeg.extract(upper);
    ASSERT_FALSE(viaFfmpeg);
    EXPECT_TRUE(isMetadataError(viaFfmpeg.error(), MetadataErrorCode::FfmpegNotFound));

    // ".fla" is not FLAC by name: libavformat and TagLib read it, tags and all.
    const QString fla = path(QStringLiteral("song.fla"));
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("tagged.flac")), fla));
    const auto viaMediaLayer = noFfmpeg.extract(fla);
    ASSERT_TRUE(viaMediaLayer) << viaMediaLayer.error().message.toStdString();
    EXPECT_EQ(viaMediaLayer->title, QStringLiteral("song"));
    EXPECT_NEAR(viaMediaLayer->durationSeconds.value_or(0), 1.0, 0.1);

    // An MP3 behind an .m4a name: libavformat reads it by content, TagLib finds no MP4 structure,
    // so the file is read without tags rather than refused.
    const QString disguised = path(QStringLiteral("disguised.m4a"));
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("2015/v23.mp3")), disguised));
    const auto m = noFfmpeg.extract(disguised);
    ASSERT_TRUE(m) << m.error().message.toStdString();
    // The copied file is tagged with title "T" and artist "A". Getting the file name and no artist
    // proves that the tags were not used.
    EXPECT_EQ(m->title, QStringLiteral("disguised"));
    EXPECT_FALSE(m->artist);
    EXPECT_NEAR(m->durationSeconds.value_or(0), 1.0, 0.1);
}

// Files written in code, for the paths that need no ffmpeg-made fixtures.
class MetadataReaderErrorTest : public testing::Test {
protected:
    // Works on the folder of the current test, unlike the static helper of the other fixture, so
    // names may repeat between tests.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    // The lookup returns nullopt where ffmpeg is missing, so the reader can be built on any
    // machine and these tests need no skip.
    MetadataReader m_reader{systemFfmpeg(), nullptr};
};

// Two different failures: a file that does not exist, and one that opens but holds no audio
// despite its .mp3 name. The second must not come back as an untagged song named after the file.
TEST_F(MetadataReaderErrorTest, UnreadableFilesAreErrors)
{
    EXPECT_FALSE(m_reader.extract(path(QStringLiteral("missing.mp3"))));
    const QString text = path(QStringLiteral("notes.mp3"));
    ASSERT_TRUE(writeBytes(text, QByteArrayLiteral("just some text, not audio\n")));
    EXPECT_FALSE(m_reader.extract(text));
}

TEST_F(MetadataReaderErrorTest, StuckReadEndsAtTheDeadline)
{
    // Opening a FIFO blocks in the kernel until a writer comes: no interrupt callback helps.
    const QString fifo = path(QStringLiteral("stuck.mp3"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Short, so the test ends quickly; without a deadline the extract would wait for a writer that
    // does not come.
    m_reader.setMediaReadDeadline(200ms);
    const auto m = m_reader.extract(fifo);
    ASSERT_FALSE(m);
    EXPECT_TRUE(isTimeout(m.error()));
    // Release the abandoned read so that it ends on its own.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
    }
}

// The file is a valid one-second WAV (8000 frames at 8000 Hz) and the token is cancelled before
// the call, so the cancellation is the one reason left for the read to fail.
TEST_F(MetadataReaderErrorTest, CancelledReadIsACancellation)
{
    const QString wav = path(QStringLiteral("tone.wav"));
    ASSERT_TRUE(writeBytes(wav, test::silentWav(8000, 8000)));
    CancelToken cancel;
    cancel.cancel();
    const auto m = m_reader.extract(wav, cancel);
    ASSERT_FALSE(m);
    EXPECT_TRUE(m.error().cancellation);
}

TEST_F(MetadataReaderErrorTest, UntaggedWavGoesByItsNames)
{
    // writeBytes needs an existing folder, so this comes first. The folder name is also the source
    // of the year expected below.
    QDir(m_dir.path()).mkpath(QStringLiteral("2020"));
    const QString wav = path(QStringLiteral("2020/87654321_Someone_-_Wav_Title_124_5A.wav"));
    ASSERT_TRUE(writeBytes(wav, test::silentWav(8000, 80000)));
    const auto m = m_reader.extract(wav);
    ASSERT_TRUE(m) << m.error().message.toStdString();
    EXPECT_EQ(m->title, QStringLiteral("Wav Title"));
    EXPECT_EQ(m->artist, QStringLiteral("Someone"));
    EXPECT_EQ(m->bpm, 124.0);
    EXPECT_EQ(m->musicalKey, QStringLiteral("5A"));
    EXPECT_EQ(m->storeId, QStringLiteral("87654321"));
    EXPECT_EQ(m->year, 2020);
    // 80000 frames at 8000 Hz make exactly ten seconds, so no tolerance is needed.
    EXPECT_EQ(m->durationSeconds, 10.0);
    // A 44-byte header plus 80000 frames of two bytes each.
    EXPECT_EQ(m->fileSize, 44 + 160000);
}

// The length a run or a relink gives a row is the one an import of the same file stores: a
// FLAC's and a WAV's stated length, an MP3's Xing header, the packets of a VBR MP3 without one,
// and the stated length of a FLAC cut off early.
TEST(ImportedLength, IsTheLengthTheImportStores)
{
    // A plain TEST has no fixture to skip for it, so the check is made here, before the files are
    // generated.
    if (ffmpegOnPath().isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    QTemporaryDir dir;
    // With no codec arguments, ffmpeg picks the encoder by the file's extension. Returns an empty
    // path on failure, which the loop asserts on.
    const auto sine = [&](const char* name, const char* seconds, QStringList codec = {}) {
        return test::generateWithFfmpeg(
            dir.path(), QString::fromLatin1(name),
            QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") +
                            QString::fromLatin1(seconds)} +
                codec);
    };
    // The initialisers create the files, so all five exist before the loop starts. For the cut-off
    // FLAC the expected value is the 10 seconds its header states, not the shorter length of the
    // audio left in it.
    const struct {
        const char* name;
        QString path;
        double seconds;
    } cases[] = {
        {"flac", sine("a.flac", "3"), 3.0},
        {"wav", sine("a.wav", "2.5"), 2.5},
        {"mp3 with a Xing header", sine("a.mp3", "4", {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}),
         4.0},
        {"vbr mp3 without one",
         test::varyingRateMp3(dir.path(), QStringLiteral("b.mp3"), test::Mp3Start::Quiet, false), 24.0},
        {"cut-off flac", test::cutOffFlac(dir.path(), QStringLiteral("cut.flac"), 10.0, 0.3), 10.0},
    };
    const MetadataReader reader(systemFfmpeg(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.path.isEmpty());
        const auto imported = reader.extract(c.path);
        ASSERT_TRUE(imported) << imported.error().message.toStdString();
        ASSERT_TRUE(imported->durationSeconds.has_value());
        // Compared exactly, since both paths must yield the same stored number. The tolerance
        // check after it is needed as well: two equal values could both be wrong.
        EXPECT_EQ(importedLength(c.path), imported->durationSeconds);
        EXPECT_NEAR(*imported->durationSeconds, c.seconds, 0.1);
    }
    EXPECT_EQ(importedLength(dir.filePath(QStringLiteral("missing.wav"))), std::nullopt);
}

// A length that cannot be told is nullopt and not zero. That holds for a WAV with a header but no
// frames, for a file of zero bytes and for a missing one.
TEST_F(MetadataReaderErrorTest, Durations)
{
    const QString wav = path(QStringLiteral("ten-seconds.wav"));
    ASSERT_TRUE(writeBytes(wav, test::silentWav(8000, 80000)));
    EXPECT_EQ(audioFileDuration(wav), 10.0);
    EXPECT_EQ(assetDuration(wav), 10.0);
    const QString noFrames = path(QStringLiteral("no-frames.wav"));
    ASSERT_TRUE(writeBytes(noFrames, test::silentWav(8000, 0)));
    EXPECT_EQ(audioFileDuration(noFrames), std::nullopt);
    EXPECT_EQ(assetDuration(noFrames), std::nullopt);
    const QString empty = path(QStringLiteral("empty.wav"));
    ASSERT_TRUE(writeBytes(empty, {}));
    EXPECT_EQ(audioFileDuration(empty), std::nullopt);
    EXPECT_EQ(assetDuration(path(QStringLiteral("missing.wav"))), std::nullopt);
}

}  // namespace
}  // namespace quelto::import

namespace quelto::import {
namespace {

// Files made with the ffmpeg executable for one test each.
class GeneratedFileTest : public testing::Test {
protected:
    // GTEST_SKIP in SetUp also keeps the test body from running, so the tests need no check of
    // their own.
    void SetUp() override
    {
        if (ffmpegOnPath().isEmpty()) {
            GTEST_SKIP() << "ffmpeg is not installed";
        }
    }

    QTemporaryDir m_dir;
    MetadataReader m_reader{systemFfmpeg(), nullptr};
};

// A title far longer than a tag usually holds must not disturb the duration or the fields after
// it.
TEST_F(GeneratedFileTest, LongFlacTitleNeverCostsTheDuration)
{
    struct Case {
        const char* name;
        QString title;
    };
    // Each title is 10000 UTF-16 units long but 10000, 20000, 30000 and 20000 bytes in UTF-8; the
    // last is 5000 characters of two units each. With ASCII a cut at any byte is harmless, while
    // in the others it can fall inside a character.
    const Case cases[] = {
        {"ascii", QString(10000, u'A')},
        {"two bytes a character", QString(10000, QChar(0x00E9))},
        {"three bytes a character", QString(10000, QChar(0x97F3))},
        {"four bytes a character", QString::fromUtf8("\U0001F3B5").repeated(5000)},
    };
    // Gives each case its own file name, so that no run meets the output of the one before.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = test::generateWithFfmpeg(
            m_dir.path(), QStringLiteral("long-%1.flac").arg(n++),
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=440:sample_rate=44100:duration=3"),
             QStringLiteral("-metadata"), QStringLiteral("title=") + c.title,
             QStringLiteral("-metadata"), QStringLiteral("artist=After The Title")});
        ASSERT_FALSE(file.isEmpty());
        const auto m = m_reader.extract(file);
        ASSERT_TRUE(m) << m.error().message.toStdString();
        ASSERT_TRUE(m->durationSeconds);
        EXPECT_NEAR(*m->durationSeconds, 3.0, 0.05);
        // This tag is passed after the title, so finding it shows that reading goes on past the
        // long value.
        EXPECT_EQ(m->artist, QStringLiteral("After The Title"));
        // ffmpeg describes only the start of a long value; what is read of it is whole text.
        ASSERT_TRUE(m->title);
        // The title may come back shortened, so the test asks for a useful minimum rather than the
        // full length. The prefix check then rejects a broken character at the cut, since a
        // replacement character does not occur in the original.
        EXPECT_GE(m->title->size(), 60);
        EXPECT_TRUE(c.title.startsWith(*m->title));
    }
}

// Each way of asking for a duration has to agree on 24 seconds: the container, the audio file, the
// probe and the full extract.
TEST_F(GeneratedFileTest, VbrMp3WithoutHeaderIsTimedByItsPackets)
{
    // Quiet frames first, so the bit rate libavformat guesses from is far below the average:
    // without a Xing header the guess is some four times the real 24 s.
    const QString file = test::varyingRateMp3(m_dir.path(), QStringLiteral("vbr.mp3"),
                                              test::Mp3Start::Quiet, false);
    ASSERT_FALSE(file.isEmpty());
    ASSERT_FALSE(test::hasMp3LengthHeader(file)) << "the fixture lost its point";
    {
        // The block first proves that the fixture really misleads libavformat, and closes the file
        // before the functions under test open it. The token is not cancelled here; the open call
        // just needs one.
        const CancelToken never;
        auto opened = openLocalMediaFile(file, never);
        ASSERT_TRUE(opened);
        ASSERT_GE(ffmpeg::avformat_find_stream_info(opened->get(), nullptr), 0);
        ASSERT_TRUE(durationIsBitRateGuess(**opened)) << "the fixture lost its point";
        // libavformat counts durations in units of AV_TIME_BASE, a millionth of a second, so the
        // division gives seconds. Above 60 the guess is more than twice the true length and cannot
        // slip through the tolerance below.
        ASSERT_GT(static_cast<double>((*opened)->duration) / AV_TIME_BASE, 60.0);
    }
    constexpr double kSeconds = 24.0;
    constexpr double kTolerance = 0.1;  // the encoder's padding frames

    const auto container = containerDuration(file);
    // The outer result says whether the read worked, the inner one whether a length was found. A
    // missing length becomes 0 and fails the comparison.
    ASSERT_TRUE(container);
    EXPECT_NEAR(container->value_or(0), kSeconds, kTolerance);
    EXPECT_NEAR(audioFileDuration(file).value_or(0), kSeconds, kTolerance);
    const ProbeOutcome probe = probeAudioFile(file);
    EXPECT_EQ(probe.kind, ProbeOutcome::Kind::Audio);
    EXPECT_NEAR(probe.durationSeconds.value_or(0), kSeconds, kTolerance);
    const auto m = m_reader.extract(file);
    ASSERT_TRUE(m) << m.error().message.toStdString();
    EXPECT_NEAR(m->durationSeconds.value_or(0), kSeconds, kTolerance);
    const auto tags = readMediaTags(file);
    ASSERT_TRUE(tags);
    EXPECT_FALSE(tags->headerDurationSeconds) << "no header, no stated length";

    // A cancelled read ends with the cancellation, not with the guess.
    const CancelToken cancel;
    cancel.cancel();
    const auto cancelled = containerDuration(file, cancel);
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().cancellation);
}

// The counterpart of the test above: with a length header, reading the tags alone already yields
// the duration.
TEST_F(GeneratedFileTest, Mp3HeaderStatesTheLengthWithoutTheContainer)
{
    // The same quiet start as above, with the Xing header the encoder writes by default.
    const QString file =
        test::varyingRateMp3(m_dir.path(), QStringLiteral("vbr-xing.mp3"), test::Mp3Start::Quiet,
                             true, {QStringLiteral("-metadata"), QStringLiteral("title=Stated")});
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(test::hasMp3LengthHeader(file));
    constexpr double kSeconds = 24.0;
    constexpr double kTolerance = 0.1;

    const auto tags = readMediaTags(file);
    ASSERT_TRUE(tags);
    EXPECT_NEAR(tags->headerDurationSeconds.value_or(0), kSeconds, kTolerance);
    const auto m = m_reader.extract(file);
    ASSERT_TRUE(m) << m.error().message.toStdString();
    EXPECT_NEAR(m->durationSeconds.value_or(0), kSeconds, kTolerance);
    // Shows that a length taken from the header does not cost the other fields.
    EXPECT_EQ(m->title.value_or(QString()), QStringLiteral("Stated"));
    EXPECT_TRUE(m->fileSize.has_value());

    // A read cancelled before it starts still ends with the cancellation.
    const CancelToken cancel;
    cancel.cancel();
    // Even where the header could answer quickly, a cancelled token has to win over a result.
    const auto cancelled = m_reader.extract(file, cancel);
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().cancellation);
}

}  // namespace
}  // namespace quelto::import
