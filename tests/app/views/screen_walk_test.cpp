// Every window, sheet, prompt, menu, popup and chip row of the app, opened through the composition
// root on a 1,366 × 768 screen over a library whose names (playlist, label, artist, genre, tag,
// title) run to 200 characters: each lies within the screen's available area, and each of its
// buttons and other controls lies inside it and inside the screen, or inside a part that scrolls
// to it. No label in it draws text past its edge: a text too long for its label is cut and ends
// in "…", or, in a confirmation, keeps the "…" inside the quotes around the cut name. A row of
// the walk opens one thing; a new window, sheet or menu gets a row here.
//
// The offscreen platform takes its screen from a configuration file read at start, so the walk
// runs in a child process of this binary.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <optional>

#include "analysis/analysis_worker.h"
#include "analysis/views/analysis_panel.h"
#include "app/app_context.h"
#include "app/launch_sequence.h"
#include "app/library_shell_models.h"
#include "app/main_window_state.h"
#include "app/views/app_shell.h"
#include "app/views/content_view.h"
#include "app/views/library_tab.h"
#include "app/views/main_window.h"
#include "app/views/root_view.h"
#include "import/bookmark_resolver.h"
#include "import/import_minimum_duration.h"
#include "inspector/views/artwork_well.h"
#include "labels/label_record.h"
#include "labels/labels_view_model.h"
#include "labels/views/label_inspector.h"
#include "labels/views/label_view_parts.h"
#include "labels/views/labels_tab.h"
#include "library/library_browser_engine.h"
#include "library/views/library_dialogs.h"
#include "library/views/library_header.h"
#include "library/views/library_toolbar_controls.h"
#include "mytracks/views/my_tracks_filter_bar.h"
#include "mytracks/views/my_tracks_row_menu.h"
#include "mytracks/views/my_tracks_view.h"
#include "platform/preferences.h"
#include "playback/views/player_bar.h"
#include "playback/views/player_bar_controls.h"
#include "settings/views/settings_test_support.h"
#include "settings/views/settings_view.h"
#include "settings/views/settings_widgets.h"
#include "settings/views/tags_pane.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/playlist_records.h"
#include "storage/tag_records.h"
#include "storage/track_record.h"
#include "support/child_test.h"
#include "support/offscreen_screen.h"
#include "support/test_app_context.h"
#include "ui/active_filter_pill.h"
#include "ui/artwork_preview.h"
#include "ui/filter_dropdown.h"
#include "ui/more_filters_label.h"
#include "ui/symbols.h"
#include "ui/text_elide.h"
#include "ui/theme_environment.h"
#include "ui/themed_text.h"

namespace quelto::app::screen_walk {
namespace {

using namespace Qt::StringLiterals;
using analysis::AnalysisStatus;

// Set by the parent for its child: the screen the child runs on, as "<width>x<height>".
constexpr auto kScreenVariable = "QUELTO_TEST_WALK_SCREEN";
constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
constexpr int kWaitMs = 30000;

// A name of exactly 200 characters that starts with `start`, in words (it can wrap).
QString longName(const QString& start)
{
    static const QString filler =
        u" Midnight Harbour Sessions Extended Collector Edition Remastered"_s;
    QString name = start;
    while (name.size() < 200) {
        name += filler;
    }
    return name.left(200);
}

const QString kPlaylist = longName(u"Playlist Late Night Demos"_s);
const QString kLabel = longName(u"Label Northern Lights Recordings"_s);
// A label no track names, which can be deleted.
const QString kSpareLabel = longName(u"Label Southern Skies Recordings"_s);
const QString kArtist = longName(u"Artist The Harbour Collective"_s);
const QString kGenre = longName(u"Genre Deep Melodic Progressive House"_s);
const QString kTag = longName(u"Tag Ready For Club Testing"_s);
const QString kTitle = longName(u"Title Lights Over The Harbour"_s);

// The menus cut names at ui::kNameWidth; the rest of a menu's width is its frame, margins and
// mark.
constexpr int kMenuChrome = 120;

QRect globalRect(const QWidget* widget)
{
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

std::string describe(const QRect& r)
{
    return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

std::string describe(const QWidget* widget)
{
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        text = button->text();
    }
    if (text.isEmpty()) {
        text = widget->accessibleName();
    }
    if (text.isEmpty()) {
        text = widget->toolTip();
    }
    return (QString::fromLatin1(widget->metaObject()->className()) + u" \""_s + text.left(60) +
            u"\""_s)
        .toStdString();
}

// Whether the ordinary wheel over `area` moves it along `orientation` (and back again).
bool wheelScrolls(QAbstractScrollArea* area, Qt::Orientation orientation)
{
    QScrollBar* bar =
        orientation == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    const int before = bar->value();
    const int delta = before < bar->maximum() ? -120 : 120;  // towards the far end
    const QPointF at(area->viewport()->width() / 2.0, area->viewport()->height() / 2.0);
    QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area->viewport(), &wheel);
    const bool moved = bar->value() != before;
    bar->setValue(before);
    return moved;
}

// Whether `area` can bring what lies past its viewport along `orientation` into view: it has
// room to scroll there, and a scroll bar or the wheel does it.
bool scrollsTo(QAbstractScrollArea* area, Qt::Orientation orientation)
{
    QScrollBar* bar =
        orientation == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    return bar->maximum() > bar->minimum() && (bar->isVisible() || wheelScrolls(area, orientation));
}

bool isControl(const QWidget* widget)
{
    if (qobject_cast<const QScrollBar*>(widget) != nullptr) {
        return false;
    }
    return qobject_cast<const QAbstractButton*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QSlider*>(widget) != nullptr;
}

// What `label` draws: its lines as drawn, whether it wraps them at its width, and whether they
// are rich text.
struct DrawnText {
    QStringList lines;
    bool wraps = false;
    bool rich = false;
};

DrawnText drawnText(const QLabel* label)
{
    if (const auto* limited = qobject_cast<const labels::LineLimitedLabel*>(label)) {
        return {limited->shownLines(), false, false};
    }
    if (const auto* themed = qobject_cast<const settings::views::ThemedLabel*>(label)) {
        return {themed->shownText().split(u'\n'), themed->wordWrap(), false};
    }
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    // ThemedText draws its lines as they are, never wrapped.
    const bool wraps = label->wordWrap() && dynamic_cast<const ui::ThemedText*>(label) == nullptr;
    return {rich ? QStringList{label->text()} : label->text().split(u'\n'), wraps, rich};
}

// The width `label` has for its text, as QLabel lays it out.
double textRoom(const QLabel* label)
{
    const int indent = std::max(0, label->indent());
    return label->contentsRect().width() - 2 * label->margin() - indent;
}

// The text `label` draws past its right edge: a line, or in a wrapped label a word, wider than
// its room, unless it ends in "…" (cut on purpose). Nothing when all of it shows.
std::optional<QString> clippedText(const QLabel* label)
{
    const DrawnText drawn = drawnText(label);
    const double room = textRoom(label);
    constexpr double kSlack = 0.5;  // fractional advances against whole pixels
    if (drawn.rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(drawn.lines.join(u'\n'));
        if (drawn.wraps) {
            document.setTextWidth(room);
        }
        const QString plain = document.toPlainText().trimmed();
        if (document.idealWidth() > room + kSlack && !plain.endsWith(u'…')) {
            return plain;
        }
        return std::nullopt;
    }
    const QFontMetricsF metrics(label->font());
    for (const QString& line : drawn.lines) {
        if (line.trimmed().endsWith(u'…')) {
            continue;
        }
        const double width =
            drawn.wraps ? QFontMetrics(label->font())
                              .boundingRect(QRect(0, 0, std::max(1, int(room)), 1 << 20),
                                            Qt::TextWordWrap | Qt::AlignLeft, line)
                              .width()
                        : metrics.horizontalAdvance(line);
        if (width > room + kSlack) {
            return line;
        }
    }
    return std::nullopt;
}

// No visible label of `part` (in `window`) draws text past its edge.
void expectNoClippedLabel(const QWidget* part, const QWidget* window)
{
    QList<QLabel*> labels = part->findChildren<QLabel*>();
    if (auto* self = qobject_cast<QLabel*>(const_cast<QWidget*>(part))) {
        labels.prepend(self);
    }
    for (const QLabel* label : labels) {
        if (!label->isVisible() || label->window() != window || label->text().isEmpty() ||
            label->width() <= 0) {
            continue;
        }
        const std::optional<QString> clipped = clippedText(label);
        EXPECT_FALSE(clipped.has_value())
            << "a " << label->metaObject()->className() << " " << textRoom(label)
            << " px wide draws past its edge: \"" << clipped.value_or(QString()).toStdString()
            << "\"";
    }
}

// What a row of the walk opened.
struct Shown {
    // The window, sheet, alert, menu or popup to check. The main window for a part of it.
    QPointer<QWidget> window;
    // The part of the window the row is about (a chips row); null: the whole window.
    QPointer<QWidget> part;
    // Further checks of the row, run after the common ones.
    std::function<void()> alsoCheck;
    // Whether it holds controls (a picture does not).
    bool hasControls = true;
};

// The one rule: the window lies within the available area, and every control it shows lies
// inside the window and the screen, or inside a scrolled part that scrolls to it; no parent cuts
// it off. A menu is no wider than a name's bound and its chrome.
void expectWithinScreen(const Shown& shown, const QRect& available)
{
    ASSERT_FALSE(shown.window.isNull());
    QWidget* window = shown.window;
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << "window " << describe(window->frameGeometry()) << " on " << describe(available);
    if (qobject_cast<QMenu*>(window) != nullptr) {
        EXPECT_LE(window->width(), int(ui::kNameWidth) + kMenuChrome)
            << "menu as wide as its names";
    }
    const QWidget* part = shown.part ? shown.part.data() : window;
    QList<QWidget*> controls = part->findChildren<QWidget*>();
    controls.prepend(const_cast<QWidget*>(part));
    int checked = 0;
    if (auto* menu = qobject_cast<QMenu*>(window)) {
        // A menu's entries are its controls.
        for (QAction* action : menu->actions()) {
            const QRect entry = menu->actionGeometry(action);
            if (!action->isVisible() || entry.isEmpty()) {
                continue;
            }
            ++checked;
            EXPECT_TRUE(menu->rect().contains(entry))
                << "entry \"" << action->text().left(60).toStdString() << "\" at "
                << describe(entry) << " outside its menu";
        }
    }
    for (QWidget* control : controls) {
        if (!isControl(control) || !control->isVisible() || control->window() != window ||
            control->size().isEmpty()) {
            continue;
        }
        ++checked;
        SCOPED_TRACE(describe(control));
        QRect rect = globalRect(control);
        // Up the parents: each one shows it whole, or scrolls to it.
        for (QWidget* parent = control->parentWidget(); parent != nullptr && parent != window;
             parent = parent->parentWidget()) {
            const QRect bounds = globalRect(parent);
            if (bounds.contains(rect)) {
                continue;
            }
            QWidget* scroller = parent->parentWidget();
            auto* area = qobject_cast<QAbstractScrollArea*>(scroller);
            if (area != nullptr && area->viewport() == parent) {
                const bool sideways = rect.left() < bounds.left() || rect.right() > bounds.right();
                const bool upDown = rect.top() < bounds.top() || rect.bottom() > bounds.bottom();
                EXPECT_TRUE((!sideways || scrollsTo(area, Qt::Horizontal)) &&
                            (!upDown || scrollsTo(area, Qt::Vertical)))
                    << "at " << describe(rect) << ", past " << describe(bounds)
                    << " of a part that does not scroll there";
                rect = bounds;  // from here on, the part that scrolls to it
                continue;
            }
            ADD_FAILURE() << "at " << describe(rect) << ", cut off by " << describe(parent)
                          << " at " << describe(bounds);
            rect = rect.intersected(bounds);
        }
        EXPECT_TRUE(window->geometry().contains(rect))
            << "at " << describe(rect) << ", outside the window " << describe(window->geometry());
        EXPECT_TRUE(available.contains(rect)) << "at " << describe(rect) << ", off the screen";
    }
    if (shown.hasControls) {
        EXPECT_GT(checked, 0) << "no control was checked";
    }
    expectNoClippedLabel(part, window);
    if (shown.alsoCheck) {
        shown.alsoCheck();
    }
}

// The screen as the user sees it, for review, when QUELTO_SHOTS_DIR is set.
void saveScreenShot(const QString& name)
{
    const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (shots.isEmpty()) {
        return;
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QImage image(screen.size(), QImage::Format_RGB32);
    image.fill(QColor(0x30, 0x34, 0x3A));
    QPainter painter(&image);
    QList<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            windows << window;
        }
    }
    // Main window first, then what opens over it.
    std::stable_sort(windows.begin(), windows.end(), [](const QWidget* a, const QWidget* b) {
        return qobject_cast<const MainWindow*>(a) != nullptr &&
               qobject_cast<const MainWindow*>(b) == nullptr;
    });
    for (QWidget* window : windows) {
        painter.fillRect(window->frameGeometry(), QColor(0x55, 0x5A, 0x62));
        painter.drawPixmap(window->geometry().topLeft(), window->grab());
    }
    painter.end();
    QDir().mkpath(shots);
    image.save(shots + u"/walk-"_s + name + u".png"_s);
}

class ScreenWalkChild;

struct WalkRow {
    const char* name;
    std::function<Shown(ScreenWalkChild&)> open;
    // A text the opened window shows (its title, a label, a button or an entry), so that the
    // row is known to have opened what it names; none for the main window's own parts.
    const char* shows = nullptr;
};

// Every text `window` shows: its title, its labels', buttons' and entries' texts.
QString windowTexts(const QWidget* window)
{
    QStringList texts{window->windowTitle()};
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        texts << button->text() << button->accessibleName();
    }
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        texts << widget->accessibleName();
    }
    for (const QAction* action : window->actions()) {
        texts << action->text();
    }
    return texts.join(u'\n');
}

void PrintTo(const WalkRow& row, std::ostream* out) { *out << row.name; }

// The scrolled row that holds the filter pills of `holder` (a tab or its header).
QWidget* pillRowOf(const QWidget* holder)
{
    for (QWidget* pill : holder->findChildren<ui::ActiveFilterPill*>()) {
        if (!pill->isVisible()) {
            continue;
        }
        for (QWidget* up = pill->parentWidget(); up != nullptr; up = up->parentWidget()) {
            if (qobject_cast<QAbstractScrollArea*>(up) != nullptr) {
                return up;
            }
        }
    }
    ADD_FAILURE() << "no pills shown";
    return nullptr;
}

// The pills `row` shows.
QList<ui::ActiveFilterPill*> pillsIn(const QWidget* row)
{
    QList<ui::ActiveFilterPill*> shown;
    for (ui::ActiveFilterPill* pill : row->findChildren<ui::ActiveFilterPill*>()) {
        if (pill->isVisible()) {
            shown << pill;
        }
    }
    return shown;
}

class ScreenWalkChild : public testing::TestWithParam<WalkRow> {
public:
    void SetUp() override
    {
        if (qEnvironmentVariable(kScreenVariable).isEmpty()) {
            GTEST_SKIP() << "runs only as the child of ScreenWalk";
        }
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->geometry().size(), QSize(kScreenWidth, kScreenHeight));
        available = screen->availableGeometry();
        ui::symbols::loadFont();
        prepareLibrary();
        if (HasFatalFailure()) {
            return;
        }
        context = testing_support::makeTestAppContext(dir, settingsFile(), libraryFolder());
        shell = std::make_unique<AppShell>(
            *context, ShellScreens{}, std::make_unique<settings::views::test::FixedSystemColors>());
        context->start();
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell->mainWindow()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return context->launch().isFinished(); }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return model().tracks().size() == kTracks && !model().allPlaylists().empty() &&
                       !context->labels().labels().empty();
            },
            kWaitMs));
        settle();
    }

    void TearDown() override
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMenu*>(window) != nullptr && window->isVisible()) {
                window->hide();
            }
        }
        shell.reset();
        context.reset();
        ui::setApplicationScheme(ui::theme::nocturne());
        QApplication::setPalette(QPalette());
    }

    // --- the app, as the rows reach it ---
    MainWindow& mainWindow() const { return shell->mainWindow(); }
    ContentView* content() const { return mainWindow().rootView()->content(); }
    library::LibraryViewModel& model() const { return *context->library().library(); }
    LibraryTab* libraryTab() const
    {
        return qobject_cast<LibraryTab*>(content()->tabView(AppTab::Library));
    }
    // The My Tracks and Labels tabs, brought to the front.
    mytracks::MyTracksView* myTracks() const
    {
        content()->state().setSelectedTab(AppTab::MyTracks);
        settle();
        return qobject_cast<mytracks::MyTracksView*>(content()->tabView(AppTab::MyTracks));
    }
    labels::LabelsTab* labelsTab() const
    {
        content()->state().setSelectedTab(AppTab::Labels);
        settle();
        return qobject_cast<labels::LabelsTab*>(content()->tabView(AppTab::Labels));
    }
    QString playlistId() const { return model().allPlaylists().front().id.value; }
    QString labelId(const QString& name = kLabel) const
    {
        for (const labels::Label& label : context->labels().labels()) {
            if (label.name == name) {
                return label.id.value;
            }
        }
        return {};
    }
    AppShell& appShell() const { return *shell; }
    AppContext& appContext() const { return *context; }
    const QTemporaryDir& scratch() const { return dir; }

    // Lets the layout settle.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
    }

    // Waits until `window` is on the screen, then lets its layout settle; the test fails,
    // naming the window, when it never shows.
    static void showAndSettle(QWidget* window)
    {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window))
            << describe(window) << " never showed on the screen";
        settle();
    }

    // The top-level window that `act` opens: the newest visible one that was not shown before.
    static QWidget* windowOpenedBy(const std::function<void()>& act)
    {
        QList<QWidget*> before;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) {
                before << window;
            }
        }
        act();
        QWidget* opened = nullptr;
        const bool appeared = QTest::qWaitFor(
            [&] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (window->isVisible() && !before.contains(window) &&
                        window->windowType() != Qt::ToolTip) {
                        opened = window;
                    }
                }
                return opened != nullptr;
            },
            10000);
        if (!appeared) {
            ADD_FAILURE() << "no new window opened within 10 s";
            return nullptr;
        }
        showAndSettle(opened);
        return opened;
    }

    // `menu` opened under `anchor`, as its button opens it.
    static QMenu* openMenu(QMenu* menu, QWidget* anchor)
    {
        if (menu == nullptr) {
            return nullptr;
        }
        menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
        showAndSettle(menu);
        return menu;
    }

    // The menu bar's item `itemTitle` of the menu `menuTitle`, triggered.
    void triggerMenuItem(const QString& menuTitle, const QString& itemTitle) const
    {
        for (QAction* top : mainWindow().menuBar()->actions()) {
            if (top->text().remove(u'&') != menuTitle || top->menu() == nullptr) {
                continue;
            }
            Q_EMIT top->menu()->aboutToShow();
            for (QAction* item : top->menu()->actions()) {
                if (item->text().remove(u'&').startsWith(itemTitle)) {
                    item->trigger();
                    return;
                }
            }
        }
        ADD_FAILURE() << "no menu item " << itemTitle.toStdString();
    }

    QRect available;

private:
    static constexpr std::size_t kTracks = 3;

    QString settingsFile() const { return dir.filePath(u"settings.json"_s); }
    QString libraryFolder() const { return dir.filePath(u"quelto"_s); }

    // Three own tracks with 200-character names, the first of them tagged and in a playlist
    // with 200-character names; their label becomes a label record at launch.
    void prepareLibrary()
    {
        {
            Preferences settings(settingsFile());
            settings.setValue(import::kMinimumDurationKey.toString(), u"off"_s);
            settings.sync();
        }
        storage::DatabaseManager manager(libraryFolder());
        ASSERT_TRUE(manager.setup());
        // Cover art larger than the preview shows it.
        QImage cover(1200, 1200, QImage::Format_RGB32);
        cover.fill(QColor(0x2A, 0x6F, 0x97));
        QDir().mkpath(libraryFolder() + u"/artwork"_s);
        ASSERT_TRUE(cover.save(libraryFolder() + u"/artwork/cover.jpg"_s));
        const QString now = u"2026-01-02T03:04:05Z"_s;
        // Files that are there but hold no sound: a play of them fails.
        QDir().mkpath(dir.filePath(u"Music"_s));
        std::vector<QByteArray> bookmarks;
        for (std::size_t i = 1; i <= kTracks; ++i) {
            const QString path = dir.filePath(u"Music/harbour-%1.flac"_s.arg(i));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
            file.close();
            auto bookmark = import::BookmarkResolver().makeBookmark(path);
            ASSERT_TRUE(bookmark.has_value());
            bookmarks.push_back(*bookmark);
        }
        ASSERT_TRUE(manager.pool()->write([&](SQLite::Database& db) -> Result<void> {
            for (std::size_t i = 1; i <= kTracks; ++i) {
                storage::Track track;
                track.id = storage::TrackId{u"T%1"_s.arg(i)};
                track.filePath = dir.filePath(u"Music/harbour-%1.flac"_s.arg(i));
                track.fileBookmark = bookmarks[i - 1];
                track.fileSize = 4096;
                track.title = i == 1 ? kTitle : u"Harbour %1"_s.arg(i);
                track.artist = kArtist;
                track.genre = kGenre;
                track.label = kLabel;
                track.isOwnWork = true;
                track.durationSeconds = 300;
                track.bpm = 124;
                track.musicalKey = u"A minor"_s;
                track.analysisStatus = AnalysisStatus::Completed;
                track.artworkPath = u"artwork/cover.jpg"_s;
                track.createdAt = track.updatedAt = now;
                if (Result<void> inserted = track.insert(db); !inserted) {
                    return inserted;
                }
            }
            labels::Label label = labels::Label::autoCreatedNamed(kLabel, now);
            label.genres = kGenre;
            label.autoCreated = false;
            if (Result<void> inserted = label.insert(db); !inserted) {
                return inserted;
            }
            labels::Label spare = labels::Label::autoCreatedNamed(kSpareLabel, now);
            spare.autoCreated = false;
            if (Result<void> inserted = spare.insert(db); !inserted) {
                return inserted;
            }
            storage::Tag tag{storage::TagId{u"TAG1"_s}, kTag, now};
            if (Result<void> inserted = tag.insert(db); !inserted) {
                return inserted;
            }
            if (Result<void> inserted =
                    storage::TrackTag{storage::TrackId{u"T1"_s}, storage::TagId{u"TAG1"_s}}.insert(
                        db);
                !inserted) {
                return inserted;
            }
            storage::Playlist playlist;
            playlist.id = storage::PlaylistId{u"P1"_s};
            playlist.name = kPlaylist;
            playlist.kind = QString::fromLatin1(storage::Playlist::kManualKind);
            playlist.createdAt = playlist.updatedAt = now;
            if (Result<void> inserted = playlist.insert(db); !inserted) {
                return inserted;
            }
            return storage::PlaylistTrack{playlist.id, storage::TrackId{u"T1"_s}, 0, now}.insert(
                db);
        }));
    }

    QTemporaryDir dir;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<AppShell> shell;
};

// --- openers ---

Shown theMainWindow(ScreenWalkChild& walk) { return {&walk.mainWindow(), nullptr, {}}; }

Shown libraryWithTheLongTrackSelected(ScreenWalkChild& walk)
{
    walk.content()->state().setLibrarySelection({u"T1"_s});
    ScreenWalkChild::settle();
    return {&walk.mainWindow(), nullptr, {}};
}

Shown settingsPane(ScreenWalkChild& walk, const QString& pane)
{
    walk.appShell().openSettings();
    QWidget* window = walk.appShell().settingsWindow();
    auto* view = window->findChild<settings::views::SettingsView*>();
    for (settings::views::SettingsSidebarRow* row : view->sidebarRows()) {
        if (row->text() == pane) {
            row->click();
        }
    }
    ScreenWalkChild::showAndSettle(window);
    return {window, nullptr, {}};
}

Shown statistics(ScreenWalkChild& walk)
{
    walk.appShell().openStatistics();
    QWidget* window = walk.appShell().statisticsWindow();
    ScreenWalkChild::showAndSettle(window);
    return {window, nullptr, {}};
}

// A filter's face is no wider than a name's bound and its chrome.
void expectBoundedFace(const ui::FilterDropdownBase* face)
{
    EXPECT_LE(face->width(), int(ui::kNameWidth) + 80) << face->title().toStdString();
}

Shown libraryMenu(ScreenWalkChild& walk, const QString& title)
{
    ui::FilterDropdownBase* dropdown = walk.libraryTab()->header()->dropdown(title);
    return {ScreenWalkChild::openMenu(dropdown->menu(), dropdown), nullptr, {}};
}

// The Library's filter bar with the long label chosen: the face cuts it, so the bar keeps one
// line; the pills row keeps its buttons in reach.
Shown libraryFilterBarWithTheLongLabel(ScreenWalkChild& walk)
{
    LibraryTab* tab = walk.libraryTab();
    library::LibraryFilterState state = tab->engine().filterState();
    state.labelFilters = {kLabel};
    tab->engine().setFilterState(state);
    ScreenWalkChild::settle();
    library::LibraryHeader* header = tab->header();
    return {&walk.mainWindow(), header, [header] {
                QList<const ui::FilterDropdownBase*> faces;
                for (const QString& title :
                     {u"Genre"_s, u"Artist"_s, u"Key"_s, u"Label"_s, u"Origin"_s, u"Rating"_s}) {
                    faces << header->dropdown(title);
                }
                for (const ui::FilterDropdownBase* face : faces) {
                    expectBoundedFace(face);
                    EXPECT_EQ(face->y(), faces.front()->y())
                        << face->title().toStdString() << " on a line of its own";
                }
                EXPECT_EQ(header->moreFilters()->y(), faces.front()->y());
                EXPECT_FALSE(header->dropdown(u"Label"_s)->toolTip().isEmpty())
                    << "the whole name on hover";
            }};
}

// The Library's pills for every long name at once, the scope a long playlist.
Shown libraryPills(ScreenWalkChild& walk)
{
    LibraryTab* tab = walk.libraryTab();
    library::LibraryFilterState state = tab->engine().filterState();
    state.labelFilters = {kLabel};
    state.artistFilters = {kArtist};
    state.selectedGenres = {kGenre};
    state.selectedPlaylist = library::PlaylistSelection::userPlaylist(walk.playlistId());
    tab->engine().setFilterState(state);
    ScreenWalkChild::settle();
    QWidget* row = pillRowOf(tab->header());
    return {&walk.mainWindow(), row, [row] {
                EXPECT_EQ(pillsIn(row).size(), 4);
                for (const ui::ActiveFilterPill* pill : pillsIn(row)) {
                    EXPECT_FALSE(pill->toolTip().isEmpty()) << "the whole name on hover";
                }
            }};
}

Shown myTracksChips(ScreenWalkChild& walk)
{
    mytracks::MyTracksView* view = walk.myTracks();
    view->setScope(library::PlaylistSelection::userPlaylist(walk.playlistId()));
    mytracks::MyTracksFacets facets = view->state().facets;
    facets.genre = kGenre;
    view->setFacets(facets);
    ScreenWalkChild::settle();
    QWidget* row = pillRowOf(view);
    return {&walk.mainWindow(), row, [row] { EXPECT_EQ(pillsIn(row).size(), 2); }};
}

Shown myTracksFilterBarWithTheLongNames(ScreenWalkChild& walk)
{
    mytracks::MyTracksView* view = walk.myTracks();
    mytracks::MyTracksFacets facets = view->state().facets;
    facets.label = kLabel;
    facets.artist = kArtist;
    view->setFacets(facets);
    ScreenWalkChild::settle();
    mytracks::MyTracksFilterBar* bar = view->filterBar();
    return {&walk.mainWindow(), bar, [bar] {
                for (const QString& title : {u"Label"_s, u"Artist"_s}) {
                    expectBoundedFace(bar->dropdown(title));
                }
            }};
}

Shown myTracksMenu(ScreenWalkChild& walk, const QString& title)
{
    mytracks::MyTracksView* view = walk.myTracks();
    view->filterBar()->refreshOptions();
    ui::FilterDropdown* dropdown = view->filterBar()->dropdown(title);
    return {ScreenWalkChild::openMenu(dropdown->menu(), dropdown), nullptr, {}};
}

Shown labelsMenu(ScreenWalkChild& walk,
                 const std::function<ui::FilterDropdownBase*(labels::LabelsTab&)>& dropdown)
{
    labels::LabelsTab* tab = walk.labelsTab();
    ui::FilterDropdownBase* face = dropdown(*tab);
    return {ScreenWalkChild::openMenu(face->menu(), face), nullptr, {}};
}

// The Labels tab's faces and pills with the long genre and artist chosen.
Shown labelsFiltersWithTheLongNames(ScreenWalkChild& walk)
{
    labels::LabelsTab* tab = walk.labelsTab();
    tab->editFilters([](labels::LabelFilterState& state) {
        state.genres = {kGenre};
        state.artists = {kArtist};
    });
    ScreenWalkChild::settle();
    QWidget* row = pillRowOf(tab);
    return {&walk.mainWindow(), row->parentWidget(), [tab, row] {
                expectBoundedFace(tab->genreDropdown());
                expectBoundedFace(tab->artistDropdown());
                EXPECT_EQ(pillsIn(row).size(), 2);
            }};
}

Shown labelsWithTheLongLabelSelected(ScreenWalkChild& walk)
{
    labels::LabelsTab* tab = walk.labelsTab();
    walk.content()->state().setLabelsSelection({walk.labelId()});
    ScreenWalkChild::settle();
    EXPECT_NE(tab->inspector(), nullptr);
    return {&walk.mainWindow(), nullptr, {}};
}

Shown artworkPreview(ScreenWalkChild& walk)
{
    auto* bar = walk.mainWindow().findChild<playback::PlayerBar*>();
    ui::ArtworkPreviewModifier* preview = bar->artworkPreview();
    QImage cover(1200, 1200, QImage::Format_RGB32);
    cover.fill(QColor(0x2A, 0x6F, 0x97));
    preview->setImage(cover);
    QWidget* popover = ScreenWalkChild::windowOpenedBy([preview] { preview->showPreview(); });
    return {popover, nullptr, {}, false};
}

// The enlarged artwork of the inspector's well, at the right edge of the window.
Shown inspectorArtworkPreview(ScreenWalkChild& walk)
{
    walk.content()->state().setLibrarySelection({u"T1"_s});
    inspector::ArtworkWell* well = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (inspector::ArtworkWell* shown :
                 walk.mainWindow().findChildren<inspector::ArtworkWell*>()) {
                if (shown->isVisible() && !shown->showsPlaceholder()) {
                    well = shown;
                }
            }
            return well != nullptr;
        },
        kWaitMs));
    if (well == nullptr) {
        return {};
    }
    return {ScreenWalkChild::windowOpenedBy([well] { QTest::mouseClick(well, Qt::LeftButton); }),
            nullptr,
            {},
            false};
}

// The Library's row menu of the long track: its playlist and label submenus list long names.
Shown libraryRowMenu(ScreenWalkChild& walk)
{
    LibraryTab* tab = walk.libraryTab();
    walk.content()->state().setLibrarySelection({u"T1"_s});
    QMenu* menu = tab->makeRowMenu({u"T1"_s});
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return {ScreenWalkChild::openMenu(menu, tab->header()), nullptr, {}};
}

// The first submenu of the Library's row menu whose title starts with `title`, open.
Shown libraryRowSubmenu(ScreenWalkChild& walk, const QString& title)
{
    Shown row = libraryRowMenu(walk);
    auto* menu = qobject_cast<QMenu*>(row.window.data());
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr && action->text().remove(u'&').startsWith(title)) {
            menu->setActiveAction(action);
            QMenu* sub = action->menu();
            Q_EMIT sub->aboutToShow();
            sub->popup(menu->mapToGlobal(menu->actionGeometry(action).topRight()));
            ScreenWalkChild::showAndSettle(sub);
            return {sub, nullptr, {}};
        }
    }
    ADD_FAILURE() << "no submenu " << title.toStdString();
    return {};
}

Shown libraryMoreFiltersMenu(ScreenWalkChild& walk)
{
    library::LibraryHeader* header = walk.libraryTab()->header();
    return {
        ScreenWalkChild::openMenu(header->moreFiltersMenu(), header->moreFilters()), nullptr, {}};
}

Shown trackerTab(ScreenWalkChild& walk)
{
    walk.content()->state().setSelectedTab(AppTab::Submissions);
    ScreenWalkChild::settle();
    return {&walk.mainWindow(), nullptr, {}};
}

Shown libraryScopeMenu(ScreenWalkChild& walk)
{
    library::LibraryHeader* header = walk.libraryTab()->header();
    return {ScreenWalkChild::openMenu(header->scopeMenu(), header->scopeButton()), nullptr, {}};
}

Shown myTracksScopeMenu(ScreenWalkChild& walk)
{
    mytracks::MyTracksView* view = walk.myTracks();
    return {ScreenWalkChild::openMenu(view->scopeMenu(), view->scopePicker()), nullptr, {}};
}

Shown myTracksRowMenu(ScreenWalkChild& walk)
{
    mytracks::MyTracksView* view = walk.myTracks();
    QMenu* menu = view->rowMenu()->build({u"T1"_s});
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return {ScreenWalkChild::openMenu(menu, view->filterBar()), nullptr, {}};
}

// A prompt of the main window that `ask` opens.
Shown prompt(const std::function<void()>& ask)
{
    return {ScreenWalkChild::windowOpenedBy(ask), nullptr, {}};
}

// A confirmation that `ask` opens, whose title quotes a 200-character `name`: the name is cut
// with "…" in its middle, the title keeps its start and its end (`start`, `end`: the quote and
// the question mark), and the whole title is the hover text.
Shown nameConfirmation(const std::function<void()>& ask, const QString& start, const QString& name,
                       const QString& end)
{
    Shown shown = prompt(ask);
    shown.alsoCheck = [window = shown.window, start, name, end] {
        auto* title = window->findChild<QLabel*>(u"qt_msgbox_label"_s);
        ASSERT_NE(title, nullptr);
        const QString text = title->text();
        EXPECT_TRUE(text.startsWith(start + name.left(8))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(name.right(3) + end)) << text.toStdString();
        EXPECT_TRUE(text.contains(u'…')) << text.toStdString();
        const QString tip = Qt::mightBeRichText(title->toolTip())
                                ? QTextDocumentFragment::fromHtml(title->toolTip()).toPlainText()
                                : title->toolTip();
        EXPECT_EQ(tip.simplified(), (start + name + end).simplified()) << "the whole title on hover";
    };
    return shown;
}

Shown batchEditSheet(ScreenWalkChild& walk)
{
    return prompt([&walk] { walk.libraryTab()->openBatchEdit({u"T1"_s, u"T2"_s}); });
}

Shown newLabelSheet(ScreenWalkChild& walk)
{
    labels::LabelsTab* tab = walk.labelsTab();
    return prompt([tab] { tab->openNewLabelSheet(); });
}

// A CSV file in the walk's folder with `text`, imported from the Labels tab.
Shown labelCsvImport(ScreenWalkChild& walk, const QByteArray& text)
{
    const QString path = walk.scratch().filePath(u"labels.csv"_s);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    labels::LabelsTab* tab = walk.labelsTab();
    return prompt([tab, path] { tab->importFile(path); });
}

Shown playbackFailure(ScreenWalkChild& walk)
{
    walk.content()->state().setSelectedTab(AppTab::Library);
    walk.content()->state().setLibrarySelection({u"T1"_s});
    ScreenWalkChild::settle();
    auto* bar = walk.mainWindow().findChild<playback::PlayerBar*>();
    return prompt([bar] { bar->playButton()->click(); });
}

Shown cancelAnalysisConfirmation(ScreenWalkChild& walk)
{
    walk.appContext().library().analysisWorker().pause();  // the queue waits, so the card stays
    QCoro::waitFor(walk.model().retryAnalyses({u"T2"_s, u"T3"_s}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return walk.content()->analysisPanel() && walk.content()->analysisPanel()->isVisible();
        },
        kWaitMs));
    auto* panel = qobject_cast<analysis::AnalysisPanel*>(walk.content()->analysisPanel());
    return prompt([panel] { panel->cancelButton()->click(); });
}

// --- the walk ---

Shown settingsGeneral(ScreenWalkChild& w) { return settingsPane(w, u"General"_s); }
Shown settingsAudio(ScreenWalkChild& w) { return settingsPane(w, u"Audio"_s); }
Shown settingsPlayback(ScreenWalkChild& w) { return settingsPane(w, u"Playback"_s); }
Shown settingsArtist(ScreenWalkChild& w) { return settingsPane(w, u"Artist"_s); }
Shown settingsTags(ScreenWalkChild& w) { return settingsPane(w, u"Tags"_s); }
Shown settingsAppearance(ScreenWalkChild& w) { return settingsPane(w, u"Appearance"_s); }
Shown settingsData(ScreenWalkChild& w) { return settingsPane(w, u"Data"_s); }
Shown settingsDiagnostics(ScreenWalkChild& w) { return settingsPane(w, u"Diagnostics"_s); }
Shown libraryLabelMenu(ScreenWalkChild& w) { return libraryMenu(w, u"Label"_s); }
Shown libraryArtistMenu(ScreenWalkChild& w) { return libraryMenu(w, u"Artist"_s); }
Shown libraryGenreMenu(ScreenWalkChild& w) { return libraryMenu(w, u"Genre"_s); }
Shown libraryRowPlaylists(ScreenWalkChild& w) { return libraryRowSubmenu(w, u"Add to Playlist"_s); }
Shown myTracksLabelMenu(ScreenWalkChild& w) { return myTracksMenu(w, u"Label"_s); }
Shown myTracksArtistMenu(ScreenWalkChild& w) { return myTracksMenu(w, u"Artist"_s); }
Shown myTracksGenreMenu(ScreenWalkChild& w) { return myTracksMenu(w, u"Genre"_s); }
Shown labelsGenreMenu(ScreenWalkChild& w)
{
    return labelsMenu(
        w, [](labels::LabelsTab& t) -> ui::FilterDropdownBase* { return t.genreDropdown(); });
}
Shown labelsArtistMenu(ScreenWalkChild& w)
{
    return labelsMenu(
        w, [](labels::LabelsTab& t) -> ui::FilterDropdownBase* { return t.artistDropdown(); });
}
Shown labelCsvImportSheet(ScreenWalkChild& w)
{
    return labelCsvImport(w,
                          (u"name,genres\n"_s + kLabel + u" Two,"_s + kGenre + u"\n"_s).toUtf8());
}
Shown labelsCsvErrorAlert(ScreenWalkChild& w) { return labelCsvImport(w, QByteArray()); }
Shown aboutPanel(ScreenWalkChild& w)
{
    return prompt([&w] { w.triggerMenuItem(u"Help"_s, u"About QUELTO"_s); });
}
Shown renamePlaylistPrompt(ScreenWalkChild& w)
{
    return prompt([&w] { w.libraryTab()->dialogs().askRenamePlaylist(w.playlistId(), kPlaylist); });
}
Shown deletePlaylistConfirmation(ScreenWalkChild& w)
{
    return nameConfirmation([&w] { w.libraryTab()->dialogs().askDeletePlaylist(w.playlistId()); },
                            u"Delete \""_s, kPlaylist, u"\"?"_s);
}
Shown myTracksDeletePlaylistConfirmation(ScreenWalkChild& w)
{
    mytracks::MyTracksView* view = w.myTracks();
    return nameConfirmation([&w, view] { view->dialogs()->askDeletePlaylist(w.playlistId()); },
                            u"Delete \""_s, kPlaylist, u"\"?"_s);
}
// The inspector of the label no track names offers its delete.
Shown deleteLabelConfirmation(ScreenWalkChild& w)
{
    labels::LabelsTab* tab = w.labelsTab();
    w.content()->state().setLabelsSelection({w.labelId(kSpareLabel)});
    labels::LabelInspectorView* inspector = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget* slot = tab->inspector();
            inspector = slot == nullptr ? nullptr : qobject_cast<labels::LabelInspectorView*>(slot);
            if (slot != nullptr && inspector == nullptr) {
                inspector = slot->findChild<labels::LabelInspectorView*>();
            }
            return inspector != nullptr && inspector->deleteButton()->isVisible();
        },
        kWaitMs));
    if (inspector == nullptr) {
        return {};
    }
    return nameConfirmation([inspector] { inspector->deleteButton()->click(); }, u"Delete \""_s,
                            kSpareLabel, u"\"?"_s);
}
Shown deleteTagConfirmation(ScreenWalkChild& w)
{
    settingsPane(w, u"Tags"_s);
    auto* tags = w.appShell().settingsWindow()->findChild<settings::views::TagsPane*>();
    EXPECT_NE(tags, nullptr);
    if (tags == nullptr) {
        return {};
    }
    return nameConfirmation([tags] { tags->confirmDelete(0); }, u"Delete "_s, kTag, u"?"_s);
}
Shown removeTracksConfirmation(ScreenWalkChild& w)
{
    return prompt([&w] { w.libraryTab()->dialogs().askRemoveTracks({u"T1"_s}); });
}
Shown libraryNewPlaylistPrompt(ScreenWalkChild& w)
{
    return prompt([&w] { w.libraryTab()->dialogs().askNewPlaylist(); });
}
Shown myTracksNewPlaylistPrompt(ScreenWalkChild& w)
{
    mytracks::MyTracksView* view = w.myTracks();
    return prompt([view] { view->dialogs()->askNewPlaylist(); });
}

// The walk. The texts are starts of the long names, as their entries cut them.
const WalkRow kRows[] = {
    {"MainWindow", theMainWindow},
    {"LibraryInspectorOfTheLongTrack", libraryWithTheLongTrackSelected},
    {"SettingsGeneral", settingsGeneral, "Settings"},
    {"SettingsAudio", settingsAudio, "Settings"},
    {"SettingsPlayback", settingsPlayback, "Settings"},
    {"SettingsArtist", settingsArtist, "Settings"},
    {"SettingsTags", settingsTags, "Settings"},
    {"SettingsAppearance", settingsAppearance, "Settings"},
    {"SettingsData", settingsData, "Settings"},
    {"SettingsDiagnostics", settingsDiagnostics, "Settings"},
    {"Statistics", statistics, "Statistics"},
    {"LibraryLabelMenu", libraryLabelMenu, "Label Northern Lights"},
    {"LibraryArtistMenu", libraryArtistMenu, "Artist The Harbour"},
    {"LibraryGenreMenu", libraryGenreMenu, "Genre Deep Melodic"},
    {"LibraryFilterBarWithTheLongLabel", libraryFilterBarWithTheLongLabel},
    {"LibraryPills", libraryPills},
    {"LibraryMoreFiltersMenu", libraryMoreFiltersMenu, "Camelot"},
    {"LibraryScopeMenu", libraryScopeMenu, "Playlist Late Night"},
    {"LibraryRowMenu", libraryRowMenu, "Add to Playlist"},
    {"LibraryRowMenuPlaylists", libraryRowPlaylists, "Playlist Late Night"},
    {"MyTracksChips", myTracksChips},
    {"MyTracksFilterBarWithTheLongNames", myTracksFilterBarWithTheLongNames},
    {"MyTracksLabelMenu", myTracksLabelMenu, "Label Northern Lights"},
    {"MyTracksArtistMenu", myTracksArtistMenu, "Artist The Harbour"},
    {"MyTracksGenreMenu", myTracksGenreMenu, "Genre Deep Melodic"},
    {"MyTracksScopeMenu", myTracksScopeMenu, "Playlist Late Night"},
    {"MyTracksRowMenu", myTracksRowMenu, "Add to Playlist"},
    {"LabelsGenreMenu", labelsGenreMenu, "Genre Deep Melodic"},
    {"LabelsArtistMenu", labelsArtistMenu, "Artist The Harbour"},
    {"LabelsFiltersWithTheLongNames", labelsFiltersWithTheLongNames},
    {"LabelsInspectorOfTheLongLabel", labelsWithTheLongLabelSelected},
    {"TrackerTab", trackerTab},
    {"PlayerBarArtworkPreview", artworkPreview},
    {"InspectorArtworkPreview", inspectorArtworkPreview},
    {"BatchEditSheet", batchEditSheet, "Apply"},
    {"NewLabelSheet", newLabelSheet, "New Label"},
    {"LabelCsvImportSheet", labelCsvImportSheet, "Import 1 Label"},
    {"AboutPanel", aboutPanel, "About QUELTO"},
    {"RenamePlaylistPrompt", renamePlaylistPrompt, "Rename"},
    {"DeletePlaylistConfirmation", deletePlaylistConfirmation, "Delete"},
    {"MyTracksDeletePlaylistConfirmation", myTracksDeletePlaylistConfirmation, "Delete"},
    {"DeleteLabelConfirmation", deleteLabelConfirmation, "Delete"},
    {"DeleteTagConfirmation", deleteTagConfirmation, "Delete"},
    {"RemoveTracksConfirmation", removeTracksConfirmation, "Remove"},
    {"CancelAnalysisConfirmation", cancelAnalysisConfirmation, "Cancel"},
    // Given the app's alert look by another change; walked here for their size and place.
    {"LibraryNewPlaylistPrompt", libraryNewPlaylistPrompt, "New Playlist"},
    {"MyTracksNewPlaylistPrompt", myTracksNewPlaylistPrompt, "New Playlist"},
    {"LabelsCsvErrorAlert", labelsCsvErrorAlert, "The CSV file is empty."},
    {"PlaybackFailureAlert", playbackFailure, "could not be played"},
};

TEST_P(ScreenWalkChild, LiesWithinTheScreenWithItsControlsInReach)
{
    const Shown shown = GetParam().open(*this);
    ASSERT_FALSE(shown.window.isNull()) << "nothing opened";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.window));
    settle();
    if (GetParam().shows != nullptr) {
        EXPECT_TRUE(windowTexts(shown.window).contains(QString::fromUtf8(GetParam().shows)))
            << "opened " << describe(shown.window.data());
    }
    saveScreenShot(QString::fromLatin1(GetParam().name));
    expectWithinScreen(shown, available);
}

INSTANTIATE_TEST_SUITE_P(Walk, ScreenWalkChild, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<WalkRow>& param) {
                             return std::string(param.param.name);
                         });

// The walk, on a laptop's 1,366 × 768 screen.
TEST(ScreenWalk, EveryWindowMenuAndChipRowFitsALaptopScreen)
{
    QTemporaryDir dir;
    const QString platform =
        testing_support::offscreenPlatform(dir.path(), QSize(kScreenWidth, kScreenHeight));
    ASSERT_FALSE(platform.isEmpty());
    testing_support::ChildTest child(
        u"Walk/ScreenWalkChild.*"_s,
        {{QString::fromLatin1(kScreenVariable), u"%1x%2"_s.arg(kScreenWidth).arg(kScreenHeight)},
         {u"QT_QPA_PLATFORM"_s, platform}});
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.waitForExit(std::chrono::minutes(8)));
    const QByteArray output = child.output();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    const QByteArray passed =
        "[  PASSED  ] " + QByteArray::number(qsizetype(std::size(kRows))) + " tests";
    EXPECT_TRUE(output.contains(passed)) << output.toStdString();
}

}  // namespace
}  // namespace quelto::app::screen_walk
