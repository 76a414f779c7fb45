/*
 * Runs tempo and key detection on files through TempoKeyService, and checks how its answers and
 * failures reach the caller. The fixture writes short WAV files into a temporary directory and
 * analyses them directly or by a queued request that answers with a signal. The TempoKeyOutcome
 * tests need no file: they drive an analyzer by hand and then combine its state with a decode
 * error, or format a result as a log line.
 */
#include "analysis/tempo_key_service.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>

#include "support/audio_fixtures.h"
#include "support/test_signals.h"

namespace quelto::analysis {
namespace {

test::Samples toInt16(const std::vector<float>& samples)
{
    test::Samples out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The clamp comes before the conversion because 16 bits cannot hold more: 1.2 would scale
        // to 39320 and wrap to -26216, a loud click of the wrong sign.
        out[i] = std::int16_t(std::lrint(std::clamp(samples[i], -1.0f, 1.0f) * 32767));
    }
    return out;
}

class TempoKeyServiceTest : public testing::Test {
protected:
    // A mono WAV of a 120 BPM beat over C-major chords.
    QString writeTrack(const char* name, double seconds)
    {
        const int rate = 22050;
        std::vector<float> music = test::chordProgression(
            {{60, 64, 67}, {65, 69, 72}, {67, 71, 74}, {60, 64, 67}}, seconds, rate);
        const std::vector<float> beat = test::clickTrack(120, seconds, rate);
        for (std::size_t i = 0; i < music.size(); ++i) {
            music[i] = 0.5f * music[i] + 0.3f * beat[i];
        }
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        // An ASSERT cannot be used here, since it returns without a value and this method returns
        // a path.
        EXPECT_TRUE(test::writeWav(path, rate, 1, toInt16(music)));
        return path;
    }

    // Declared before the service, so it is destroyed after it: the files outlast whatever the
    // service still holds.
    QTemporaryDir m_dir;
    TempoKeyService m_service;
};

TEST_F(TempoKeyServiceTest, DecodesAFileAndFindsTempoAndKey)
{
    const auto outcome = m_service.analyze(writeTrack("song.wav", 40));
    ASSERT_TRUE(outcome.has_value()) << describe(outcome.error()).toStdString();
    ASSERT_TRUE(outcome->bpm);
    EXPECT_NEAR(*outcome->bpm, 120, 1.0);
    EXPECT_EQ(outcome->musicalKey, "Cmaj");
}

TEST_F(TempoKeyServiceTest, FailuresNameTheirCause)
{
    const auto missing = m_service.analyze(m_dir.filePath(QStringLiteral("missing.wav")));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(std::get<SoundReadError>(missing.error()).code, SoundReadError::Code::Unreadable);

    // Detection needs more than 4 s of audio, so a readable file of 3 s fails for its length and
    // not as a read error.
    const auto shortFile = m_service.analyze(writeTrack("short.wav", 3));
    ASSERT_FALSE(shortFile.has_value());
    EXPECT_EQ(shortFile.error(), TempoKeyFailure(TempoKeyError::InsufficientAudio));

    CancelToken cancel;
    // Cancelled before the call, on a file that is long enough, so cancellation is the only cause
    // left.
    cancel.cancel();
    const auto cancelled = m_service.analyze(writeTrack("cancelled.wav", 10), std::nullopt, cancel);
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_TRUE(toError(cancelled.error()).cancellation);
}

TEST_F(TempoKeyServiceTest, RequestsAnswerWithASignal)
{
    // The spy must exist before the request, as it records only signals sent after it connects.
    // The wait runs the event loop until the answer arrives, for at most 20 s.
    QSignalSpy spy(&m_service, &TempoKeyService::analysisFinished);
    const QString path = writeTrack("queued.wav", 20);
    const quint64 id = m_service.requestAnalysis(path);
    ASSERT_TRUE(spy.wait(20000));
    const auto arguments = spy.takeFirst();
    EXPECT_EQ(arguments.at(0).value<quint64>(), id);
    EXPECT_EQ(arguments.at(1).toString(), path);
    EXPECT_TRUE(arguments.at(2).value<TempoKeyOutcome>().has_value());
}

// A read error counts only when it cut a window short.
TEST(TempoKeyOutcome, DecodeErrorsAfterTheWindowsDoNotMatter)
{
    const int rate = 1000;
    const std::vector<float> beat = test::clickTrack(120, 200, rate);
    const DecodeError broken{DecodeErrorCode::DecodeFailed, QStringLiteral("bad frame")};
    struct Case {
        const char* name;
        double decodedSeconds;
        SlotOutcome slot;
        bool expectResult;
    };
    const Case cases[] = {
        {"error after both windows", 200, SlotOutcome::Finished, true},
        {"error inside the tempo window", 50, SlotOutcome::Finished, false},
        {"error before the first block", 0, SlotOutcome::Failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempoKeyAnalyzer analyzer;
        ASSERT_TRUE(analyzer.begin(StreamFormat{rate, 1, 200.0}));
        const std::size_t frames = std::size_t(c.decodedSeconds * rate);
        for (std::size_t at = 0; at < frames; at += 4096) {
            // With 200 s stated, the windows lie at 15-105 s and 70-130 s, so the analyzer asks to
            // stop in the block that passes 130 s. At 50 s the samples run out inside the first
            // window, and at 0 s the loop never runs.
            if (!analyzer.process(beat.data() + at, std::min<std::size_t>(4096, frames - at))) {
                break;
            }
        }
        analyzer.finish();
        const auto outcome = tempoKeyOutcome(SlotReport{c.slot, false}, broken, analyzer);
        EXPECT_EQ(outcome.has_value(), c.expectResult);
        if (!c.expectResult) {
            EXPECT_EQ(outcome.error(), TempoKeyFailure(SoundReadError{
                                           SoundReadError::Code::ReaderFailed, 0, broken.detail}));
        }
    }
}

TEST(TempoKeyOutcome, LogLineFormatsEachValue)
{
    TempoKeyResult result;
    result.rawBpm = 64.016;
    result.bpm = 128.032;
    result.bpmConfidence = 0.5;
    result.musicalKey = "F#min";
    result.keyConfidence = 0.12345;
    EXPECT_EQ(tempoKeyLogLine(result, 105.0),
              QStringLiteral("TempoKey rawBPM=64.02 folded=128.0 conf=0.500 key=F#min "
                             "keyConf=0.123 keyOff=105s"));
    // Absent values print as a dash, but the confidences are plain numbers and print 0.000.
    EXPECT_EQ(tempoKeyLogLine(TempoKeyResult{}, 30.0),
              QStringLiteral("TempoKey rawBPM=\u2013 folded=\u2013 conf=0.000 key=\u2013 "
                             "keyConf=0.000 keyOff=30s"));
}

}  // namespace
}  // namespace quelto::analysis
