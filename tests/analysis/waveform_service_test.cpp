#include "analysis/waveform_service.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "analysis/analysis_metatypes.h"
#include "support/audio_fixtures.h"
#include "support/service_thread.h"

namespace quelto::analysis {
namespace {

using namespace std::chrono_literals;
using Code = WaveformError::Code;

class WaveformServiceTest : public testing::Test {
protected:
    QTemporaryDir m_dir;
    WaveformService m_service;
};

TEST_F(WaveformServiceTest, ThousandBytesTracingAFadeIn)
{
    test::Samples tone = test::sine(440, 44100, 44100 * 4, 32000);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<std::int16_t>(tone[i] * static_cast<double>(i) /
                                            static_cast<double>(tone.size()));
    }
    const QString path = m_dir.filePath(QStringLiteral("fade.wav"));
    ASSERT_TRUE(test::writeWav(path, 44100, 2, test::toChannels(tone, 2)));
    const WaveformOutcome peaks = m_service.peaks(path);
    ASSERT_TRUE(peaks) << peaks.error().describe().toStdString();
    ASSERT_EQ(peaks->size(), 1000);
    EXPECT_LE(quint8(peaks->front()), 2);
    EXPECT_GE(quint8(peaks->back()), 240);
    EXPECT_LT(quint8(peaks->at(250)), quint8(peaks->at(750)));
}

// The container declares 2 s but the file was cut after about half of it: the slices past
// the real end are 0.
TEST_F(WaveformServiceTest, StreamShorterThanDeclaredEndsInZeros)
{
    test::Samples square(16000);
    for (std::size_t i = 0; i < square.size(); ++i) {
        square[i] = i % 2 == 0 ? 30000 : -30000;
    }
    const QString wav = m_dir.filePath(QStringLiteral("square.wav"));
    const QString mkv = m_dir.filePath(QStringLiteral("square.mkv"));
    ASSERT_TRUE(test::writeWav(wav, 8000, 1, square));
    if (!test::runFfmpeg(
            {QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("copy"), mkv})) {
        GTEST_SKIP() << "ffmpeg not available";
    }
    QFile file(mkv);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() / 2));
    file.close();

    const WaveformOutcome peaks = m_service.peaks(mkv);
    ASSERT_TRUE(peaks) << peaks.error().describe().toStdString();
    EXPECT_EQ(peaks->left(300), QByteArray(300, char(233)));
    EXPECT_EQ(peaks->mid(500), QByteArray(500, 0));
}

// A file whose decoding fails before any audio is a failure, not a flat waveform.
TEST_F(WaveformServiceTest, DecodeFailingBeforeAnyAudioIsAFailure)
{
    const QString path = test::writeUndecodableAacFile(m_dir.path());
    if (path.isEmpty()) {
        GTEST_SKIP() << "ffmpeg not available";
    }
    const WaveformOutcome peaks = m_service.peaks(path);
    ASSERT_FALSE(peaks);
    EXPECT_EQ(peaks.error().code, Code::ReaderFailed);
}

TEST_F(WaveformServiceTest, OverrunIsATimeout)
{
    const QString path = m_dir.filePath(QStringLiteral("noise.wav"));
    ASSERT_TRUE(test::writeWav(path, 44100, 1, test::whiteNoise(44100)));
    const WaveformService hurried(DecodePass(), TimeLimit{0ms, 2s});
    const WaveformOutcome peaks = hurried.peaks(path);
    ASSERT_FALSE(peaks);
    EXPECT_EQ(peaks.error().code, Code::Timeout);
}

TEST_F(WaveformServiceTest, CountBelowOneIsRejected)
{
    const WaveformOutcome peaks = m_service.peaks(m_dir.filePath(QStringLiteral("any.wav")), 0);
    ASSERT_FALSE(peaks);
    EXPECT_EQ(peaks.error().code, Code::InvalidRequest);
}

TEST_F(WaveformServiceTest, RequestAnswersFromTheServiceThread)
{
    const QString path = m_dir.filePath(QStringLiteral("noise.wav"));
    ASSERT_TRUE(test::writeWav(path, 44100, 1, test::whiteNoise(44100)));
    test::ServiceThread<WaveformService> service(std::make_unique<WaveformService>());
    QSignalSpy spy(service.get(), &WaveformService::peaksFinished);
    const quint64 id = service->requestPeaks(path, 200);
    ASSERT_TRUE(spy.wait(20000));
    EXPECT_EQ(spy.at(0).at(0).value<quint64>(), id);
    const auto outcome = spy.at(0).at(2).value<WaveformOutcome>();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->size(), 200);
}

}  // namespace
}  // namespace quelto::analysis
