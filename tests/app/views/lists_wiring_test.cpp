// The Library and My Tracks lists in the running app, where they meet the rest of the window:
// the submission store, window-wide notices and shortcuts, drops, drags, reveals and the row
// menus, all through the composition root on a real temporary library.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "analysis/analysis_worker.h"
#include "app/app_context.h"
#include "app/app_notifications.h"
#include "app/app_tab.h"
#include "app/launch_sequence.h"
#include "app/library_shell_models.h"
#include "app/main_window_state.h"
#include "app/views/app_shell.h"
#include "app/views/content_view.h"
#include "app/views/library_inspector_slot.h"
#include "app/views/library_tab.h"
#include "app/views/main_window.h"
#include "app/views/root_view.h"
#include "import/bookmark_resolver.h"
#include "labels/label_filters.h"
#include "labels/views/label_inspector.h"
#include "labels/views/labels_tab.h"
#include "labels/views/labels_table.h"
#include "labels/views/new_label_sheet.h"
#include "inspector/views/track_inspector_view.h"
#include "inspector/views/metadata_form.h"
#include "inspector/views/notes_section.h"
#include "inspector/track_inspector_model.h"
#include "import/import_minimum_duration.h"
#include "library/library_browser_engine.h"
#include "library/library_table_model.h"
#include "import/import_session_store.h"
#include "library/library_table_columns.h"
#include "library/library_view_model.h"
#include "library/views/batch_edit_sheet.h"
#include "library/views/batch_tag_field.h"
#include "library/views/library_header.h"
#include "library/views/library_table_pane.h"
#include "library/views/library_toolbar_controls.h"
#include "library/views/library_track_table.h"
#include "mytracks/my_tracks_table_model.h"
#include "mytracks/views/my_tracks_row_menu.h"
#include "mytracks/views/my_tracks_view.h"
#include "platform/preferences.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "submissions/submissions_view_model.h"
#include "support/test_app_context.h"
#include "support/generated_audio.h"
#include "support/import_fixture.h"
#include "support/menu_test_support.h"
#include "ui/action_button.h"
#include "ui/active_filter_pill.h"
#include "ui/genre_token_field.h"
#include "ui/menu_mark_style.h"
#include "ui/pill_row.h"
#include "ui/suggesting_info_row.h"
#include "ui/system_colors.h"
#include "ui/tag_chip.h"
#include "ui/theme_environment.h"
#include "ui/ui_test_support.h"

namespace quelto::app {
namespace {

using namespace Qt::StringLiterals;

constexpr int kWaitMs = 60000;  // a launch over thousands of rows on a busy machine
constexpr char kStamp[] = "2026-01-01T00:00:00Z";

class DarkColors final : public ui::SystemColorSource {
public:
    QColor accent() const override { return QColor(0x0A, 0x84, 0xFF); }
    QColor selection() const override { return accent(); }
    ui::theme::Appearance appearance() const override { return ui::theme::Appearance::Dark; }
};

// One stored track as an earlier run left it.
struct StoredTrack {
    QString id;
    bool ownWork = false;
    bool deleted = false;
    QString file = {};  // empty: a path that does not exist, and no bookmark
};

class ListsWiringTest : public testing::Test {
protected:
    ListsWiringTest()
    {
        Preferences settings(settingsFile());
        settings.setValue(import::kMinimumDurationKey.toString(), u"off"_s);
        settings.sync();
    }

    ~ListsWiringTest() override
    {
        shell.reset();
        context.reset();
        ui::setApplicationScheme(ui::theme::nocturne());
        QApplication::setPalette(QPalette());
    }

    QString settingsFile() const { return dir.filePath(u"settings.json"_s); }
    QString libraryFolder() const { return dir.filePath(u"quelto"_s); }

    // A small real file the library can keep a bookmark of.
    QString makeFile(const QString& name)
    {
        QDir().mkpath(dir.filePath(u"files"_s));
        const QString path = dir.filePath(u"files/"_s + name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
        return path;
    }

    // Writes the tracks (completed analyses) and runs `more` on the same database.
    void store(const std::vector<StoredTrack>& tracks,
               const std::function<void(SQLite::Database&)>& more = {})
    {
        storage::DatabaseManager manager(libraryFolder());
        ASSERT_TRUE(manager.setup());
        std::vector<std::pair<QString, QByteArray>> bookmarks;
        for (const StoredTrack& track : tracks) {
            if (!track.file.isEmpty()) {
                auto made = import::BookmarkResolver().makeBookmark(track.file);
                ASSERT_TRUE(made.has_value());
                bookmarks.emplace_back(track.id, *made);
            }
        }
        ASSERT_TRUE(manager.pool()->write([&](SQLite::Database& db) {
            SQLite::Statement insert(
                db,
                "INSERT INTO tracks (id, file_path, file_bookmark, title, is_own_work, "
                "analysis_status, created_at, updated_at, deleted_at) "
                "VALUES (?, ?, ?, ?, ?, 'completed', ?, ?, ?)");
            for (const StoredTrack& track : tracks) {
                const QByteArray id = track.id.toUtf8();
                const QByteArray path =
                    (track.file.isEmpty() ? u"/nowhere/"_s + track.id + u".wav"_s : track.file)
                        .toUtf8();
                insert.bind(1, id.constData());
                insert.bind(2, path.constData());
                const auto bookmark =
                    std::find_if(bookmarks.begin(), bookmarks.end(),
                                 [&](const auto& entry) { return entry.first == track.id; });
                if (bookmark != bookmarks.end()) {
                    insert.bind(3, bookmark->second.constData(),
                                static_cast<int>(bookmark->second.size()));
                } else {
                    insert.bind(3);
                }
                insert.bind(4, (u"Track "_s + track.id).toUtf8().constData());
                insert.bind(5, track.ownWork ? 1 : 0);
                insert.bind(6, kStamp);
                insert.bind(7, kStamp);
                if (track.deleted) {
                    insert.bind(8, kStamp);
                } else {
                    insert.bind(8);
                }
                insert.exec();
                insert.reset();
                insert.clearBindings();
            }
            if (more) {
                more(db);
            }
        }));
    }

    // `count` own tracks with ids T0000, T0001, …
    void storeMany(int count)
    {
        std::vector<StoredTrack> tracks;
        for (int i = 0; i < count; ++i) {
            tracks.push_back({u"T%1"_s.arg(i, 4, 10, QLatin1Char('0')), true});
        }
        store(tracks);
    }

    // Starts the app as main() does and waits for its launch to end; `beforeStart` runs on the
    // app built and not started yet.
    void launch(const std::function<void()>& beforeStart = {})
    {
        context = testing_support::makeTestAppContext(dir, settingsFile(), libraryFolder());
        shell = std::make_unique<AppShell>(*context, ShellScreens{}, std::make_unique<DarkColors>());
        if (beforeStart) {
            beforeStart();
        }
        context->start();
        shell->mainWindow().resize(1280, 800);
        shell->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return context->launch().isFinished(); }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell->mainWindow()));
    }

    ContentView* content() const { return shell->mainWindow().rootView()->content(); }
    MainWindowState& state() const { return content()->state(); }
    LibraryTab* libraryTab() const
    {
        return qobject_cast<LibraryTab*>(content()->tabView(AppTab::Library));
    }
    mytracks::MyTracksView* myTracks() const
    {
        return qobject_cast<mytracks::MyTracksView*>(content()->tabView(AppTab::MyTracks));
    }
    library::LibraryBrowserEngine& engine() const { return libraryTab()->engine(); }
    // The track table of the Library or the My Tracks tab, and its rows.
    library::LibraryTrackTable* tableOf(AppTab tab) const
    {
        return tab == AppTab::Library ? libraryTab()->pane()->table() : myTracks()->table();
    }
    const library::LibraryTableModel& rowsOf(AppTab tab) const
    {
        return tab == AppTab::Library ? libraryTab()->tableModel() : *myTracks()->tableModel();
    }
    // The middle of the header of the column titled `title` (shown, if it was hidden), in the
    // header's viewport; none when the table has no such column.
    static std::optional<QPoint> columnHeaderCentre(QTableView& table, const QString& title)
    {
        QHeaderView* header = table.horizontalHeader();
        for (int section = 0; section < header->count(); ++section) {
            if (table.model()->headerData(section, Qt::Horizontal).toString() == title) {
                header->setSectionHidden(section, false);
                return QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                              header->height() / 2);
            }
        }
        return std::nullopt;
    }
    QStringList displayed() const
    {
        QStringList ids = engine().displayedTrackIds();
        ids.sort();
        return ids;
    }

    QTemporaryDir dir;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<AppShell> shell;
};

// "Own Work – Not Submitted" follows the live submissions as the store publishes them: a
// deleted submission does not count, a new one hides its track, a removed one brings it back.
TEST_F(ListsWiringTest, OwnWorkNotSubmittedFollowsTheSubmissionStore)
{
    store({{u"T1"_s, true}, {u"T2"_s, true}, {u"T3"_s, true}, {u"T4"_s, false}},
          [](SQLite::Database& db) {
              db.exec(
                  "INSERT INTO labels (id, name, rating, submission_status, created_at, "
                  "updated_at) VALUES ('L1', 'Apex Audio', 0, 'pending', "
                  "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z');"
                  "INSERT INTO submissions (id, track_id, label_id, status, created_at, "
                  "updated_at) VALUES ('S1', 'T1', 'L1', 'draft', '2026-01-02T00:00:00Z', "
                  "'2026-01-02T00:00:00Z');"
                  "INSERT INTO submissions (id, track_id, label_id, status, created_at, "
                  "updated_at, deleted_at) VALUES ('S3', 'T3', 'L1', 'draft', "
                  "'2026-01-02T00:00:00Z', '2026-01-02T00:00:00Z', '2026-01-03T00:00:00Z');");
          });
    launch();
    ASSERT_TRUE(libraryTab());
    context->bus().post(note::kApplyActionFilter, {{u"filter"_s, u"ownWorkNotSubmitted"_s}});
    EXPECT_EQ(displayed(), (QStringList{u"T2"_s, u"T3"_s}));

    submissions::SubmissionsViewModel& store = context->submissions();
    ASSERT_TRUE(QCoro::waitFor(store.create(u"T2"_s, u"L1"_s)));
    EXPECT_EQ(displayed(), QStringList{u"T3"_s});

    QCoro::waitFor(store.remove(u"S1"_s));
    EXPECT_EQ(displayed(), (QStringList{u"T1"_s, u"T3"_s}));
}

// A scan's "show the added tracks" notice clears the filters and lists exactly those tracks
// under the "Added in this scan" pill; a list given as one text changes nothing.
TEST_F(ListsWiringTest, ShowAddedTracksListsThemUnderTheirPill)
{
    store({{u"T1"_s, true}, {u"T2"_s}, {u"T3"_s}, {u"T4"_s}});
    launch();
    library::LibraryFilterState searched = engine().filterState();
    searched.searchQuery = searched.debouncedSearchQuery = u"Track T4"_s;
    engine().setFilterState(searched);
    ASSERT_EQ(displayed(), QStringList{u"T4"_s});

    context->bus().post(note::kShowAddedTracks, {{u"trackIDs"_s, u"T2"_s}});
    EXPECT_EQ(displayed(), QStringList{u"T4"_s}) << "a single text is no list";

    context->bus().post(note::kShowAddedTracks,
                        {{u"trackIDs"_s, QStringList{u"T2"_s, u"T3"_s, u"gone"_s}}});
    EXPECT_EQ(displayed(), (QStringList{u"T2"_s, u"T3"_s}));
    EXPECT_TRUE(engine().filterState().searchQuery.isEmpty());
    EXPECT_EQ(engine().filterState().addedScanIDs,
              (QSet<QString>{u"T2"_s, u"T3"_s, u"gone"_s}));
    EXPECT_TRUE(libraryTab()->header()->pillTexts().contains(u"Added in this scan"_s));
}

// Rows of Recently Deleted drag out as their files, like live rows.
TEST_F(ListsWiringTest, RecentlyDeletedRowsDragOutAsTheirFiles)
{
    const QString live = makeFile(u"live.wav"_s);
    const QString deleted = makeFile(u"deleted.wav"_s);
    store({{u"T1"_s, false, false, live}, {u"T2"_s, false, true, deleted}});
    launch();
    const library::LibraryTrackTable::DragFiles& drag =
        libraryTab()->pane()->table()->dragFiles();
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag({u"T1"_s}), QStringList{live});

    library::LibraryFilterState trash = engine().filterState();
    trash.selectedPlaylist = library::PlaylistSelection::recentlyDeleted();
    engine().setFilterState(trash);
    ASSERT_EQ(displayed(), QStringList{u"T2"_s});
    EXPECT_EQ(drag({u"T2"_s}), QStringList{deleted});
}

// The tab a reveal lands in, and how its table and row are found.
struct RevealCase {
    const char* name;
    AppTab tab;
};

class RevealBeyondThePage : public ListsWiringTest, public testing::WithParamInterface<RevealCase> {
};

// Revealing the playing track far past the loaded page raises the limit and brings its row to
// the middle of the table once the new rows are laid out; a Shift+arrow then extends from it.
TEST_P(RevealBeyondThePage, CentresTheRow)
{
    storeMany(3000);
    launch();
    const AppTab tab = GetParam().tab;
    state().setSelectedTab(tab);
    const bool library = tab == AppTab::Library;
    const auto shownIds = [&] {
        return library ? engine().displayedTrackIds() : myTracks()->displayedIds();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownIds().size() == 3000; }, kWaitMs))
        << "the tab shows " << shownIds().size() << " of the 3000 tracks";
    const QStringList ids = shownIds();
    ASSERT_EQ(ids.size(), 3000);
    const QString id = ids.at(1200);
    library::LibraryTrackTable* table =
        library ? libraryTab()->pane()->table() : myTracks()->table();
    // A row the user clicked first, near the top.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(2, 1)).center());
    ASSERT_EQ(table->selectedIds(), QSet<QString>{ids.at(2)});
    state().revealPlayingTrack({{u"trackID"_s, id}});
    ASSERT_EQ(state().selectedTab(), tab);

    const int row = library ? libraryTab()->tableModel().rowOf(id)
                            : myTracks()->tableModel()->rowOf(id);
    ASSERT_EQ(row, 1200);
    const auto offCentre = [&] {
        const QRect shown = table->visualRect(table->model()->index(row, 1));
        return std::abs(shown.center().y() - table->viewport()->height() / 2);
    };
    // The table scrolls there in a short animation.
    EXPECT_TRUE(QTest::qWaitFor([&] { return offCentre() <= 20; }, 3000))
        << "the row stays " << offCentre() << " px off the middle; scroll bar at "
        << table->verticalScrollBar()->value() << " of " << table->verticalScrollBar()->maximum();

    // The keyboard extends the selection from the revealed row, not from a row clicked before.
    QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(table->selectedIds(), (QSet<QString>{id, ids.at(1201)}));
}

INSTANTIATE_TEST_SUITE_P(Tabs, RevealBeyondThePage,
                         testing::Values(RevealCase{"Library", AppTab::Library},
                                         RevealCase{"MyTracks", AppTab::MyTracks}),
                         [](const auto& param) { return std::string(param.param.name); });

class SelectionPastThePage : public ListsWiringTest,
                             public testing::WithParamInterface<RevealCase> {};

// The row limit is not a filter: a selected track that a header click sorts past the loaded
// page stays selected, with its inspector and the edit typed into it, and the row menu still
// acts on it.
TEST_P(SelectionPastThePage, KeepsTheTrackItsInspectorAndItsDraft)
{
    // T0000 leads the title order and has the highest BPM.
    std::vector<StoredTrack> tracks;
    for (int i = 0; i < 1200; ++i) {
        tracks.push_back({u"T%1"_s.arg(i, 4, 10, QLatin1Char('0')), true});
    }
    store(tracks, [](SQLite::Database& db) {
        db.exec("UPDATE tracks SET bpm = 200 - CAST(substr(id, 2) AS INTEGER) / 10.0");
    });
    launch();
    const AppTab tab = GetParam().tab;
    const bool library = tab == AppTab::Library;
    state().setSelectedTab(tab);
    library::LibraryTrackTable* table = tableOf(tab);
    const library::LibraryTableModel& model = rowsOf(tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.displayedCount() == 1200; }, kWaitMs));
    const QString id = u"T0000"_s;
    ASSERT_EQ(model.rowOf(id), 0);

    const auto selection = [&] {
        return library ? state().librarySelection() : myTracks()->selection();
    };
    const auto inspector = [&]() -> inspector::TrackInspectorView* {
        return library ? libraryTab()->inspectorSlot()->inspector() : myTracks()->inspector();
    };
    if (library) {
        state().setLibrarySelection({id});
    } else {
        myTracks()->setSelection({id});
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return inspector() && inspector()->model().draft().id.value == id; }, kWaitMs));
    QLineEdit* album = inspector()->metadataForm()->field(u"Album"_s);
    ASSERT_TRUE(album);
    album->setFocus();
    QTest::keyClicks(album, u"Night Drive"_s);
    ASSERT_EQ(inspector()->model().draft().album, u"Night Drive"_s);

    // A click on the BPM header; a second one if the first sorted the other way.
    QHeaderView* header = table->horizontalHeader();
    const std::optional<QPoint> bpm = columnHeaderCentre(*table, u"BPM"_s);
    ASSERT_TRUE(bpm);
    for (int click = 0; click < 2 && model.displayedPosition(id) < model.rowLimit(); ++click) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, *bpm);
        QTest::qWait(50);
        EXPECT_EQ(selection(), QSet<QString>{id}) << "after click " << click + 1;
    }
    ASSERT_EQ(model.displayedPosition(id), 1199);
    ASSERT_EQ(model.rowOf(id), -1) << "past the loaded page";

    EXPECT_EQ(selection(), QSet<QString>{id});
    ASSERT_TRUE(inspector());
    EXPECT_TRUE(inspector()->isVisible());
    EXPECT_EQ(inspector()->model().draft().id.value, id);
    EXPECT_EQ(inspector()->model().draft().album, u"Night Drive"_s);

    std::unique_ptr<QMenu> menu(library ? libraryTab()->makeRowMenu({id})
                                        : myTracks()->rowMenu()->build({id}));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(quelto::test::menuTitles(menu.get()).contains(u"Play"_s))
        << quelto::test::menuTitles(menu.get()).join(u", "_s).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Tabs, SelectionPastThePage,
                         testing::Values(RevealCase{"Library", AppTab::Library},
                                         RevealCase{"MyTracks", AppTab::MyTracks}),
                         [](const auto& param) { return std::string(param.param.name); });

// What the user sees of a table while results arrive: where its top edge (the column header)
// stood in the window at each paint of its rows, and how often the paging bar came back.
class TableWatch final : public QObject {
public:
    TableWatch(QAbstractItemView& table, QWidget& pagingBar) : m_table(table), m_bar(pagingBar)
    {
        m_table.viewport()->installEventFilter(this);
        m_bar.installEventFilter(this);
    }
    ~TableWatch() override
    {
        m_table.viewport()->removeEventFilter(this);
        m_bar.removeEventFilter(this);
    }
    int top() const { return m_table.mapTo(m_table.window(), QPoint(0, 0)).y(); }
    const QSet<int>& paintedTops() const { return m_tops; }
    int barShown() const { return m_barShown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_table.viewport() && event->type() == QEvent::Paint) {
            m_tops.insert(top());
        } else if (watched == &m_bar && event->type() == QEvent::Show) {
            ++m_barShown;
        }
        return false;
    }

private:
    QAbstractItemView& m_table;
    QWidget& m_bar;
    QSet<int> m_tops;
    int m_barShown = 0;
};

class ShowAllWhileResultsArrive : public ListsWiringTest,
                                  public testing::WithParamInterface<RevealCase> {};

// "Show all", then the analysis queue goes on: each result is a row at once, the paging bar never
// comes back, and the table's top edge stays where the click left it, so a click on a column
// header lands on the header and sorts.
TEST_P(ShowAllWhileResultsArrive, TheTableStaysPut)
{
    constexpr int listed = 1200;  // more than two pages: "Load 500 more" and "Show all (1200)"
    constexpr int arriving = 20;  // pending at launch, over real files
    const QString sine = test::sharedSine(u"stays-put.flac"_s, 1.0);
    ASSERT_FALSE(sine.isEmpty());
    QDir().mkpath(dir.filePath(u"audio"_s));
    std::vector<StoredTrack> tracks;
    for (int i = 0; i < listed + arriving; ++i) {
        StoredTrack track{u"T%1"_s.arg(i, 4, 10, QLatin1Char('0')), true};
        if (i >= listed) {
            track.file = dir.filePath(u"audio/arriving %1.flac"_s.arg(i));
            ASSERT_TRUE(QFile::copy(sine, track.file));
        }
        tracks.push_back(track);
    }
    store(tracks, [](SQLite::Database& db) {
        db.exec("UPDATE tracks SET analysis_status = 'pending' WHERE file_bookmark IS NOT NULL");
    });
    // The queue waits until the list shows every row.
    launch([this] { context->library().analysisWorker().pause(); });
    const AppTab tab = GetParam().tab;
    const bool library = tab == AppTab::Library;
    state().setSelectedTab(tab);
    library::LibraryTrackTable* table = tableOf(tab);
    const library::LibraryTableModel& model = rowsOf(tab);
    const auto pagingTitles = [&] {
        return library ? libraryTab()->pane()->pagingButtonTitles() : myTracks()->pagingButtonTitles();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.displayedCount() == listed; }, kWaitMs))
        << "the tab lists " << model.displayedCount() << " of the " << listed << " tracks";
    ASSERT_EQ(pagingTitles(), (QStringList{u"Load 500 more"_s, u"Show all (1200)"_s}));

    QAbstractButton* showAll = nullptr;
    for (QAbstractButton* button : content()->tabView(tab)->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->text().startsWith(u"Show all"_s)) {
            showAll = button;
        }
    }
    ASSERT_TRUE(showAll);
    QWidget* bar = showAll->parentWidget();
    QTest::mouseClick(showAll, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == listed && bar->isHidden(); },
                                kWaitMs));
    // The click takes the bar away (the user asked for it); what follows moves nothing.
    QTest::qWait(50);
    TableWatch watch(*table, *bar);
    const int top = watch.top();

    QSet<int> tops{top};
    int shown = listed;
    context->library().analysisWorker().resume();
    const bool arrived = QTest::qWaitFor(
        [&] {
            if (model.displayedCount() != shown) {
                shown = model.displayedCount();
                tops.insert(watch.top());
                EXPECT_TRUE(bar->isHidden()) << "with " << shown << " tracks listed";
                EXPECT_EQ(model.rowCount(), shown) << "a track that arrived is no row";
            }
            return shown == listed + arriving;
        },
        3 * kWaitMs);  // twenty analyses on a busy machine
    ASSERT_TRUE(arrived) << "only " << shown - listed << " of " << arriving << " results came";
    QTest::qWait(50);  // the layout of the last result, and its paint
    tops.insert(watch.top());
    EXPECT_EQ(model.rowCount(), listed + arriving);
    EXPECT_TRUE(pagingTitles().isEmpty()) << pagingTitles().join(u", "_s).toStdString();
    EXPECT_EQ(watch.barShown(), 0) << "the paging bar came back";
    EXPECT_EQ(tops, QSet<int>{top}) << "the table's top edge moved";
    EXPECT_TRUE(watch.paintedTops().isEmpty() || watch.paintedTops() == QSet<int>{top})
        << "rows were painted with the table's top elsewhere";

    const std::optional<QPoint> title = columnHeaderCentre(*table, u"Title"_s);
    ASSERT_TRUE(title);
    const QString first = model.trackIdAt(0);
    for (int click = 0; click < 2 && model.trackIdAt(0) == first; ++click) {
        QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, *title);
        QTest::qWait(50);
    }
    EXPECT_NE(model.trackIdAt(0), first) << "the header click did not sort";
    EXPECT_EQ(model.rowCount(), listed + arriving);
    EXPECT_EQ(watch.top(), top);
}

INSTANTIATE_TEST_SUITE_P(Tabs, ShowAllWhileResultsArrive,
                         testing::Values(RevealCase{"Library", AppTab::Library},
                                         RevealCase{"MyTracks", AppTab::MyTracks}),
                         [](const auto& param) { return std::string(param.param.name); });

// A search that hides the inspected track while an Album is typed and unsaved takes the row out
// of the selection (row actions act on the rows in view) but keeps the inspector on the track
// with its draft. The hold is for unsaved edits only: once they are discarded or saved the
// inspector follows the selection again, and nothing is selected, so it closes. A save that
// fails keeps the edits and the hold. Without unsaved edits a search that hides the track closes
// the inspector at once, also when the edit that hides it is the one just saved.
class DraftUnderSearch : public ListsWiringTest, public testing::WithParamInterface<RevealCase> {
protected:
    void SetUp() override
    {
        store({{u"T1"_s, true}, {u"T2"_s, true}});
        launch();
        state().setSelectedTab(GetParam().tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return table().displayedCount() == 2; }, kWaitMs));
    }

    bool library() const { return GetParam().tab == AppTab::Library; }
    const library::LibraryTableModel& table() const
    {
        return library() ? libraryTab()->tableModel() : *myTracks()->tableModel();
    }
    QSet<QString> selection() const
    {
        return library() ? state().librarySelection() : myTracks()->selection();
    }
    inspector::TrackInspectorView* inspector() const
    {
        return library() ? libraryTab()->inspectorSlot()->inspector() : myTracks()->inspector();
    }
    bool inspectorShown() const { return inspector() && inspector()->isVisible(); }
    const storage::Track& draft() const { return inspector()->model().draft(); }
    const storage::Track* storedTrack(const QString& id) const
    {
        return context->library().library()->tracks().find(id);
    }
    bool typeSearch(const QString& text, int shown)
    {
        QLineEdit* search =
            library() ? libraryTab()->header()->searchField() : myTracks()->searchField();
        search->setFocus();
        search->clear();
        QTest::keyClicks(search, text);
        return QTest::qWaitFor([&] { return table().displayedCount() == shown; }, kWaitMs);
    }
    // Selects the track and waits for its inspector.
    bool select(const QString& id)
    {
        if (library()) {
            state().setLibrarySelection({id});
        } else {
            myTracks()->setSelection({id});
        }
        return QTest::qWaitFor([&] { return inspectorShown() && draft().id.value == id; },
                               kWaitMs);
    }
    void typeInto(const QString& field, const QString& text)
    {
        QLineEdit* edit = inspector()->metadataForm()->field(field);
        ASSERT_TRUE(edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Waits until the inspector's writes have ended and the lists have followed them (a
    // recompute is queued for the next turn).
    bool settled()
    {
        const bool ended = QTest::qWaitFor(
            [&] { return inspector()->model().operationsInFlight() == 0; }, kWaitMs);
        QTest::qWait(50);
        return ended;
    }
};

TEST_P(DraftUnderSearch, HoldsTheInspectorOnlyWhileEditsAreUnsaved)
{
    const QString id = u"T1"_s;
    ASSERT_TRUE(select(id));
    typeInto(u"Album"_s, u"Night Drive"_s);
    ASSERT_EQ(draft().album, u"Night Drive"_s);

    ASSERT_TRUE(typeSearch(u"Track T2"_s, 1));
    EXPECT_TRUE(selection().isEmpty()) << "the hidden row left the selection";
    ASSERT_TRUE(inspectorShown()) << "the inspector closed with an unsaved draft";
    EXPECT_EQ(draft().id.value, id);
    EXPECT_EQ(draft().album, u"Night Drive"_s);

    // Discard: nothing is unsaved and nothing selected.
    click(inspector()->metadataForm()->discardButton());
    EXPECT_FALSE(inspectorShown()) << "Discard let the inspector go";
    EXPECT_TRUE(selection().isEmpty());
    ASSERT_TRUE(typeSearch(QString(), 2));
    EXPECT_TRUE(selection().isEmpty()) << "no hold brings the row back selected";
    EXPECT_FALSE(inspectorShown());

    // Save: once the write went through, the same.
    ASSERT_TRUE(select(id));
    typeInto(u"Album"_s, u"Night Drive"_s);
    ASSERT_TRUE(typeSearch(u"Track T2"_s, 1));
    ASSERT_TRUE(inspectorShown());
    click(inspector()->metadataForm()->saveButton());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return storedTrack(id) && storedTrack(id)->album == u"Night Drive"_s; }, kWaitMs))
        << "Save wrote the album";
    ASSERT_TRUE(settled());
    EXPECT_FALSE(inspectorShown()) << "the saved draft let the inspector go";
    EXPECT_TRUE(selection().isEmpty());
    ASSERT_TRUE(typeSearch(QString(), 2));
    const int albumColumn = table().columns().indexOf(library::TableColumn::Album);
    EXPECT_EQ(table().data(table().index(table().rowOf(id), albumColumn)).toString(),
              u"Night Drive"_s);

    // Nothing unsaved: a search that hides the track closes the inspector as before.
    ASSERT_TRUE(select(id));
    ASSERT_TRUE(typeSearch(u"Track T2"_s, 1));
    EXPECT_TRUE(selection().isEmpty());
    EXPECT_FALSE(inspectorShown());
}

// The title saved is what hides the track under the standing search: the row leaves, the
// selection empties and the inspector with it.
TEST_P(DraftUnderSearch, SavingAnEditThatHidesTheTrackClosesTheInspector)
{
    const QString id = u"T1"_s;
    ASSERT_TRUE(typeSearch(u"Track T1"_s, 1));
    ASSERT_TRUE(select(id));
    typeInto(u"Title"_s, u"Elsewhere"_s);
    ASSERT_EQ(draft().title, u"Elsewhere"_s);
    click(inspector()->metadataForm()->saveButton());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return storedTrack(id) && storedTrack(id)->title == u"Elsewhere"_s; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return table().displayedCount() == 0; }, kWaitMs));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(selection().isEmpty());
    EXPECT_FALSE(inspectorShown()) << "the inspector outlived its save";
}

// A save that fails stores nothing: the edits stay unsaved, and so the hold stays.
TEST_P(DraftUnderSearch, AFailedSaveKeepsTheHold)
{
    const QString id = u"T1"_s;
    ASSERT_TRUE(select(id));
    typeInto(u"Album"_s, u"Night Drive"_s);
    ASSERT_TRUE(typeSearch(u"Track T2"_s, 1));
    ASSERT_TRUE(inspectorShown());

    {
        // Another connection makes every update of a track fail.
        SQLite::Database other(QDir(libraryFolder()).filePath(u"library.sqlite"_s).toStdString(),
                               SQLite::OPEN_READWRITE);
        other.setBusyTimeout(5000);
        other.exec("CREATE TRIGGER refuse_track_updates BEFORE UPDATE ON tracks "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    click(inspector()->metadataForm()->saveButton());
    ASSERT_TRUE(settled());
    EXPECT_FALSE(storedTrack(id)->album.has_value());
    ASSERT_TRUE(inspectorShown()) << "the failed save let the unsaved edits go";
    EXPECT_EQ(draft().album, u"Night Drive"_s);
    EXPECT_TRUE(inspector()->model().hasUnsavedMetadataChanges());
    EXPECT_TRUE(selection().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Tabs, DraftUnderSearch,
                         testing::Values(RevealCase{"Library", AppTab::Library},
                                         RevealCase{"MyTracks", AppTab::MyTracks}),
                         [](const auto& param) { return std::string(param.param.name); });

// The widget a drag over `point` of `tab` is offered to: the first one under it, or above it,
// that takes drops (as the window hands drags on).
QWidget* dropTargetAt(QWidget* tab, const QPoint& point)
{
    QWidget* widget = tab->childAt(point);
    if (!widget) {
        widget = tab;
    }
    while (widget && !widget->acceptDrops() && widget != tab) {
        widget = widget->parentWidget();
    }
    return widget && widget->acceptDrops() ? widget : nullptr;
}

// Files dropped anywhere on the Library tab are imported, the header and its search field
// included, with the highlight over the whole tab; the search field takes no file address.
TEST_F(ListsWiringTest, DropsAnywhereOnTheTabImportWithTheWholeTabHighlighted)
{
    const QString sine = test::sharedSine(u"lists-drop.wav"_s, 2.0);
    ASSERT_FALSE(sine.isEmpty());
    const QString dropped = dir.filePath(u"dropped.wav"_s);
    ASSERT_TRUE(QFile::copy(sine, dropped));
    store({{u"T1"_s}, {u"T2"_s}});
    launch();
    LibraryTab* tab = libraryTab();
    ASSERT_TRUE(tab->header()->isVisible());

    for (int y = 2; y < tab->height(); y += 24) {
        for (int x = 2; x < tab->width(); x += 40) {
            QWidget* target = dropTargetAt(tab, QPoint(x, y));
            ASSERT_EQ(target, tab) << "at " << x << "," << y << ": "
                                   << (target ? target->metaObject()->className() : "nothing");
        }
    }

    QLineEdit* search = tab->header()->searchField();
    const QPoint onSearch = search->mapTo(tab, search->rect().center());
    QWidget* target = dropTargetAt(tab, onSearch);
    ASSERT_TRUE(target);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(dropped)});
    files.setText(QUrl::fromLocalFile(dropped).toString());  // as file managers offer it
    const QPoint at = tab->mapTo(target, onSearch);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    ASSERT_TRUE(tab->pane()->isDropHighlighted());
    QWidget* highlight = tab->pane()->dropHighlight();
    EXPECT_EQ(highlight->parentWidget(), tab);
    EXPECT_EQ(highlight->geometry(), tab->rect());
    if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        shell->mainWindow().grab().save(shots + u"/library-drop-on-header.png"_s);
    }

    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(tab->pane()->isDropHighlighted());
    EXPECT_TRUE(search->text().isEmpty());
    library::LibraryViewModel& model = *context->library().library();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& tracks = model.tracks().tracks();
            return std::any_of(tracks.begin(), tracks.end(), [&](const storage::Track& track) {
                return track.filePath == dropped;
            });
        },
        kWaitMs))
        << "the dropped file was imported";
}

// Keeps a copy of the data of the drags a widget starts: Qt hands the drag object to the
// platform (the offscreen one ends the drag at once) and deletes it later.
class DragCatcher final : public QObject {
public:
    explicit DragCatcher(QWidget* source) { source->installEventFilter(this); }
    std::unique_ptr<QMimeData> data;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        } else if (event->type() == QEvent::DeferredDelete) {
            const auto* drag = qobject_cast<QDrag*>(watched);
            if (drag && drag->mimeData()) {
                data = std::make_unique<QMimeData>();
                for (const QString& format : drag->mimeData()->formats()) {
                    data->setData(format, drag->mimeData()->data(format));
                }
            }
        }
        return false;
    }
};

// A small click-drag on a row of Recently Deleted that ends over the list is no import: the
// drop is refused, the track stays deleted and no import starts. Files dragged in from outside
// are still imported.
TEST_F(ListsWiringTest, RowsDraggedOntoTheirOwnListAreNoImport)
{
    QDir().mkpath(dir.filePath(u"files"_s));
    const QString deleted = dir.filePath(u"files/deleted.wav"_s);
    const QString outside = dir.filePath(u"files/outside.wav"_s);
    ASSERT_TRUE(QFile::copy(test::sharedSine(u"lists-own-drag.wav"_s, 2.0), deleted));
    ASSERT_TRUE(QFile::copy(test::sharedSine(u"lists-outside-drag.wav"_s, 3.0), outside));
    store({{u"T1"_s}, {u"T2"_s, false, true, deleted}});
    launch();
    library::LibraryViewModel& model = *context->library().library();
    LibraryTab* tab = libraryTab();
    library::LibraryFilterState trash = engine().filterState();
    trash.selectedPlaylist = library::PlaylistSelection::recentlyDeleted();
    engine().setFilterState(trash);
    ASSERT_EQ(displayed(), QStringList{u"T2"_s});
    library::LibraryTrackTable* table = tab->pane()->table();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->tableModel().rowOf(u"T2"_s) == 0; }, kWaitMs));

    DragCatcher catcher(table);
    const int title = tab->tableModel().columns().indexOf(library::TableColumn::Title);
    const QPoint pressed = table->visualRect(table->model()->index(0, title)).center();
    const QPoint moved = pressed + QPoint(QApplication::startDragDistance() + 4, 2);
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, pressed);
    QTest::mouseMove(table->viewport(), moved);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, moved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return catcher.data != nullptr; }, 2000))
        << "the table started a drag";
    ASSERT_EQ(catcher.data->urls(), QList<QUrl>{QUrl::fromLocalFile(deleted)});

    QSignalSpy sheet(&context->importSession(),
                     &import::ImportSessionStore::showingImportSheetChanged);
    const QPoint over = table->viewport()->mapTo(tab, moved);
    QWidget* target = dropTargetAt(tab, over);
    ASSERT_EQ(target, tab);
    QDragEnterEvent enter(over, Qt::CopyAction, catcher.data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(tab->pane()->isDropHighlighted());
    QDropEvent drop(QPointF(over), Qt::CopyAction, catcher.data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_FALSE(QTest::qWaitFor([&] { return sheet.count() > 0 || model.isImportRunning(); }, 2000))
        << "a drop of the list's own row started an import";
    EXPECT_TRUE(model.trashedTracks().contains(u"T2"_s));
    EXPECT_EQ(model.tracks().size(), 1);

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(outside)});
    QDragEnterEvent outsideEnter(over, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(target, &outsideEnter);
    EXPECT_TRUE(outsideEnter.isAccepted());
    QDropEvent outsideDrop(QPointF(over), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(target, &outsideDrop);
    EXPECT_TRUE(outsideDrop.isAccepted());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& tracks = model.tracks().tracks();
            return std::any_of(tracks.begin(), tracks.end(), [&](const storage::Track& track) {
                return track.filePath == outside;
            });
        },
        kWaitMs))
        << "the file from outside was imported";
    EXPECT_TRUE(model.trashedTracks().contains(u"T2"_s));
}

// The colour in the middle of the Library table's thumbnail of a track; invalid while the
// track has no row.
QColor thumbnailColor(LibraryTab* tab, const QString& trackId)
{
    const int row = tab->tableModel().rowOf(trackId);
    if (row < 0) {
        return {};
    }
    library::LibraryTrackTable* table = tab->pane()->table();
    const int artwork = tab->tableModel().columns().indexOf(library::TableColumn::Artwork);
    const QPoint centre = table->visualRect(table->model()->index(row, artwork)).center();
    const QImage shot = table->viewport()->grab().toImage();
    return shot.pixelColor(centre * shot.devicePixelRatio());
}

bool isRed(const QColor& c) { return c.isValid() && c.red() > 180 && c.blue() < 90 && c.green() < 90; }
bool isBlue(const QColor& c) { return c.isValid() && c.blue() > 180 && c.red() < 90 && c.green() < 90; }

// A file replaced at the same path by a song with other cover art and imported again updates
// its track in place: the Library table's thumbnail shows the new cover, not the one it had
// cached for the track.
TEST_F(ListsWiringTest, AReimportedFileBringsItsNewCoverToTheTable)
{
    const QString versions = dir.filePath(u"versions"_s);
    ASSERT_TRUE(test::makeAudioFiles(
        versions, {{u"red.mp3"_s, 440, 2.0, {{u"title"_s, u"Song"_s}}, true, QColor(Qt::red)},
                   {u"blue.mp3"_s, 660, 2.0, {{u"title"_s, u"Song"_s}}, true, QColor(Qt::blue)}}));
    QDir().mkpath(dir.filePath(u"music"_s));
    const QString song = dir.filePath(u"music/song.mp3"_s);
    ASSERT_TRUE(QFile::copy(versions + u"/red.mp3"_s, song));
    launch();
    library::LibraryViewModel& model = *context->library().library();
    const auto listed = [&]() -> const storage::Track* {
        for (const storage::Track& track : model.tracks().tracks()) {
            if (track.filePath == song) {
                return &track;
            }
        }
        return nullptr;
    };
    QCoro::waitFor(model.importURLs({song}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed() != nullptr; }, kWaitMs)) << "analysed";
    const QString id = listed()->id.value;
    LibraryTab* tab = libraryTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return isRed(thumbnailColor(tab, id)); }, kWaitMs))
        << "the first cover in the table";

    ASSERT_TRUE(QFile::remove(song));
    ASSERT_TRUE(QFile::copy(versions + u"/blue.mp3"_s, song));
    QCoro::waitFor(model.importURLs({song}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed() != nullptr; }, kWaitMs)) << "analysed again";
    ASSERT_EQ(listed()->id.value, id) << "updated in place";
    const std::optional<QString> file = model.artworkFilePath(*listed());
    ASSERT_TRUE(file);
    const QImage stored(*file);
    ASSERT_TRUE(isBlue(stored.pixelColor(stored.rect().center()))) << "the import wrote the new cover";
    EXPECT_TRUE(QTest::qWaitFor([&] { return isBlue(thumbnailColor(tab, id)); }, 10000))
        << "the table still shows the old cover";
}

// Ctrl+F takes the focus to the search field of the tab that shows, wherever the focus is in
// the window.
class FindShortcut : public ListsWiringTest, public testing::WithParamInterface<RevealCase> {};

TEST_P(FindShortcut, FocusesTheShownTabsSearchField)
{
    store({{u"T1"_s, true}, {u"T2"_s, true}});
    launch();
    QApplication::setActiveWindow(&shell->mainWindow());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell->mainWindow()));
    const AppTab tab = GetParam().tab;
    state().setSelectedTab(tab);
    QLineEdit* search = tab == AppTab::Library ? libraryTab()->header()->searchField()
                                               : myTracks()->searchField();
    // The focus outside the tab: on the window itself.
    shell->mainWindow().setFocus(Qt::OtherFocusReason);
    QTest::qWait(20);
    ASSERT_FALSE(search->hasFocus());
    ASSERT_FALSE(content()->tabView(tab)->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(&shell->mainWindow(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return search->hasFocus(); }, 1000));
}

INSTANTIATE_TEST_SUITE_P(Tabs, FindShortcut,
                         testing::Values(RevealCase{"Library", AppTab::Library},
                                         RevealCase{"MyTracks", AppTab::MyTracks}),
                         [](const auto& param) { return std::string(param.param.name); });

// The search field's clear button goes with the text however the text is emptied: Clear All in
// the Library, the window's "clear the filters" notice in both tabs.
struct ClearCase {
    const char* name;
    AppTab tab;
    bool byNotice;
};

class SearchClearButton : public ListsWiringTest, public testing::WithParamInterface<ClearCase> {
};

TEST_P(SearchClearButton, HidesWhenTheFieldIsEmptied)
{
    store({{u"T1"_s, true}, {u"T2"_s, true}});
    launch();
    const ClearCase& c = GetParam();
    state().setSelectedTab(c.tab);
    library::LibrarySearchBox* box = c.tab == AppTab::Library ? libraryTab()->header()->searchBox()
                                                              : myTracks()->searchBox();
    QTest::keyClicks(box->lineEdit(), u"T1"_s);
    ASSERT_TRUE(box->clearButton()->isVisible());
    if (c.byNotice) {
        context->bus().post(note::kClearOnscreenFilters);
    } else {
        libraryTab()->clearAllFilters();
    }
    EXPECT_TRUE(box->lineEdit()->text().isEmpty());
    EXPECT_FALSE(box->clearButton()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Ways, SearchClearButton,
                         testing::Values(ClearCase{"LibraryClearAll", AppTab::Library, false},
                                         ClearCase{"LibraryNotice", AppTab::Library, true},
                                         ClearCase{"MyTracksNotice", AppTab::MyTracks, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// Counts the paints of a set of widgets.
class PaintCount final : public QObject {
public:
    explicit PaintCount(const QList<QWidget*>& widgets)
    {
        for (QWidget* widget : widgets) {
            widget->installEventFilter(this);
        }
    }
    QStringList painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            m_painted << QString::fromLatin1(watched->metaObject()->className());
        }
        return false;
    }

private:
    QStringList m_painted;
};

// Each key typed into the Library's search field sets the header's controls to the filters again:
// those that show the same thing are not painted again. In a window of 50,000 tracks every key
// repainted the toolbar's buttons and the filter bar.
TEST_F(ListsWiringTest, SearchKeysRepaintNothingOfTheToolbarAndTheFilterBar)
{
    storeMany(3);
    launch();
    state().setSelectedTab(AppTab::Library);
    library::LibraryHeader* header = libraryTab()->header();
    QLineEdit* search = header->searchField();
    QTest::qWait(300);
    const int withoutRow = header->height();
    // The first key brings the row of active filters; the text finds every track.
    QTest::keyClicks(search, u"T"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->height() > withoutRow; }, kWaitMs));
    QTest::qWait(400);
    // What stands above that row and shows nothing of the text (the search box does).
    QList<QWidget*> above;
    for (QWidget* widget : header->findChildren<QWidget*>()) {
        const QRect place(widget->mapTo(header, QPoint(0, 0)), widget->size());
        if (widget->isVisible() && widget != header->searchBox() &&
            !header->searchBox()->isAncestorOf(widget) && place.bottom() < withoutRow - 8) {
            above << widget;
        }
    }
    ASSERT_GT(above.size(), 5);
    const PaintCount count(above);
    // Within the search's pause.
    QTest::keyClicks(search, u"rack"_s);
    QTest::qWait(50);
    EXPECT_EQ(count.painted().join(u", "_s).toStdString(), std::string());
}

// My Tracks' row menu: "Show in File Manager" only for a file that is found while the menu is
// built, a file that is not found reported to nobody, and "Remove from Library…" on no rows
// still asks.
TEST_F(ListsWiringTest, MyTracksRowMenuRevealsFoundFilesAndAsksBeforeRemovingNothing)
{
    const QString here = makeFile(u"here.wav"_s);
    const QString gone = makeFile(u"gone.wav"_s);
    store({{u"T1"_s, true, false, here}, {u"T2"_s, true, false, gone}});
    launch();
    ASSERT_TRUE(QFile::remove(gone));  // gone after the launch looked at the files
    state().setSelectedTab(AppTab::MyTracks);
    const storage::Track* track = context->library().library()->tracks().find(u"T2"_s);
    ASSERT_TRUE(track);
    const analysis::AnalysisStatus status = track->analysisStatus;
    mytracks::MyTracksRowMenu* rowMenu = myTracks()->rowMenu();
    ASSERT_TRUE(rowMenu);
    const QString reveal = u"Show in File Manager"_s;

    QMenu* found = rowMenu->build({u"T1"_s});
    EXPECT_TRUE(test::menuTitles(found).contains(reveal));
    delete found;

    QMenu* missing = rowMenu->build({u"T2"_s});
    EXPECT_FALSE(test::menuTitles(missing).contains(reveal));
    delete missing;
    QTest::qWait(100);
    track = context->library().library()->tracks().find(u"T2"_s);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->analysisStatus, status) << "a menu that was only built reports nothing";

    QMenu* none = rowMenu->build({});
    QAction* remove = nullptr;
    for (QAction* action : none->actions()) {
        if (action->text() == u"Remove from Library…"_s) {
            remove = action;
        }
    }
    ASSERT_TRUE(remove);
    remove->trigger();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto boxes = shell->mainWindow().findChildren<QMessageBox*>();
            box = boxes.isEmpty() ? nullptr : boxes.front();
            return box && box->isVisible();
        },
        2000));
    EXPECT_EQ(box->text(), u"Remove 0 tracks?"_s);
    box->reject();
    delete none;
}


// "Clear All" in a tab's pill row, and "Clear All Filters" in its no-match notice, end with the
// caret in the tab's search field, whatever held the keyboard before: the button itself (Tab
// gave it the focus, and it goes with the filters), nothing (a fresh window; a click gives the
// button no focus), or a control elsewhere in the window. The user who picks a genre, clears it
// and types "Own" finds the text in the tab's search field, not nowhere: in the Library, in My
// Tracks and in the Labels tab.
struct ClearAllCase {
    const char* name;
    AppTab tab;
    bool notice;  // "Clear All Filters" in the no-match notice; else the pill row's "Clear All"
};

enum class FocusBefore { OnTheButton, Nowhere, Elsewhere };

class ClearAllFocus : public ListsWiringTest, public testing::WithParamInterface<ClearAllCase> {};

TEST_P(ClearAllFocus, TypingGoesToTheSearchField)
{
    store({{u"T1"_s, true}, {u"T2"_s, true}}, [](SQLite::Database& db) {
        db.exec(
            "INSERT INTO labels (id, name, rating, submission_status, created_at, updated_at) "
            "VALUES ('L1', 'Apex Audio', 0, 'pending', '2026-01-01T00:00:00Z', "
            "'2026-01-01T00:00:00Z');");
    });
    launch();
    MainWindow& window = shell->mainWindow();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const ClearAllCase& c = GetParam();
    state().setSelectedTab(c.tab);
    QWidget* tab = content()->tabView(c.tab);
    ASSERT_TRUE(tab);
    auto* labelsTab = qobject_cast<labels::LabelsTab*>(tab);
    QLineEdit* search = c.tab == AppTab::Library    ? libraryTab()->header()->searchField()
                        : c.tab == AppTab::MyTracks ? myTracks()->searchField()
                                                    : labelsTab->searchField();
    ASSERT_TRUE(search);
    if (labelsTab) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return labelsTab->content() != labels::LabelsTab::Content::Empty; }, kWaitMs));
    }
    // A filter nothing matches, with an empty search: the pills and the no-match notice show.
    const auto narrowToNothing = [&] {
        if (c.tab == AppTab::Library) {
            library::LibraryFilterState filters = engine().filterState();
            filters.searchQuery = filters.debouncedSearchQuery = QString();
            filters.selectedGenres = {u"Nope"_s};
            engine().setFilterState(filters);
        } else if (c.tab == AppTab::MyTracks) {
            myTracks()->clearAllFilters();
            mytracks::MyTracksFacets facets;
            facets.genre = u"Nope"_s;
            myTracks()->setFacets(facets);
            myTracks()->flush();
        } else {
            search->clear();
            labelsTab->editFilters([](labels::LabelFilterState& s) { s.minRating = 5; });
        }
        QTest::qWait(50);
    };
    // A control outside the tab that takes the keyboard: the player bar's.
    QWidget* elsewhere = nullptr;
    for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !tab->isAncestorOf(w)) {
            elsewhere = w;
            break;
        }
    }
    ASSERT_TRUE(elsewhere) << "no control outside the tab";

    const QString title = c.notice ? u"Clear All Filters"_s : u"Clear All"_s;
    for (const auto& [before, name] : {std::pair(FocusBefore::OnTheButton, "on the button"),
                                       std::pair(FocusBefore::Nowhere, "nowhere"),
                                       std::pair(FocusBefore::Elsewhere, "elsewhere")}) {
        SCOPED_TRACE(std::string("focus ") + name);
        narrowToNothing();
        QPointer<QAbstractButton> clear;
        for (QAbstractButton* button : tab->findChildren<QAbstractButton*>()) {
            if (button->text() == title && button->isVisible()) {
                clear = button;
            }
        }
        ASSERT_TRUE(clear) << "no " << title.toStdString() << " shows";
        switch (before) {
            case FocusBefore::OnTheButton:
                clear->setFocus(Qt::TabFocusReason);
                break;
            case FocusBefore::Nowhere:
                if (QWidget* focus = window.focusWidget()) {
                    focus->clearFocus();
                }
                ASSERT_EQ(window.focusWidget(), nullptr);
                break;
            case FocusBefore::Elsewhere:
                elsewhere->setFocus(Qt::TabFocusReason);
                ASSERT_EQ(QApplication::focusWidget(), elsewhere);
                break;
        }
        QTest::mouseClick(clear, Qt::LeftButton);
        QTest::qWait(50);  // the Labels tab clears in a turn of its own
        if (c.tab == AppTab::MyTracks) {
            myTracks()->flush();
        }
        ASSERT_TRUE(!clear || !clear->isVisible()) << "the button went with the filters";
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus) << "the focus went nowhere";
        EXPECT_EQ(focus, search) << focus->metaObject()->className();
        for (const char letter : std::string("Own")) {
            QTest::keyClick(QGuiApplication::focusWindow(), letter);  // as the keyboard types
        }
        EXPECT_EQ(search->text(), u"Own"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, ClearAllFocus,
    testing::Values(ClearAllCase{"LibraryPills", AppTab::Library, false},
                    ClearAllCase{"LibraryNotice", AppTab::Library, true},
                    ClearAllCase{"MyTracksChips", AppTab::MyTracks, false},
                    ClearAllCase{"MyTracksNotice", AppTab::MyTracks, true},
                    ClearAllCase{"LabelsPills", AppTab::Labels, false},
                    ClearAllCase{"LabelsNotice", AppTab::Labels, true}),
    [](const auto& param) { return std::string(param.param.name); });

// A track inspector closes with the keyboard in it, by each of its ways: a Save that hides its
// track under the standing search, its close button, its track removed. The keyboard goes back
// to the tab's table, not along the focus chain to the analysis card floating over the tab
// (whose Pause took Space and typing went nowhere): Ctrl+A then selects the listed rows.
enum class InspectorCloses { SaveHidesTheTrack, CloseButton, TrackRemoved };

class InspectorCloseFocus : public ListsWiringTest, public testing::WithParamInterface<AppTab> {};

TEST_P(InspectorCloseFocus, TheKeyboardGoesBackToTheTable)
{
    const AppTab tabId = GetParam();
    store({{u"T1"_s, true}, {u"T2"_s, true}, {u"T3"_s, true}, {u"T4"_s, true},
           {u"T5"_s, true}, {u"T9"_s, true}});
    launch();
    MainWindow& window = shell->mainWindow();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    state().setSelectedTab(tabId);
    // An analysis waits in the queue: the card floats over the tab until it goes on.
    analysis::AnalysisWorker& worker = context->library().analysisWorker();
    worker.pause();
    QCoro::waitFor(context->library().library()->retryAnalyses({u"T9"_s}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return content()->analysisPanel() && content()->analysisPanel()->isVisible(); },
        kWaitMs));

    const bool inLibrary = tabId == AppTab::Library;
    QLineEdit* search = inLibrary ? libraryTab()->header()->searchField() : myTracks()->searchField();
    library::LibraryTrackTable* table = inLibrary ? libraryTab()->pane()->table() : myTracks()->table();
    const auto listed = [&]() -> QStringList {
        if (!inLibrary) {
            myTracks()->flush();
        }
        QStringList ids = inLibrary ? engine().displayedTrackIds() : myTracks()->displayedIds();
        ids.sort();
        return ids;
    };
    // A search stands: every "Track …" title matches it.
    QTest::keyClicks(search, u"Track"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed().size() == 5; }, kWaitMs)) << listed().join(u' ').toStdString();

    const auto inspect = [&](const QString& id) -> inspector::TrackInspectorView* {
        inspector::TrackInspectorView* view = nullptr;
        if (inLibrary) {
            state().setLibrarySelection({id});
            view = libraryTab()->inspectorSlot()->inspector();
        } else {
            state().setMyTracksSelection({id});
            view = myTracks()->inspector();
        }
        return QTest::qWaitFor([&] { return view->isVisible() && view->model().track().id.value == id; },
                               kWaitMs)
                   ? view
                   : nullptr;
    };
    const QSet<QString> none;
    const auto selection = [&] {
        return inLibrary ? state().librarySelection() : state().myTracksSelection();
    };
    const std::pair<InspectorCloses, const char*> ways[] = {
        {InspectorCloses::SaveHidesTheTrack, "a Save that hides the track"},
        {InspectorCloses::CloseButton, "the close button"},
        {InspectorCloses::TrackRemoved, "the track removed"},
    };
    const QString ids[] = {u"T1"_s, u"T2"_s, u"T3"_s};
    for (int i = 0; i < 3; ++i) {
        const auto& [way, name] = ways[i];
        SCOPED_TRACE(name);
        inspector::TrackInspectorView* view = inspect(ids[i]);
        ASSERT_TRUE(view);
        // The keyboard in the inspector: the title being edited.
        QLineEdit* title = view->metadataForm()->field(u"Title"_s);
        ASSERT_TRUE(title);
        title->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), title);
        switch (way) {
            case InspectorCloses::SaveHidesTheTrack:
                title->selectAll();
                QTest::keyClicks(title, u"Demo"_s);
                QTest::mouseClick(view->metadataForm()->saveButton(), Qt::LeftButton);
                break;
            case InspectorCloses::CloseButton:
                QTest::mouseClick(view->closeButton(), Qt::LeftButton);
                break;
            case InspectorCloses::TrackRemoved:
                QCoro::waitFor(context->library().library()->moveTracksToRecentlyDeleted({ids[i]}));
                break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, kWaitMs));
        QTest::qWait(50);  // whatever the closing still delivers
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, table) << (focus ? focus->metaObject()->className() : "nothing");
        EXPECT_EQ(selection(), none);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(selection().size(), listed().size()) << "Ctrl+A reached the table";
        EXPECT_TRUE(worker.isPaused()) << "the analysis card took no key";
        if (inLibrary) {
            state().setLibrarySelection({});
        } else {
            state().setMyTracksSelection({});
        }
    }
    EXPECT_EQ(listed(), (QStringList{u"T2"_s, u"T4"_s, u"T5"_s})) << "T1 renamed, T3 removed";
}

INSTANTIATE_TEST_SUITE_P(Tabs, InspectorCloseFocus,
                         testing::Values(AppTab::Library, AppTab::MyTracks),
                         [](const auto& param) {
                             return std::string(param.param == AppTab::Library ? "Library"
                                                                               : "MyTracks");
                         });

// A pill's, a chip's or a token's own remove button takes the focus from the keyboard (Tab,
// then Space), and the entry it removes takes the button away with it: the row is filled again,
// or hidden with its last entry. The keyboard goes on to the next entry's remove button, else to
// the one before, and from the last entry to where the user goes on, as after Clear All: the
// tab's search field for a filter row, the field's own input for a token field. A click takes
// no focus: a focus elsewhere stays where it is.
enum class RemovableRow {
    LibraryPills,
    LibraryTagChips,
    MyTracksChips,
    LabelsPills,
    LabelInspectorGenres,
    NewLabelGenres,
    BatchEditAddTags,
    BatchEditRemoveTags,
    TrackInspectorTags,
};

struct RemoveButtonCase {
    const char* name;
    RemovableRow row;
};

// One row with three removable entries, open in the window.
struct ShownRow {
    QPointer<QWidget> successor;  // where typing goes on
    QPointer<QWidget> elsewhere;  // another control of the same window
    std::function<QList<QWidget*>()> removeButtons;  // the shown entries', in order
};

// The remove buttons of the chips in `host`, in order.
QList<QWidget*> chipRemoveButtons(const QWidget* host)
{
    QList<QWidget*> buttons;
    if (host == nullptr) {
        return buttons;
    }
    QList<ui::TagChip*> chips = host->findChildren<ui::TagChip*>();
    std::sort(chips.begin(), chips.end(), [](const QWidget* a, const QWidget* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    for (const ui::TagChip* chip : chips) {
        if (chip->isVisibleTo(host) && chip->removeButton() != nullptr) {
            buttons << chip->removeButton();
        }
    }
    return buttons;
}

QList<QWidget*> pillRemoveButtons(const ui::PillRow* row)
{
    QList<QWidget*> buttons;
    if (row != nullptr && row->isVisible()) {
        for (ui::ActiveFilterPill* pill : row->pills()) {
            buttons << pill->removeButton();
        }
    }
    return buttons;
}

// A widget as a failure names it.
std::string nameOf(const QWidget* widget)
{
    if (widget == nullptr) {
        return "nothing";
    }
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->accessibleName().isEmpty()) {
        name += u" \""_s + widget->accessibleName() + u'"';
    }
    if (const QWidget* window = widget->window(); window != widget) {
        name += u" in "_s + QString::fromLatin1(window->metaObject()->className());
    }
    return name.toStdString();
}

class RemoveButtonFocus : public ListsWiringTest,
                          public testing::WithParamInterface<RemoveButtonCase> {
protected:
    static constexpr std::array<const char*, 4> kNames{"Acid", "Breaks", "Chill", "Dub"};

    // Own tracks that each filter of the four names and every part of it shows, so that the
    // list (where a focus may wait) stays; T1 tagged with the four names; a label with them as
    // its genres.
    void storeEntries()
    {
        store({{u"T1"_s, true}, {u"T2"_s, true}, {u"T3"_s, true}, {u"T4"_s, true}},
              [](SQLite::Database& db) {
            db.exec(
                "UPDATE tracks SET genre = 'Acid', label = 'Breaks', artist = 'Chill', "
                "year = 2024 WHERE id = 'T1';"
                "UPDATE tracks SET genre = 'Breaks' WHERE id = 'T2';"
                "UPDATE tracks SET genre = 'Chill' WHERE id = 'T3';"
                "UPDATE tracks SET genre = 'Dub' WHERE id = 'T4';");
            db.exec(
                "INSERT INTO labels (id, name, genres, rating, submission_status, created_at, "
                "updated_at) VALUES ('L1', 'Apex Audio', 'Acid, Breaks, Chill, Dub', 0, "
                "'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z');");
            for (const char* name : kNames) {
                const std::string id = std::string("TAG-") + name;
                db.exec("INSERT INTO tags (id, name, created_at) VALUES ('" + id + "', '" + name +
                        "', '2026-01-01T00:00:00Z')");
                db.exec("INSERT INTO track_tags (track_id, tag_id) VALUES ('T1', '" + id + "')");
            }
        });
    }

    // The window over the entries, active.
    void launchActive()
    {
        storeEntries();
        ASSERT_NO_FATAL_FAILURE(launch());
        shell->mainWindow().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&shell->mainWindow()));
    }

    static QStringList names() { return {u"Acid"_s, u"Breaks"_s, u"Chill"_s, u"Dub"_s}; }
    static QSet<QString> nameSet() { return {u"Acid"_s, u"Breaks"_s, u"Chill"_s, u"Dub"_s}; }

    // A sheet the window opened, active.
    template <class Sheet>
    Sheet* activeSheet()
    {
        Sheet* sheet = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                sheet = shell->mainWindow().findChild<Sheet*>();
                return sheet != nullptr && sheet->isVisible();
            },
            kWaitMs));
        if (sheet != nullptr) {
            sheet->activateWindow();
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet; },
                                        kWaitMs));
        }
        return sheet;
    }

    ShownRow open(RemovableRow row)
    {
        switch (row) {
        case RemovableRow::LibraryPills:
        case RemovableRow::LibraryTagChips: {
            library::LibraryHeader* header = libraryTab()->header();
            library::LibraryFilterState filters = engine().filterState();
            if (row == RemovableRow::LibraryPills) {
                filters.selectedGenres = nameSet();
            } else {
                for (const QString& name : names()) {
                    filters.activeTagFilter.insert(u"TAG-"_s + name);
                }
            }
            engine().setFilterState(filters);
            QWidget* table = libraryTab()->pane()->table();
            if (row == RemovableRow::LibraryPills) {
                ui::PillRow* pills = header->pillsStrip();
                return {header->searchField(), table, [pills] { return pillRemoveButtons(pills); }};
            }
            QWidget* tags = header->tagRow();
            return {header->searchField(), table, [tags] { return chipRemoveButtons(tags); }};
        }
        case RemovableRow::MyTracksChips: {
            state().setSelectedTab(AppTab::MyTracks);
            mytracks::MyTracksFacets facets;
            facets.genre = u"Acid"_s;
            facets.label = u"Breaks"_s;
            facets.artist = u"Chill"_s;
            facets.year = 2024;
            myTracks()->setFacets(facets);
            myTracks()->flush();
            auto* pills = myTracks()->findChild<ui::PillRow*>();
            return {myTracks()->searchField(), myTracks()->table(),
                    [pills] { return pillRemoveButtons(pills); }};
        }
        case RemovableRow::LabelsPills: {
            state().setSelectedTab(AppTab::Labels);
            auto* tab = qobject_cast<labels::LabelsTab*>(content()->tabView(AppTab::Labels));
            tab->editFilters([](labels::LabelFilterState& filters) {
                filters.genres = nameSet();
            });
            ui::PillRow* pills = tab->pillsRow();
            return {tab->searchField(), tab->table(), [pills] { return pillRemoveButtons(pills); }};
        }
        case RemovableRow::LabelInspectorGenres: {
            state().setSelectedTab(AppTab::Labels);
            auto* tab = qobject_cast<labels::LabelsTab*>(content()->tabView(AppTab::Labels));
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return tab->content() != labels::LabelsTab::Content::Empty; }, kWaitMs));
            state().setLabelsSelection({u"L1"_s});
            labels::LabelInspectorView* inspector = nullptr;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    QWidget* slot = tab->inspector();
                    inspector = slot == nullptr
                                    ? nullptr
                                    : (qobject_cast<labels::LabelInspectorView*>(slot)
                                           ? qobject_cast<labels::LabelInspectorView*>(slot)
                                           : slot->findChild<labels::LabelInspectorView*>());
                    return inspector != nullptr && inspector->isVisible() &&
                           inspector->genreField()->chips().size() == 4;
                },
                kWaitMs));
            if (inspector == nullptr) {
                return {};
            }
            ui::GenreTokenField* genres = inspector->genreField();
            return {genres->inputEdit(), inspector->tempoLowEdit(),
                    [genres] { return chipRemoveButtons(genres); }};
        }
        case RemovableRow::NewLabelGenres: {
            state().setSelectedTab(AppTab::Labels);
            qobject_cast<labels::LabelsTab*>(content()->tabView(AppTab::Labels))
                ->openNewLabelSheet();
            auto* sheet = activeSheet<labels::NewLabelSheet>();
            if (sheet == nullptr) {
                return {};
            }
            sheet->moreToggle()->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->genreField()->isVisible(); }, kWaitMs));
            ui::GenreTokenField* genres = sheet->genreField();
            genres->setRawString(names().join(u", "_s));
            return {genres->inputEdit(), sheet->nameEdit(),
                    [genres] { return chipRemoveButtons(genres); }};
        }
        case RemovableRow::BatchEditAddTags:
        case RemovableRow::BatchEditRemoveTags: {
            libraryTab()->openBatchEdit({u"T1"_s, u"T2"_s});
            auto* sheet = activeSheet<library::BatchEditSheet>();
            if (sheet == nullptr) {
                return {};
            }
            const bool adding = row == RemovableRow::BatchEditAddTags;
            library::BatchTagField* field = adding ? sheet->addField() : sheet->removeField();
            library::BatchTagField* other = adding ? sheet->removeField() : sheet->addField();
            field->setTokens(names());
            return {field->input(), other->input(), [field] { return chipRemoveButtons(field); }};
        }
        case RemovableRow::TrackInspectorTags: {
            state().setLibrarySelection({u"T1"_s});
            inspector::TrackInspectorView* inspector = nullptr;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    inspector = libraryTab()->inspectorSlot()->inspector();
                    return inspector != nullptr && inspector->isVisible() &&
                           chipRemoveButtons(inspector->notesSection()->chipsBox()).size() == 4;
                },
                kWaitMs));
            if (inspector == nullptr) {
                return {};
            }
            inspector::NotesSection* notes = inspector->notesSection();
            return {notes->newTagField()->lineEdit(), notes->notes(),
                    [notes] { return chipRemoveButtons(notes->chipsBox()); }};
        }
        }
        return {};
    }
};

TEST_P(RemoveButtonFocus, KeepsTheKeyboardWhereTheUserGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(launchActive());
    const ShownRow row = open(GetParam().row);
    ASSERT_TRUE(row.successor && row.elsewhere && row.removeButtons);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row.removeButtons().size() == 4; }, kWaitMs))
        << row.removeButtons().size() << " remove buttons";
    const auto removedTo = [&](qsizetype left) {
        return QTest::qWaitFor([&] { return row.removeButtons().size() == left; }, kWaitMs);
    };

    // A click on a remove button: the focus elsewhere stays.
    row.elsewhere->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), row.elsewhere.data())
        << nameOf(QApplication::focusWidget()) << " has the focus, not " << nameOf(row.elsewhere);
    // Through the window, as the pointer's click comes (the button may go while it is handled),
    // once the row is laid out and the button is what lies under the pointer.
    QPointer<QWidget> clicked;
    QPoint at;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            clicked = row.removeButtons().value(0);
            if (clicked == nullptr) {
                return false;
            }
            for (QWidget* up = clicked; up != nullptr; up = up->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(up)) {
                    area->ensureWidgetVisible(clicked);  // where the pointer reaches
                }
            }
            at = clicked->mapTo(clicked->window(), clicked->rect().center());
            return clicked->window()->childAt(at) == clicked.data();
        },
        kWaitMs))
        << "no remove button under the pointer";
    QTest::mouseClick(clicked->window()->windowHandle(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(removedTo(3));
    QTest::qWait(50);
    EXPECT_EQ(QApplication::focusWidget(), row.elsewhere.data())
        << nameOf(QApplication::focusWidget()) << " has the focus, not " << nameOf(row.elsewhere);

    // Space on a remove button the keyboard holds: the first of three (the row is filled
    // again), the last of two, then the only one left (the row goes, or is left without remove
    // buttons).
    struct Step {
        const char* name;
        int tabTo;     // the remove button Tab reaches first; -1: the one that has the focus
        int focusAt;   // the remove button that has the focus after; -1: the successor
    };
    constexpr std::array<Step, 3> kSteps{Step{"first of three: the next", 0, 0},
                                         Step{"last of two: the one before", 1, 0},
                                         Step{"the only one: where the user goes on", -1, -1}};
    qsizetype left = 3;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        if (step.tabTo >= 0) {
            row.removeButtons().at(step.tabTo)->setFocus(Qt::TabFocusReason);
        }
        QPointer<QWidget> button = QApplication::focusWidget();
        ASSERT_TRUE(button && row.removeButtons().contains(button.data()))
            << nameOf(button) << " has the focus, not a remove button";
        QTest::keyClick(button, Qt::Key_Space);
        ASSERT_TRUE(removedTo(--left));
        QTest::qWait(50);  // a row filled again in a later turn
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus) << "the focus went nowhere";
        QWidget* expected =
            step.focusAt < 0 ? row.successor.data() : row.removeButtons().at(step.focusAt);
        EXPECT_EQ(focus, expected) << nameOf(focus) << " has the focus, not " << nameOf(expected);
    }
    QTest::keyClicks(QApplication::focusWidget(), u"Bra"_s);
    auto* field = qobject_cast<QLineEdit*>(row.successor.data());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), u"Bra"_s);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RemoveButtonFocus,
    testing::Values(RemoveButtonCase{"LibraryPills", RemovableRow::LibraryPills},
                    RemoveButtonCase{"LibraryTagChips", RemovableRow::LibraryTagChips},
                    RemoveButtonCase{"MyTracksChips", RemovableRow::MyTracksChips},
                    RemoveButtonCase{"LabelsPills", RemovableRow::LabelsPills},
                    RemoveButtonCase{"LabelInspectorGenres", RemovableRow::LabelInspectorGenres},
                    RemoveButtonCase{"NewLabelGenres", RemovableRow::NewLabelGenres},
                    RemoveButtonCase{"BatchEditAddTags", RemovableRow::BatchEditAddTags},
                    RemoveButtonCase{"BatchEditRemoveTags", RemovableRow::BatchEditRemoveTags},
                    RemoveButtonCase{"TrackInspectorTags", RemovableRow::TrackInspectorTags}),
    [](const auto& param) { return std::string(param.param.name); });

// A tag chip's label toggles its tag from the keyboard as well (Tab, then Space): the row is
// made anew, and the keyboard stays on the same tag's chip, so Space toggles it back.
TEST_F(RemoveButtonFocus, ATagChipToggledFromTheKeyboardKeepsTheFocus)
{
    ASSERT_NO_FATAL_FAILURE(launchActive());
    QWidget* tags = libraryTab()->header()->tagRow();
    const auto breaksLabel = [&]() -> QWidget* {
        for (ui::TagChip* chip : tags->findChildren<ui::TagChip*>()) {
            if (chip->label() == u"Breaks"_s && chip->isVisibleTo(tags)) {
                return chip->labelButton();
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return breaksLabel() != nullptr; }, kWaitMs));
    breaksLabel()->setFocus(Qt::TabFocusReason);
    for (const bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "selected" : "unselected");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return engine().filterState().activeTagFilter.contains(u"TAG-Breaks"_s) == selected; },
            kWaitMs));
        QTest::qWait(50);
        ASSERT_TRUE(breaksLabel());
        EXPECT_EQ(QApplication::focusWidget(), breaksLabel())
            << nameOf(QApplication::focusWidget()) << " has the focus";
    }
}

// The row menus of the window draw an entry that destroys something as destructive, and only
// that one: "Remove from Library…" in the Library's and My Tracks' row menus, as "Delete
// Playlist…" in the scope menu beside them.
TEST_F(ListsWiringTest, RowMenusMarkTheRemovalDestructive)
{
    store({{u"T1"_s, true}, {u"T2"_s, true}});
    launch();
    const QString remove = u"Remove from Library…"_s;
    std::unique_ptr<QMenu> libraryMenu(libraryTab()->makeRowMenu({u"T1"_s}));
    std::unique_ptr<QMenu> myTracksMenu(myTracks()->rowMenu()->build({u"T1"_s, u"T2"_s}));
    for (QMenu* menu : {libraryMenu.get(), myTracksMenu.get()}) {
        SCOPED_TRACE(menu == libraryMenu.get() ? "Library" : "My Tracks");
        ASSERT_TRUE(menu);
        bool found = false;
        for (const QAction* action : menu->actions()) {
            const bool removal = action->text() == remove;
            found = found || removal;
            EXPECT_EQ(ui::isDestructive(action), removal) << action->text().toStdString();
        }
        EXPECT_TRUE(found) << test::menuTitles(menu).join(u", "_s).toStdString();
    }
}
}  // namespace
}  // namespace quelto::app
