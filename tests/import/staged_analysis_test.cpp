/*
 * Runs the waveform and frequency services through a staging copy reached by a bookmark, and
 * compares the outcome with the same service run directly on the source. The path is bookmark,
 * then copy, then service, and a failure at any of these steps must come back as that step's own
 * error type inside a variant. After the runs the staging folder is checked for copies left
 * behind.
 */
#include "import/staged_analysis.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>

#include "support/generated_audio.h"

namespace quelto::import {
namespace {

using analysis::SoundReadError;

// Holds separate folders for sources and staging, so that a leftover copy can't be mistaken for a
// source file.
class StagedAnalysisTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_audio = test::generateWithFfmpeg(
            m_sources.path(), QStringLiteral("noise.flac"),
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("anoisesrc=c=pink:d=3:r=44100:seed=7"), QStringLiteral("-ac"),
             QStringLiteral("2")});
        // An empty path means that no audio could be generated. Skipping in SetUp also keeps the
        // test body from running.
        if (m_audio.isEmpty()) {
            GTEST_SKIP() << "ffmpeg not available";
        }
    }

    QByteArray bookmarkOf(const QString& path) const
    {
        return m_resolver.makeBookmark(path).value();
    }
    // Looks in the private folder inside the staging folder, since that is where the copies are
    // made.
    QStringList leftovers() const
    {
        return QDir(StagingCopies::privateFolder(m_staging.path()))
            .entryList({QStringLiteral("quelto_staging_*")}, QDir::Files);
    }

    QTemporaryDir m_sources;
    QTemporaryDir m_staging;
    // Built from the path of m_staging, so it must stay declared after it: members are initialised
    // in declaration order.
    StagingCopies m_copies{m_staging.path()};
    BookmarkResolver m_resolver;
    analysis::WaveformService m_waveform;
    analysis::FrequencyService m_frequency;
    QString m_audio;
};

TEST_F(StagedAnalysisTest, ValuesAreThoseOfTheServiceOnTheFileItself)
{
    const QByteArray bookmark = bookmarkOf(m_audio);

    const auto peaks = stagedWaveformPeaks(m_copies, m_resolver, bookmark, m_waveform,
                                           analysis::WaveformService::kPeakCount);
    ASSERT_TRUE(peaks.has_value())
        << toError(peaks.error(), QStringLiteral("waveform")).message.toStdString();
    EXPECT_EQ(peaks->size(), 1000);
    // The expected peaks are computed from the source path, so the comparison holds whatever
    // samples ffmpeg generated.
    EXPECT_EQ(*peaks, m_waveform.peaks(m_audio).value());

    const auto bands = stagedBandAnalysis(m_copies, m_resolver, bookmark, m_frequency);
    ASSERT_TRUE(bands.has_value())
        << toError(bands.error(), QStringLiteral("spectrum")).message.toStdString();
    EXPECT_EQ(*bands, m_frequency.analyze(m_audio).value());

    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_TRUE(QFile::exists(m_audio));
}

// Each layer's failure comes back as that layer reported it, and no copy is left behind.
TEST_F(StagedAnalysisTest, ErrorsPassThroughUnchanged)
{
    // The service's own error: a file that is no audio at all.
    const QString text = test::writeFile(m_sources.path(), QStringLiteral("notes.flac"),
                                         QByteArray("not audio, only words ").repeated(64));
    const auto noAudio = stagedBandAnalysis(m_copies, m_resolver, bookmarkOf(text), m_frequency);
    // Asking for the error of a result that holds a value is not allowed, so this check has to end
    // the test first.
    ASSERT_FALSE(noAudio.has_value());
    ASSERT_TRUE(std::holds_alternative<SoundReadError>(noAudio.error()));
    EXPECT_EQ(std::get<SoundReadError>(noAudio.error()).code,
              m_frequency.analyze(text).error().code);

    // A peak count the service refuses.
    const auto badCount =
        stagedWaveformPeaks(m_copies, m_resolver, bookmarkOf(m_audio), m_waveform, 0);
    // The copy itself succeeds here; a count of 0 is turned down by the service, so the error is a
    // SoundReadError and not an Error.
    ASSERT_FALSE(badCount.has_value());
    EXPECT_EQ(std::get<SoundReadError>(badCount.error()).code,
              SoundReadError::Code::InvalidRequest);
    EXPECT_TRUE(leftovers().isEmpty());

    // The copy's error: a staging folder that does not exist.
    const StagingCopies nowhere(m_staging.filePath(QStringLiteral("missing")));
    const auto noCopy = stagedWaveformPeaks(nowhere, m_resolver, bookmarkOf(m_audio), m_waveform,
                                            analysis::WaveformService::kPeakCount);
    ASSERT_FALSE(noCopy.has_value());
    ASSERT_TRUE(std::holds_alternative<Error>(noCopy.error()));
    EXPECT_EQ(std::get<Error>(noCopy.error()).code, ENOENT);

    // The bookmark's error: the file has gone.
    const QByteArray gone = bookmarkOf(text);
    QFile::remove(text);
    const auto unresolved = stagedBandAnalysis(m_copies, m_resolver, gone, m_frequency);
    ASSERT_FALSE(unresolved.has_value());
    ASSERT_TRUE(std::holds_alternative<BookmarkError>(unresolved.error()));
    EXPECT_EQ(std::get<BookmarkError>(unresolved.error()).kind,
              BookmarkError::Kind::ResolutionFailed);
    // Converting the variant to a plain Error must keep the bookmark domain, although a label for
    // the analysis is passed in.
    EXPECT_EQ(toError(unresolved.error(), QStringLiteral("spectrum")).domain, kBookmarkErrorDomain);
    EXPECT_TRUE(leftovers().isEmpty());
}

}  // namespace
}  // namespace quelto::import
