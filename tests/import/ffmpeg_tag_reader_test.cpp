/*
 * Checks how FLAC tags are read by running ffmpeg and parsing the text it prints. The first tests
 * feed fixed text to the parser and tag maps to the metadata builder, without a process. The later
 * ones run the whole read against small shell scripts that take ffmpeg's place, one run for the
 * tags and one for the artwork. They pin down which problems give an error (no ffmpeg, failed
 * launch, cancellation), which give metadata from the file name (time-out, undecodable text) and
 * which cost only the artwork.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "import/ffmpeg_tag_reader.h"
#include "import/metadata_error.h"
#include "support/fake_executable.h"
#include "support/generated_audio.h"
#include "support/storage_fixture.h"

namespace quelto::import {
namespace {

using namespace std::chrono_literals;

QHash<QString, QString> tags(std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs)
{
    QHash<QString, QString> map;
    for (const auto& [key, value] : pairs) {
        // A repeated key in the list would overwrite the earlier one, as QHash::insert() does.
        map.insert(QString::fromUtf16(key), QString::fromUtf16(value));
    }
    return map;
}

TEST(FFmpegTagParse, ReadsTheFirstMetadataBlockOfRealOutput)
{
    const QString output = QStringLiteral(
        "ffmpeg version 5.1 Copyright (c) 2000-2022 the FFmpeg developers\n"
        "  configuration: --prefix=/usr\n"
        "Input #0, flac, from 'file:/music/a.flac':\n"
        "  Metadata:\n"
        "    TITLE           : Deep Song (Extended Mix)\n"
        "    ARTIST          : Jane Roe\n"
        "    comment         : a: b\n"
        "    DATE            : 2019-05-01\n"
        "                    : second line of a long value\n"
        "  Duration: 00:00:01.00, start: 0.000000, bitrate: 16 kb/s\n"
        "  Stream #0:0: Audio: flac, 44100 Hz, mono, s16\n"
        "  Stream #0:1: Video: png, rgb24, 8x8, 90k tbr, 90k tbn (attached pic)\n"
        "    Metadata:\n"
        "      comment         : Cover (front)\n");
    // Only the first colon splits a line, so "a: b" survives as a value. The continuation line has
    // no key and is dropped. The block ends at Duration, so the stream's "Cover (front)" doesn't
    // overwrite the file's own comment.
    EXPECT_EQ(parseFFmpegTags(output), tags({{u"title", u"Deep Song (Extended Mix)"},
                                             {u"artist", u"Jane Roe"},
                                             {u"comment", u"a: b"},
                                             {u"date", u"2019-05-01"}}));
}

TEST(FFmpegTagParse, BlockRules)
{
    struct Case {
        const char* name;
        const char16_t* output;
        QHash<QString, QString> expected;
    };
    // Several cases put a tag after the line that should end the block, so reading too far shows
    // up as an extra key. In the Output case "b : 2" follows an unindented line, and only a=1 may
    // remain. The Stream case indents with tabs, so the indentation isn't bound to spaces.
    const Case cases[] = {
        {"later equal key wins, keys lower-cased", u"  Metadata:\n    TITLE : A\n    title : B\n",
         tags({{u"title", u"B"}})},
        {"duration right after the header", u"  Metadata:\n  Duration: 00:00:01.00\n    title : A\n", {}},
        {"unindented line ends the block", u"  Metadata:\n    a : 1\nOutput #0\n    b : 2\n", tags({{u"a", u"1"}})},
        {"input line ends the block", u"  Metadata:\n    a : 1\n  Input #1, flac\n    b : 2\n", tags({{u"a", u"1"}})},
        {"stream line ends the block", u"\tMetadata:\n\ta : 1\n\tStream #0:0\n\tb : 2\n", tags({{u"a", u"1"}})},
        {"blank lines and lines without colon are skipped",
         u"  Metadata:\n\n   \n    no colon here\n    a : 1\n", tags({{u"a", u"1"}})},
        {"empty key or value is dropped", u"  Metadata:\n    : orphan\n    empty :   \n    a : 1\n",
         tags({{u"a", u"1"}})},
        {"carriage returns split lines", u"  Metadata:\r\n    a : 1\r\n    b : 2\r\n", tags({{u"a", u"1"}, {u"b", u"2"}})},
        {"no metadata line", u"Input #0, flac\n  Duration: 00:00:01.00\n", {}},
        {"values keep their case", u"  Metadata:\n    Label : Some LABEL\n", tags({{u"label", u"Some LABEL"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole maps are compared, so a surplus key fails just as a missing one does.
        EXPECT_EQ(parseFFmpegTags(QString::fromUtf16(c.output)), c.expected);
    }
}

TEST(FlacMetadataBuild, FieldsFromTheTagMap)
{
    // No such file exists, which is why the size stays unset below. The name is still used for the
    // store id.
    const QString path = QStringLiteral("/nonexistent/12345678_Deep_Song.flac");
    const TrackMetadata m = buildFlacMetadata(
        tags({{u"title", u"Tagged"}, {u"artist", u"A"}, {u"album", u"Al"}, {u"organization", u"Org"},
              {u"genre", u"House"}, {u"date", u"2019-05-01"}, {u"bpm", u"128.5"}, {u"initialkey", u"8A"},
              {u"mixed_by", u"Jane Roe"}}),
        path);
    EXPECT_EQ(m.title, QStringLiteral("Tagged"));
    EXPECT_EQ(m.artist, QStringLiteral("A"));
    EXPECT_EQ(m.album, QStringLiteral("Al"));
    // There is no label tag here, so the organization tag supplies the label.
    EXPECT_EQ(m.label, QStringLiteral("Org"));
    EXPECT_EQ(m.genre, QStringLiteral("House"));
    // The year is read from the start of the date: "2019-05-01" gives 2019.
    EXPECT_EQ(m.year, 2019);
    EXPECT_EQ(m.bpm, 128.5);
    EXPECT_EQ(m.musicalKey, QStringLiteral("8A"));
    EXPECT_EQ(m.remixers, QStringLiteral("Jane Roe"));
    // The id comes from the digits at the start of the file name, even though the title was taken
    // from a tag.
    EXPECT_EQ(m.storeId, QStringLiteral("12345678"));
    EXPECT_FALSE(m.fileSize);
    EXPECT_FALSE(m.durationSeconds);
    EXPECT_FALSE(m.trackNumber);
    EXPECT_FALSE(m.artworkJPEGData);
    EXPECT_FALSE(m.mixType);
}

TEST(FlacMetadataBuild, PreferenceAndParsingRules)
{
    const QString path = QStringLiteral("/nonexistent/12345678_Deep_Song.flac");
    auto build = [&](std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs) {
        return buildFlacMetadata(tags(pairs), path);
    };
    // When both tags are present, label goes before organization.
    EXPECT_EQ(build({{u"label", u"L"}, {u"organization", u"O"}}).label, QStringLiteral("L"));
    EXPECT_EQ(build({{u"date", u"19"}}).year, 19);
    // A year further along in the text is not searched for: "19" gives 19, but "May 2019" gives
    // nothing.
    EXPECT_EQ(build({{u"date", u"May 2019"}}).year, std::nullopt);
    // The year tag is chosen because it is there, not because it can be parsed. Its bad value
    // "abcd" doesn't make the builder go on to the date.
    EXPECT_EQ(build({{u"year", u"abcd"}, {u"date", u"2019"}}).year, std::nullopt);
    EXPECT_EQ(build({{u"recording_date", u"2001"}}).year, 2001);
    EXPECT_EQ(build({{u"bpm", u"128"}}).bpm, 128.0);
    // The whole value has to be a number; "128" is accepted, while a unit after it loses the
    // tempo.
    EXPECT_EQ(build({{u"bpm", u"128 BPM"}}).bpm, std::nullopt);
    EXPECT_EQ(build({{u"initial_key", u"Am"}, {u"initialkey", u"8A"}}).musicalKey, QStringLiteral("Am"));
    EXPECT_EQ(build({{u"remixers", u"B"}, {u"mixedby", u"C"}}).remixers, QStringLiteral("B"));
    // Without a title tag the file name gives it, store id parsed off.
    EXPECT_EQ(build({}).title, QStringLiteral("Deep Song"));
    EXPECT_EQ(buildFlacMetadata({}, QStringLiteral("/x/Plain name.flac")).title, QStringLiteral("Plain name"));
}

TEST(FlacMetadataBuild, FallbackIsTheRawFileNameAndSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("12345678_Deep_Song.flac"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234, 'x'));
    // Closing writes out the buffered bytes, so the size on disk is 1234 when the fallback looks
    // at it.
    file.close();
    TrackMetadata expected;
    expected.title = QStringLiteral("12345678_Deep_Song");
    expected.fileSize = 1234;
    // The fallback keeps the name as it is, with digits and underscores, and sets no store id.
    // Given the same name and no tags, buildFlacMetadata() would give "Deep Song".
    EXPECT_EQ(fallbackMetadata(path), expected);
}

// FLAC reads through stand-in ffmpeg scripts: the first run (no "image2pipe" argument) is the
// tag run, the second the artwork run.
class FlacReadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The name starts with a store id so that tests can tell the two results apart: a normal
        // read sets the id, the fallback leaves it empty.
        m_flac = m_dir.filePath(QStringLiteral("12345678_Deep_Song.flac"));
        QFile file(m_flac);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not really flac");
    }

    FfmpegLookup fake(const QString& tagRun, const QString& artworkRun)
    {
        // The script looks for image2pipe anywhere in its arguments to decide which run it is. The
        // artwork body fills %1 and the tag body %2, the reverse of this function's parameters.
        const QString body = QStringLiteral("case \"$*\" in\n*image2pipe*) %1 ;;\n*) %2 ;;\nesac").arg(artworkRun, tagRun);
        // The counter gives each script its own name, so a test may make several without
        // overwriting one.
        const QString path = test::writeScript(m_dir.path(), QStringLiteral("ffmpeg-%1").arg(m_count++), body);
        return [path] { return std::optional<QString>(path); };
    }

    QTemporaryDir m_dir;
    QString m_flac;
    int m_count = 0;
    // The first value is the limit quoted in the time-out's log line. Both are short, so a hanging
    // script doesn't hold up the tests.
    const FfmpegLimits m_shortLimits{300ms, 200ms};
};

TEST_F(FlacReadTest, ParsesErrorOutputWhateverTheExitStatus)
{
    // The tags go to standard error, where ffmpeg prints its report. Both runs exit with 1, yet
    // the tags must be used; ffmpeg itself fails when it is given an input and no output.
    const auto locate = fake(QStringLiteral("printf '  Metadata:\\n    TITLE : Tagged\\n' >&2; exit 1"),
                             QStringLiteral("exit 1"));
    const auto m = readFlac(m_flac, locate);
    ASSERT_TRUE(m) << m.error().message.toStdString();
    EXPECT_EQ(m->title, QStringLiteral("Tagged"));
    EXPECT_EQ(m->storeId, QStringLiteral("12345678"));
    // The fifteen bytes are the text "not really flac" that SetUp() wrote.
    EXPECT_EQ(m->fileSize, 15);
    EXPECT_FALSE(m->artworkJPEGData);
}

TEST_F(FlacReadTest, PassesArgumentsAsOneArrayWithFilePrefix)
{
    const QString argsFile = m_dir.filePath(QStringLiteral("args"));
    // Both runs append to the same file, one argument per line, so the order of the runs is
    // recorded too. An argument split or joined by a shell would change the list.
    const auto locate = fake(QStringLiteral("for a in \"$@\"; do echo \"$a\" >> '%1'; done").arg(argsFile),
                             QStringLiteral("for a in \"$@\"; do echo \"$a\" >> '%1'; done").arg(argsFile));
    ASSERT_TRUE(readFlac(m_flac, locate));
    QFile file(argsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // The prefix makes ffmpeg treat the rest as a file name, even if it contains a colon that
    // would otherwise look like a protocol.
    const QString input = QStringLiteral("file:") + m_flac;
    // The first three entries are the tag run, the other twelve the artwork run, which copies the
    // first video stream to standard output.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("-nostdin"), QStringLiteral("-i"), input,
                                  QStringLiteral("-nostdin"), QStringLiteral("-i"), input, QStringLiteral("-an"),
                                  QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-c:v"),
                                  QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("image2pipe"),
                                  QStringLiteral("-y"), QStringLiteral("-")}));
}

TEST_F(FlacReadTest, MissingFfmpegIsAnError)
{
    storage::LogCapture log;
    const auto m = readFlac(m_flac, [] { return std::optional<QString>(); });
    ASSERT_FALSE(m);
    EXPECT_TRUE(isMetadataError(m.error(), MetadataErrorCode::FfmpegNotFound));
    // The error is also logged, exactly once.
    EXPECT_EQ(log.messages(QStringLiteral("imports"), QStringLiteral("ffmpeg not found")).size(), 1);
}

TEST_F(FlacReadTest, LaunchFailurePropagates)
{
    const QString notExecutable = m_dir.filePath(QStringLiteral("plain-file"));
    // Opening for writing creates an empty file without the execute permission, so the path exists
    // but can't be started.
    QFile(notExecutable).open(QIODevice::WriteOnly);
    const auto m = readFlac(m_flac, [&] { return std::optional<QString>(notExecutable); });
    // A program that can't be started is an error, unlike one that starts and then takes too long.
    EXPECT_FALSE(m);
}

TEST_F(FlacReadTest, TimeOutGivesTheFallbackAndALogLine)
{
    storage::LogCapture log;
    // With exec, sleep takes the place of the shell, so ending the process leaves no child behind
    // that still holds the pipes.
    const auto locate = fake(QStringLiteral("exec sleep 10"), QStringLiteral("exit 0"));
    const auto m = readFlac(m_flac, locate, {}, m_shortLimits);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->title, QStringLiteral("12345678_Deep_Song"));
    // The missing id shows that this is the fallback and not a parsed file name.
    EXPECT_FALSE(m->storeId);
    EXPECT_EQ(log.messages(QStringLiteral("imports"),
                           QStringLiteral("FLAC metadata ffmpeg exceeded 0.300000s for 12345678_Deep_Song.flac"))
                  .size(),
              1);
}

TEST_F(FlacReadTest, OutputThatIsNotUtf8GivesTheFallback)
{
    // printf turns \377\376 into the bytes FF FE, which occur nowhere in valid UTF-8.
    const auto locate = fake(QStringLiteral("printf '  Metadata:\\n    TITLE : \\377\\376\\n' >&2"),
                             QStringLiteral("printf 'should not run'"));
    const auto m = readFlac(m_flac, locate);
    ASSERT_TRUE(m);
    // One bad value makes the whole text unusable: no other tag is kept, and the result equals the
    // plain fallback.
    EXPECT_EQ(*m, fallbackMetadata(m_flac));
}

TEST_F(FlacReadTest, CharacterCutAtTheEndOfALongValueIsDropped)
{
    // ffmpeg prints 255 bytes of a long value's line, which may end inside a character: here
    // the first byte of "é" (C3 A9), at the end of the line or before the space ffmpeg prints
    // for a carriage return. Bytes that are not UTF-8 anywhere else still give the fallback.
    struct Case {
        const char* name;
        const char* title;  // as printf writes it
        std::optional<QString> expected;
    };
    // The first byte says how long a character is. C3 (octal 303) needs one more byte, E9 two more
    // and F0 three more, so the first three cases each end one byte short. In "a\303b" a letter
    // follows where the second byte belongs, and FF starts no character at all; neither is a cut,
    // so both give the fallback.
    const Case cases[] = {
        {"two-byte character cut after its first byte", "ab\\303", QStringLiteral("ab")},
        {"three-byte character cut after two", "ab\\351\\237", QStringLiteral("ab")},
        {"four-byte character cut after three", "ab\\360\\237\\216", QStringLiteral("ab")},
        {"cut before a carriage return's space", "ab\\303 ", QStringLiteral("ab")},
        {"whole characters stay", "ab\\303\\251", QStringLiteral("ab\u00e9")},
        {"a stray byte inside the line", "a\\303b", std::nullopt},
        {"a byte that starts no character", "ab\\377", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ARTIST line after the title puts the cut at the end of a line but not at the end of
        // the output, so trimming only the very last bytes wouldn't be enough.
        const auto locate = fake(
            QStringLiteral("printf '  Metadata:\\n    TITLE : %1\\n    ARTIST : A\\n' >&2")
                .arg(QString::fromLatin1(c.title)),
            QStringLiteral("exit 1"));
        const auto m = readFlac(m_flac, locate);
        ASSERT_TRUE(m);
        if (c.expected) {
            // The bytes of the incomplete character go and the text before them stays: "ab" plus
            // C3 gives "ab".
            EXPECT_EQ(m->title, c.expected);
            EXPECT_EQ(m->artist, QStringLiteral("A"));
        } else {
            EXPECT_EQ(*m, fallbackMetadata(m_flac));
        }
    }
}

TEST_F(FlacReadTest, ArtworkThatIsNotAPictureIsDroppedWithALogLine)
{
    storage::LogCapture log;
    const auto locate = fake(QStringLiteral("exit 0"), QStringLiteral("printf 'garbage bytes'"));
    const auto m = readFlac(m_flac, locate);
    ASSERT_TRUE(m);
    // Bad artwork costs only the picture. The track is still imported, and the log line says why
    // it has no cover.
    EXPECT_FALSE(m->artworkJPEGData);
    EXPECT_EQ(log.messages(QStringLiteral("imports"),
                           QStringLiteral("flac_artwork: cover of 12345678_Deep_Song.flac could "
                                          "not be decoded; imported without artwork"))
                  .size(),
              1);
}

TEST_F(FlacReadTest, AWebpPictureBecomesTheArtwork)
{
    // A real WebP picture is needed, since it has to be decoded. ffmpeg draws one red frame of 32
    // by 32 pixels.
    const QString cover = test::generateWithFfmpeg(
        m_dir.path(), QStringLiteral("cover.webp"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=red:s=32x32"), QStringLiteral("-frames:v"), QStringLiteral("1")});
    ASSERT_FALSE(cover.isEmpty());
    storage::LogCapture log;
    // The script writes the picture to standard output, where the artwork run's data is read.
    const auto locate = fake(QStringLiteral("exit 0"), QStringLiteral("cat '%1'").arg(cover));
    const auto m = readFlac(m_flac, locate);
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->artworkJPEGData);
    // FF D8 is how a JPEG file starts, so the WebP data has been converted and not passed through.
    EXPECT_TRUE(m->artworkJPEGData->startsWith("\xff\xd8"));
    EXPECT_TRUE(log.messages(QStringLiteral("imports"), QStringLiteral("cover")).isEmpty());
}

TEST_F(FlacReadTest, CancellationEndsTheRead)
{
    const auto locate = fake(QStringLiteral("exec sleep 10"), QStringLiteral("exit 0"));
    CancelToken cancel;
    // The token is cancelled before the read begins, so the test doesn't depend on timing.
    cancel.cancel();
    const auto m = readFlac(m_flac, locate, cancel);
    ASSERT_FALSE(m);
    // Cancelling gives an error marked as such. A time-out on the same script would give the
    // fallback, and an import that was called off must not continue with that.
    EXPECT_TRUE(m.error().cancellation);
}

}  // namespace
}  // namespace quelto::import
