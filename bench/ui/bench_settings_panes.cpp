#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "library/tag_counts.h"
#include "platform/preferences.h"
#include "settings/views/diagnostics_pane.h"
#include "settings/views/general_pane.h"
#include "settings/views/settings_view.h"
#include "settings/views/tags_pane.h"
#include "support/bench_library.h"
#include "support/bench_widgets.h"

// The Settings window, offscreen, over a library of 50,000 tracks carrying 2,000 tags. Goals:
// the Tags pane built, counted and painted in at most 50 ms; the pane refreshed after a tag is
// deleted in at most 50 ms; a switch of pane (the old one gone, the new one built and painted)
// in at most 30 ms.
namespace {

using namespace quelto;
using settings::views::SettingsView;
using settings::views::TagListEntry;
using settings::views::TagsPane;
using settings::views::TagsPaneLinks;

constexpr int kTracks = 50000;
constexpr int kTags = 2000;

QString tagId(int index) { return QStringLiteral("tag-%1").arg(index, 5, 10, QChar(u'0')); }

// The tags as the library model holds them: every tag by name, and the tags of each track. Track
// i carries i % 5 tags (two on average, 100,000 links), spread over all 2,000.
class Tags final : public QObject {
    Q_OBJECT
public:
    std::vector<std::pair<QString, QString>> all;  // id, name, by name
    QHash<QString, QSet<QString>> trackTagMap;

    Tags()
    {
        all.reserve(kTags);
        for (int t = 0; t < kTags; ++t) {
            all.emplace_back(tagId(t), QStringLiteral("Tag %1 warehouse texture").arg(t, 4, 10, QChar(u'0')));
        }
        for (int i = 0; i < kTracks; ++i) {
            QSet<QString>& tags = trackTagMap[bench::benchTrackId(i)];
            for (int k = 0; k < i % 5; ++k) {
                tags.insert(tagId((i * 7 + k * 613) % kTags));
            }
        }
    }

    // The model's delete: the tag off every track and out of the list, then the republish.
    void remove(const QString& id)
    {
        for (QSet<QString>& tags : trackTagMap) {
            tags.remove(id);
        }
        std::erase_if(all, [&id](const auto& tag) { return tag.first == id; });
    }

    // Entries as the composition root builds them: the counts in one pass over the map.
    TagsPaneLinks links()
    {
        TagsPaneLinks links;
        links.tags = [this] {
            const QHash<QString, qint64> counts = library::trackCountsByTag(trackTagMap);
            std::vector<TagListEntry> entries;
            entries.reserve(all.size());
            for (const auto& [id, name] : all) {
                entries.push_back({id, name, counts.value(id)});
            }
            return entries;
        };
        links.deleteTag = [this](const QString& id) {
            remove(id);
            Q_EMIT changed();
        };
        links.observe = [this](QObject* receiver, std::function<void()> onChange) {
            connect(this, &Tags::changed, receiver, std::move(onChange));
        };
        return links;
    }

Q_SIGNALS:
    void changed();
};

struct Window {
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("settings.json"))};
    Tags tags;
    std::unique_ptr<SettingsView> view;
};

std::unique_ptr<Window> made;

Window& window()
{
    if (!made) {
        made = std::make_unique<Window>();
        qAddPostRoutine([] { made.reset(); });  // widgets go before the application
    }
    return *made;
}

// The pane in the size the window gives it.
QSize paneSize() { return {SettingsView::kWidth - SettingsView::kSidebarWidth - 1, SettingsView::kHeight}; }

void flush()
{
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();  // layout and paint
}

// The pane's data alone: the counts in one pass over the 50,000 tracks and the 2,000 entries,
// the share of the two goals above that is not widgets.
void tagEntries(benchmark::State& state)
{
    Window& w = window();
    const TagsPaneLinks links = w.tags.links();
    for (auto _ : state) {
        std::vector<TagListEntry> entries = links.tags();
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(tagEntries)->Unit(benchmark::kMillisecond);

// The Tags pane from nothing: the counts, the rows and the first paint.
void tagsPaneShown(benchmark::State& state)
{
    Window& w = window();
    std::size_t rows = 0;
    for (auto _ : state) {
        auto pane = std::make_unique<TagsPane>(w.tags.links());
        pane->resize(paneSize());
        pane->show();
        flush();
        rows = pane->list()->entries().size();
        state.PauseTiming();
        pane.reset();
        flush();
        state.ResumeTiming();
    }
    state.counters["tags"] = static_cast<double>(rows);
    if (rows != kTags) {
        state.SkipWithError("the pane does not list every tag");
    }
}
BENCHMARK(tagsPaneShown)->Unit(benchmark::kMillisecond);

// A tag deleted while the pane is on show: the model's change (untimed), then the pane's
// recount, rows and repaint. Fresh tags before each run, so the pane always holds about 2,000.
void tagsPaneAfterDelete(benchmark::State& state)
{
    Tags tags;
    auto pane = std::make_unique<TagsPane>(tags.links());
    pane->resize(paneSize());
    pane->show();
    flush();
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tags.remove(tagId(next++ % kTags));
        state.ResumeTiming();
        Q_EMIT tags.changed();
        flush();
    }
    state.counters["tags"] = static_cast<double>(pane->list()->entries().size());
    pane.reset();
    flush();
}
BENCHMARK(tagsPaneAfterDelete)->Unit(benchmark::kMillisecond);

QWidget* buildPane(Window& w, int paneId)
{
    switch (paneId) {
    case 0: {
        settings::views::WatchedFoldersLinks folders;
        folders.folders = [] { return std::vector<settings::views::WatchedFolderRow>{}; };
        folders.isFindingNewFiles = [] { return false; };
        folders.load = [] {};
        return new settings::views::GeneralPane(w.prefs, std::move(folders));
    }
    case 6: {
        settings::views::DiagnosticsPaneLinks links;
        links.sessionLogPath = [&w] { return w.dir.filePath(QStringLiteral("session.log")); };
        return new settings::views::DiagnosticsPane(w.prefs, std::move(links));
    }
    case 8:
        return new TagsPane(w.tags.links());
    default:
        return nullptr;  // the placeholder
    }
}

// One click on a sidebar row: the old pane gone, the new one built, laid out and painted.
// Cycles General, Tags (2,000 rows), Diagnostics, Appearance (placeholder here).
void paneSwitch(benchmark::State& state)
{
    Window& w = window();
    w.view = std::make_unique<SettingsView>(w.prefs, [&w](int id) { return buildPane(w, id); });
    w.view->resize(SettingsView::kWidth, SettingsView::kHeight);
    w.view->show();
    flush();
    const int order[] = {0, 8, 6, 3};
    int step = 0;
    for (auto _ : state) {
        const int id = order[step++ % 4];
        for (settings::views::SettingsSidebarRow* row : w.view->sidebarRows()) {
            if (row->paneId() == id) {
                row->click();
            }
        }
        flush();
    }
    if (w.view->shownPane() != order[(step + 3) % 4]) {
        state.SkipWithError("the click did not switch the pane");
    }
    w.view.reset();
    flush();
}
BENCHMARK(paneSwitch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runWidgetBenchmarks(argc, argv); }

#include "bench_settings_panes.moc"
