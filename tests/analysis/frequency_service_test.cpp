/*
 * Measures short generated WAV files with the spectrum service and checks the figures, or the
 * error code that takes their place. The fixture writes the files into a temporary directory and
 * holds one service that tests call directly, on their own thread. The request test also runs a
 * second service on another thread and expects its signal to carry the same outcome as a direct
 * call on the same file.
 */
#include "analysis/frequency_service.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "analysis/analysis_metatypes.h"
#include "support/audio_fixtures.h"
#include "support/service_thread.h"

namespace quelto::analysis {
namespace {

using namespace std::chrono_literals;
using Code = FrequencyError::Code;

class FrequencyServiceTest : public testing::Test {
protected:
    QString wav(const QString& name, const test::Samples& samples, int rate = 44100,
                int channels = 1)
    {
        const QString path = m_dir.filePath(name);
        // This has to be an EXPECT, because a fatal ASSERT can only be used in a function that
        // returns void.
        EXPECT_TRUE(test::writeWav(path, rate, channels, samples));
        return path;
    }

    QTemporaryDir m_dir;
    FrequencyService m_service;
};

TEST_F(FrequencyServiceTest, OneKilohertzSineInAStereoFile)
{
    const QString path = wav(QStringLiteral("sine.wav"),
                             test::toChannels(test::sine(1000, 48000, 96000), 2), 48000, 2);
    const SpectrumOutcome outcome = m_service.analyze(path);
    ASSERT_TRUE(outcome) << outcome.error().describe().toStdString();
    EXPECT_GT(outcome->spectrum[5], 0.95);
    EXPECT_GT(outcome->mid, 0.99);
}

TEST_F(FrequencyServiceTest, NothingToMeasureIsNoData)
{
    // The two inputs fail for different reasons: one second of samples without any level, and
    // noise with plenty of level that is too short.
    for (const auto& [name, samples] : {std::pair{"silence.wav", test::Samples(44100, 0)},
                                        std::pair{"short.wav", test::whiteNoise(4095)}}) {
        SCOPED_TRACE(name);
        const SpectrumOutcome outcome = m_service.analyze(wav(QString::fromLatin1(name), samples));
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().code, Code::NoData);
    }
}

// A read that runs past its budget is a timeout even when it stops at once: it never counts
// as a cancellation (which would put the track back to pending for ever).
TEST_F(FrequencyServiceTest, OverrunIsATimeout)
{
    // With a first limit of zero the read is over budget from the start, so the test needs neither
    // a large file nor a delay.
    const FrequencyService hurried(DecodePass(), TimeLimit{0ms, 2s});
    const SpectrumOutcome outcome =
        hurried.analyze(wav(QStringLiteral("noise.wav"), test::whiteNoise(44100)));
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().code, Code::Timeout);
    EXPECT_FALSE(outcome.error().toError(QStringLiteral("spectrum")).cancellation);
}

TEST_F(FrequencyServiceTest, CancelledReadIsACancellation)
{
    CancelToken token;
    token.cancel();
    const SpectrumOutcome outcome =
        m_service.analyze(wav(QStringLiteral("noise.wav"), test::whiteNoise(44100)), token);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().code, Code::Cancelled);
    EXPECT_TRUE(outcome.error().toError(QStringLiteral("spectrum")).cancellation);
}

TEST_F(FrequencyServiceTest, RequestAnswersFromTheServiceThread)
{
    const QString path = wav(QStringLiteral("sine.wav"), test::sine(1000, 44100, 44100));
    test::ServiceThread<FrequencyService> service(std::make_unique<FrequencyService>());
    // The spy is connected before the request, so that a quick answer from the other thread is not
    // missed.
    QSignalSpy spy(service.get(), &FrequencyService::analysisFinished);
    const quint64 id = service->requestAnalysis(path);
    ASSERT_TRUE(spy.wait(20000));
    EXPECT_EQ(spy.at(0).at(0).value<quint64>(), id);
    EXPECT_EQ(spy.at(0).at(1).toString(), path);
    const auto outcome = spy.at(0).at(2).value<SpectrumOutcome>();
    EXPECT_EQ(outcome, m_service.analyze(path));
}

}  // namespace
}  // namespace quelto::analysis
