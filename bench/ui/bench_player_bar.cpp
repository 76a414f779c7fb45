#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

#include "analysis/views/waveform_scrubber.h"
#include "platform/preferences.h"
#include "playback/playback_service.h"
#include "playback/views/player_bar.h"
#include "playback/views/player_bar_controls.h"
#include "support/bench_library.h"
#include "support/bench_playback.h"
#include "support/bench_widgets.h"

// The player bar, offscreen. Goals: the waveform scrubber 1,200 px wide over 1000 peaks painted
// in at most 1 ms; one time tick of a playing track (the player's tick, the bar's playhead and
// times, and the repaint that follows) in at most 2 ms, with no chip or toggle repainted.
namespace {

using namespace quelto;
using analysis::WaveformScrubber;

constexpr int kWaveformWidth = 1200;
constexpr int kPeaks = 1000;

QByteArray peaks(int seed)
{
    QByteArray bytes(kPeaks, Qt::Uninitialized);
    for (int i = 0; i < kPeaks; ++i) {
        bytes[i] = static_cast<char>((i * 37 + seed * 11) % 256);
    }
    return bytes;
}

std::unique_ptr<WaveformScrubber> scrubber()
{
    auto strip = std::make_unique<WaveformScrubber>();
    strip->resize(kWaveformWidth + 2 * WaveformScrubber::kSideMargin, WaveformScrubber::kHeight);
    strip->setPeaks(peaks(0));
    strip->setDuration(240);
    strip->setProgress(0.4);
    strip->setLoop(WaveformScrubber::Loop{60, 90}, true);
    return strip;
}

// The whole strip, as a scheme change or a new track repaints it. Arg 1: new peaks each time,
// so the outline is built again.
void scrubberPaint(benchmark::State& state)
{
    std::unique_ptr<WaveformScrubber> strip = scrubber();
    QImage image(strip->size(), QImage::Format_ARGB32_Premultiplied);
    int seed = 0;
    for (auto _ : state) {
        if (state.range(0)) {
            strip->setPeaks(peaks(++seed));
        }
        image.fill(Qt::transparent);
        strip->render(&image);
    }
}
BENCHMARK(scrubberPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

struct Bar {
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("settings.json"))};
    std::unique_ptr<playback::PlaybackService> service;
    std::unique_ptr<playback::PlayerBar> bar;
    storage::Track track = bench::benchTrack(1);
};

// Counts the paints of the widgets a tick must leave alone.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

void tick(benchmark::State& state)
{
    Bar b;
    b.track.durationSeconds = 100000;
    b.service = std::make_unique<playback::PlaybackService>(
        std::make_unique<bench::SilentBackend>(), std::make_shared<playback::EqTapState>(), b.prefs,
        std::make_shared<bench::ResolvingLibrary>(), playback::PlaybackService::Hooks{},
        std::make_unique<bench::InlineRunner>());
    playback::PlayerBar::Links links;
    links.findTrack = [&b](const QString&) { return std::optional<storage::Track>(b.track); };
    b.bar = std::make_unique<playback::PlayerBar>(*b.service, links);
    b.bar->resize(1800, playback::PlayerBar::kHeight);
    b.bar->show();
    QApplication::processEvents();
    // Wide enough for a waveform of 1,200 px.
    const int others = b.bar->width() - static_cast<int>(b.bar->scrubber()->waveformWidth());
    b.bar->resize(others + kWaveformWidth, playback::PlayerBar::kHeight);
    b.service->play(playback::PlaybackTrack::from(b.track),
                    playback::makeQueue(std::vector<storage::Track>{b.track}));
    b.bar->scrubber()->setPeaks(peaks(0));
    QApplication::processEvents();

    PaintCounter counter;
    for (int i = 0; i < 6; ++i) {
        b.bar->chip(i)->installEventFilter(&counter);
        b.bar->bandToggle(i)->installEventFilter(&counter);
    }
    b.bar->repeatToggle()->installEventFilter(&counter);
    double seconds = 1;
    for (auto _ : state) {
        seconds += 0.2;
        b.service->handleTimeTick(seconds);
        QApplication::processEvents();  // the repaint of what the tick changed
    }
    state.counters["waveform_px"] = b.bar->scrubber()->waveformWidth();
    state.counters["other_paints"] = counter.paints;
    if (counter.paints > 0) {
        state.SkipWithError("a tick repainted a chip or a toggle");
    }
}
BENCHMARK(tick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runWidgetBenchmarks(argc, argv); }
