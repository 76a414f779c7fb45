#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>
#include <memory>

#include "library/library_browser_engine.h"
#include "library/library_table_state.h"
#include "library/track_list.h"
#include "library/views/library_header.h"
#include "support/bench_library.h"
#include "support/bench_widgets.h"
#include "ui/filter_dropdown.h"

// The Library tab's header over 50,000 tracks by 10,000 artists, offscreen. Goals: a filter
// choice that leaves 50 pills refreshes the dropdown faces, the pills and the count line in at
// most 16 ms (the table's rows are not part of it: engineOnly gives the list's own share); the
// Artist menu opens in at most 200 ms, also the first time after the library changed.
namespace {

using quelto::library::LibraryBrowserEngine;
using quelto::library::LibraryFilterState;
using quelto::library::LibraryHeader;
using quelto::library::TrackList;

constexpr int kTracks = 50000;
constexpr int kArtists = 10000;

struct View {
    TrackList live;
    TrackList trash;
    std::unique_ptr<LibraryBrowserEngine> engine;
    std::unique_ptr<LibraryHeader> header;
    LibraryFilterState without;  // 49 pills
    LibraryFilterState with;     // the same and a minimum rating: 50 pills
};

View& view()
{
    static std::unique_ptr<View> made;
    if (!made) {
        made = std::make_unique<View>();
        std::vector<quelto::storage::Track> tracks;
        tracks.reserve(kTracks);
        quelto::bench::BenchTrackShape shape;
        shape.heavyColumns = false;
        for (int i = 0; i < kTracks; ++i) {
            quelto::storage::Track track = quelto::bench::benchTrack(i, shape);
            track.artist = QStringLiteral("Artist %1").arg(i % kArtists, 5, 10, QChar(u'0'));
            tracks.push_back(std::move(track));
        }
        made->live.replaceAll(std::move(tracks));
        made->engine = std::make_unique<LibraryBrowserEngine>(made->live, made->trash);

        LibraryFilterState& s = made->without;
        for (int i = 0; i < 10; ++i) {
            s.labelFilters.insert(QStringLiteral("Label %1").arg(i));
            s.artistFilters.insert(QStringLiteral("Artist %1").arg(i, 5, 10, QChar(u'0')));
        }
        for (const QString& key : quelto::library::keyRootOptions()) {
            s.selectedKeys.insert(key);
        }
        for (int i = 1; i <= 12; ++i) {
            s.selectedCamelotKeys.insert(QStringLiteral("%1A").arg(i));
        }
        for (int year = 2015; year < 2020; ++year) {
            s.selectedYears.insert(year);
        }
        made->with = s;
        made->with.selectedMinRating = 3;
        qAddPostRoutine([] { made.reset(); });  // widgets go before the application
    }
    return *made;
}

void showHeader()
{
    View& v = view();
    if (!v.header) {
        v.header = std::make_unique<LibraryHeader>(*v.engine, LibraryHeader::Actions{});
        v.header->resize(1280, 160);
        v.header->show();
        QApplication::processEvents();
    }
}

// One filter choice: the list, the faces, the pills and the count line, with the old pills
// gone.
void choose(benchmark::State& state, bool withHeader)
{
    View& v = view();
    if (withHeader) {
        showHeader();
    }
    bool flip = false;
    QString count;
    for (auto _ : state) {
        v.engine->setFilterState((flip = !flip) ? v.with : v.without);
        count = quelto::library::trackCountText(std::nullopt, true, v.engine->displayedCount(),
                                                v.live.size());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        benchmark::DoNotOptimize(count);
    }
    if (withHeader && v.header->pillTexts().size() < 50) {
        state.SkipWithError("fewer pills than meant");
    }
}

void engineOnly(benchmark::State& state) { choose(state, false); }
BENCHMARK(engineOnly)->Unit(benchmark::kMillisecond);

void filterChoice(benchmark::State& state) { choose(state, true); }
BENCHMARK(filterChoice)->Unit(benchmark::kMillisecond);

// Opens the Artist menu and waits for it to be laid out and painted; `afterChange` first gives
// the control its options again, as a change of the library does.
void openMenu(benchmark::State& state, bool afterChange)
{
    showHeader();
    View& v = view();
    v.engine->setFilterState(LibraryFilterState{});
    quelto::ui::FilterDropdownBase* artist = v.header->dropdown(QStringLiteral("Artist"));
    const QList<QString> artists = v.engine->filterOptions().artists;
    for (auto _ : state) {
        if (afterChange) {
            state.PauseTiming();
            artist->setOptions(artists, [](const QString& name) { return name; });
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            state.ResumeTiming();
        }
        QMenu* menu = artist->menu();
        menu->popup(artist->mapToGlobal(QPoint(0, artist->height())));
        QApplication::processEvents();
        state.PauseTiming();
        menu->hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (artist->menu()->actions().size() < kArtists) {
        state.SkipWithError("the menu does not list every artist");
    }
}

void openArtistMenu(benchmark::State& state) { openMenu(state, false); }
BENCHMARK(openArtistMenu)->Unit(benchmark::kMillisecond);

void openArtistMenuAfterChange(benchmark::State& state) { openMenu(state, true); }
BENCHMARK(openArtistMenuAfterChange)->Unit(benchmark::kMillisecond);

// The after-change opening's first part: the menu's entries made anew.
void fillArtistMenu(benchmark::State& state)
{
    showHeader();
    quelto::ui::FilterDropdownBase* artist = view().header->dropdown(QStringLiteral("Artist"));
    const QList<QString> artists = view().engine->filterOptions().artists;
    for (auto _ : state) {
        state.PauseTiming();
        artist->setOptions(artists, [](const QString& name) { return name; });
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        artist->rebuildMenu();
    }
}
BENCHMARK(fillArtistMenu)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runWidgetBenchmarks(argc, argv); }
