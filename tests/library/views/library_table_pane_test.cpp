/*
 * Checks a table pane wired to a real track list, table model and import session, with the
 * application's side replaced by callbacks that write down what they were asked. A test changes
 * the list, the model, the session or the pane's filters, gives the event loop a turn where the
 * pane follows late, then reads back count text, paging titles and strip texts. Button clicks are
 * checked through the recorded calls, through the model's row limit or through the session's
 * prompts. Because the callbacks only record, a test that needs the application's answer, such as
 * a volume filter being set, makes that call itself. The disconnected drives are worked out
 * against a mount table that starts empty and that tests swap while running.
 */
#include "library/views/library_table_pane.h"

#include <gtest/gtest.h>

#include <future>

#include <QAbstractButton>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QUrl>

#include "import/import_session_store.h"
#include "library/library_table_model.h"
#include "library/library_texts.h"
#include "library/track_list.h"
#include "library/views/library_track_table.h"
#include "ui/info_strip.h"
#include "ui/ui_test_support.h"
#include "watch/watch_test_support.h"

namespace quelto::library {
namespace {

using namespace Qt::StringLiterals;

using analysis::AnalysisStatus;

QAbstractButton* button(QWidget* strip, const QString& title)
{
    return ui::test::buttonTitled(strip, title);
}

// The pane under test with everything it looks at. The pane is declared last and so destroyed
// first, while the list, the model, the session and the members its callbacks capture still exist;
// a member the pane uses must stay above it.
class LibraryTablePaneTest : public testing::Test {
protected:
    // Builds the pane over an empty list. It has to be shown, since a child of a hidden widget
    // reports isVisible() as false and the strip checks would fail.
    LibraryTablePaneTest()
    {
        LibraryTablePane::Actions actions;
        // Each recorded call is one string, a verb and its arguments joined by commas, so a test
        // compares calls.last() with text such as "show T1,T2".
        actions.importPaths = [this](const QStringList& p) { calls << u"import "_s + p.join(u','); };
        actions.removeTracks = [this](const QStringList& p) { calls << u"remove "_s + p.join(u','); };
        actions.showMissing = [this](const QStringList& p) { calls << u"show "_s + p.join(u','); };
        // A missing volume, which is the request to lift the volume filter, is written as "-" to
        // keep it apart from a drive name.
        actions.narrowToVolume = [this](const std::optional<QString>& v) {
            calls << u"volume "_s + v.value_or(QStringLiteral("-"));
        };
        actions.clearAllFilters = [this] { calls << QStringLiteral("clear"); };
        actions.dropPaths = [this](const QStringList& p) { calls << u"drop "_s + p.join(u','); };
        actions.revealFile = [this](const QString& p) { calls << u"reveal "_s + p; };
        // Returns the table as it is at the time of the call, so assigning mounts later changes
        // what the next count sees. The assignment itself tells the pane nothing: a refresh or a
        // list change has to follow.
        actions.mounts = [this] { return mounts; };
        paneActions = actions;
        pane = std::make_unique<LibraryTablePane>(list, model, &session, actions);
        pane->resize(1000, 700);
        pane->show();
    }

    // Replaces the whole list with count analysed tracks, T0 upwards, so that row n of the list
    // holds Tn. Filters, the status override and the row limit are not reset, and a test that
    // fills twice carries them over.
    void fill(int count, const std::function<void(int, storage::Track&)>& adjust = {})
    {
        std::vector<storage::Track> tracks;
        for (int i = 0; i < count; ++i) {
            storage::Track t;
            t.id = storage::TrackId{QStringLiteral("T%1").arg(i)};
            t.filePath = QStringLiteral("/home/u/%1.wav").arg(i);
            t.analysisStatus = AnalysisStatus::Completed;
            // The default argument is an empty function, and calling one throws. It runs after the
            // defaults are set, so adjust can overwrite them and need only touch the rows it cares
            // about.
            if (adjust) {
                adjust(i, t);
            }
            tracks.push_back(t);
        }
        list.replaceAll(std::move(tracks));
        QTest::qWait(1);  // the pane follows on the next turn
    }

    // What a pane's strips say: the permission strip's text (empty while hidden), then each
    // drive strip's.
    static QStringList stripTexts(const LibraryTablePane& shown)
    {
        // isVisibleTo asks whether the strip would show if the pane did. The pane made in
        // freshStripTexts is never shown, so isVisible() would report its strip as hidden and the
        // comparison would fail. The first entry is kept even when empty, so drive texts start at
        // index 1 in both lists.
        QStringList texts{shown.permissionStrip()->isVisibleTo(&shown) ? shown.permissionStrip()->text()
                                                                        : QString()};
        for (const ui::InfoStrip* strip : shown.driveStrips()) {
            texts << strip->text();
        }
        return texts;
    }
    // What the strips of a pane made now over the same list say: a count of the whole list.
    QStringList freshStripTexts()
    {
        // A model of its own keeps the throwaway pane from touching the row limit or displayed ids
        // of the tested one. The actions are shared, so both panes count against the same mount
        // table.
        LibraryTableModel freshModel{list};
        const LibraryTablePane fresh(list, freshModel, nullptr, paneActions);
        return stripTexts(fresh);
    }

    // Empty at first, so a track marked unreachable under /mnt/Crate counts as being on a
    // disconnected drive until a test mounts it.
    MountTable mounts;
    TrackList list;
    LibraryTableModel model{list};
    import::ImportSessionStore session;
    // What the pane asked of the application, oldest first.
    QStringList calls;
    // A copy of the callbacks given to the pane, kept so that a second pane can be made with the
    // same ones.
    LibraryTablePane::Actions paneActions;
    std::unique_ptr<LibraryTablePane> pane;
};

// The count line has an order of precedence: a status override hides the count, and active filters
// turn "1 track" into "1 of 1 tracks". The paging bar depends on how many rows lie beyond the
// limit: one button when at most a page of 500 is left, two when more is.
TEST_F(LibraryTablePaneTest, PagingBarAndCountLine)
{
    fill(0);
    EXPECT_EQ(pane->countText(), QStringLiteral("0 tracks"));
    EXPECT_TRUE(pane->pagingButtonTitles().isEmpty());
    fill(1);
    EXPECT_EQ(pane->countText(), QStringLiteral("1 track"));
    pane->setHasActiveFilters(true);
    EXPECT_EQ(pane->countText(), QStringLiteral("1 of 1 tracks"));
    pane->setStatusOverride(QStringLiteral("Working…"));
    EXPECT_EQ(pane->countText(), QStringLiteral("Working…"));
    // Both settings outlive a fill, so they are lifted here; otherwise the last count line would
    // read as a filtered one.
    pane->setStatusOverride(std::nullopt);
    pane->setHasActiveFilters(false);

    // With 500 rows showing, 501 tracks leave 1, which a single button covers. 1001 tracks leave
    // 501, more than one page, so loading a page and showing all become separate offers.
    fill(501);
    EXPECT_EQ(pane->pagingButtonTitles(), QStringList{u"Show remaining 1"_s});
    fill(1001);
    EXPECT_EQ(pane->pagingButtonTitles(), (QStringList{u"Load 500 more"_s, u"Show all (1001)"_s}));
    QTest::mouseClick(button(pane->pagingBar(), QStringLiteral("Load 500 more")), Qt::LeftButton);
    QTest::qWait(1);
    EXPECT_EQ(model.rowLimit(), 1000);
    EXPECT_EQ(pane->pagingButtonTitles(), QStringList{u"Show remaining 1"_s});
    EXPECT_EQ(pane->countText(), QStringLiteral("1001 tracks")) << "the whole list, not the rows";
}

// The empty state needs a library that has tracks and a model that displays none of them. Its text
// counts the hidden tracks of the list, and the paging bar stays empty although the list is not.
TEST_F(LibraryTablePaneTest, NoMatchStateWhenFiltersLeaveNothing)
{
    fill(1);
    pane->setHasActiveFilters(true);
    // An empty id list means that nothing matches, which is different from having no filter;
    // showAllTracks() is what returns to the latter.
    model.setDisplayedIds({});
    ASSERT_TRUE(pane->isShowingNoMatches());
    EXPECT_EQ(pane->noMatchDetail(),
              QStringLiteral("1 track in your library is hidden by the active filters."));
    EXPECT_TRUE(pane->pagingButtonTitles().isEmpty());
    model.showAllTracks();
    EXPECT_FALSE(pane->isShowingNoMatches());
}

// Both kinds of strip are derived from the tracks: the permission strip from the failure reason, a
// drive strip from unreachable tracks whose path lies on a drive that is not mounted. The drive's
// name comes from the path, so /mnt/Crate/x.wav gives "Crate".
TEST_F(LibraryTablePaneTest, PermissionAndDriveStripsFollowTheLibrary)
{
    EXPECT_FALSE(pane->permissionStrip()->isVisible());
    fill(4, [](int i, storage::Track& t) {
        if (i < 3) {
            t.analysisStatus = AnalysisStatus::Failed;
            t.analysisFailureReason = texts::kReasonPermissionDenied;
        } else {
            t.analysisStatus = AnalysisStatus::Unreachable;
            t.filePath = QStringLiteral("/mnt/Crate/x.wav");
        }
    });
    ASSERT_TRUE(pane->permissionStrip()->isVisible());
    EXPECT_EQ(pane->permissionStrip()->text(),
              QStringLiteral("QUELTO doesn't have permission to read 3 tracks."));
    ASSERT_EQ(pane->driveStrips().size(), 1u);
    ui::InfoStrip* drive = pane->driveStrips()[0];
    EXPECT_EQ(drive->text(), QStringLiteral("Drive \"Crate\" disconnected \u2013 1 track unavailable."));
    QTest::mouseClick(button(drive, QStringLiteral("Show Tracks")), Qt::LeftButton);
    EXPECT_EQ(calls.last(), QStringLiteral("volume Crate"));
    // The callback only recorded the request, so the test applies the filter as the application
    // would. The different case is deliberate: the strip must still recognise its own drive and
    // offer "Show All".
    pane->setVolumeFilter(QStringLiteral("CRATE"));
    // The strip is fetched again from the pane, because a filter change may replace the strip or
    // its button and leave the earlier pointer dangling.
    QTest::mouseClick(button(pane->driveStrips()[0], QStringLiteral("Show All")), Qt::LeftButton);
    EXPECT_EQ(calls.last(), QStringLiteral("volume -"));

    // Every other filter edit (a search keystroke) passes the same volume on: the strips stay.
    const QPointer<ui::InfoStrip> kept = pane->driveStrips()[0];
    pane->setVolumeFilter(QStringLiteral("CRATE"));
    // A widget dropped with deleteLater() lives on until its deferred delete is handled. Forcing
    // that now makes the QPointer null if the pane discarded the strip, so the next check can tell
    // a kept strip from one that is merely not deleted yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(kept.isNull());
    ASSERT_EQ(pane->driveStrips().size(), 1u);
    EXPECT_EQ(pane->driveStrips()[0], kept.data());
}

// A button of the paging bar or of a drive strip that holds the keyboard (a click gives these
// push buttons the focus) and goes with what it did never leaves the keyboard nowhere: the
// paging bar's goes on to the table, a drive strip's to the same drive's new button ("Show
// Tracks" becomes "Show All"), else to another drive's, else to the table.
TEST_F(LibraryTablePaneTest, AButtonThatGoesHandsTheKeyboardOn)
{
    ASSERT_TRUE(ui::test::showActive(pane.get()));
    QWidget* table = pane->table();
    // Asked anew at each check, because the widget that held the focus before may have been
    // deleted since.
    const auto focus = [&] { return pane->focusWidget(); };
    // Names the focus holder for failure messages. It accepts null, since a keyboard left nowhere
    // is the very failure to be reported.
    const auto nameOf = [](const QWidget* w) {
        const auto* b = qobject_cast<const QAbstractButton*>(w);
        return w == nullptr ? std::string("nothing")
                            : b ? "button " + b->text().toStdString() : std::string(w->metaObject()->className());
    };

    fill(1001);
    QTest::mouseClick(button(pane->pagingBar(), u"Load 500 more"_s), Qt::LeftButton);
    QTest::qWait(1);
    ASSERT_EQ(pane->pagingButtonTitles(), QStringList{u"Show remaining 1"_s});
    EXPECT_EQ(focus(), table) << "a bar made anew: " << nameOf(focus());
    QTest::mouseClick(button(pane->pagingBar(), u"Show remaining 1"_s), Qt::LeftButton);
    QTest::qWait(1);
    ASSERT_TRUE(pane->pagingButtonTitles().isEmpty());
    EXPECT_EQ(focus(), table) << "the bar gone: " << nameOf(focus());

    // T0 lies on Crate, T1 and T2 on Dusk. Crate's strip comes first, so index 1 is Dusk's, and
    // clicking that one shows that the focus follows the drive and does not simply fall to the
    // first strip.
    fill(3, [](int i, storage::Track& t) {
        t.analysisStatus = AnalysisStatus::Unreachable;
        t.filePath = i == 0 ? u"/mnt/Crate/a.wav"_s : u"/mnt/Dusk/%1.wav"_s.arg(i);
    });
    ASSERT_EQ(pane->driveStrips().size(), 2u);
    QAbstractButton* showDusk = button(pane->driveStrips()[1], u"Show Tracks"_s);
    ASSERT_TRUE(showDusk);
    QTest::mouseClick(showDusk, Qt::LeftButton);
    ASSERT_EQ(calls.last(), u"volume Dusk"_s);
    pane->setVolumeFilter(u"Dusk"_s);  // as the tab answers
    ASSERT_EQ(pane->driveStrips().size(), 2u);
    EXPECT_EQ(focus(), button(pane->driveStrips()[1], u"Show All"_s))
        << "the same drive's new button: " << nameOf(focus());

    // The drive comes back while its strip's button has the keyboard: the strip goes, and the
    // other drive's button takes it; with the last strip gone, the table.
    fill(1, [](int, storage::Track& t) {
        t.analysisStatus = AnalysisStatus::Unreachable;
        t.filePath = u"/mnt/Crate/a.wav"_s;
    });
    ASSERT_EQ(pane->driveStrips().size(), 1u);
    EXPECT_EQ(focus(), button(pane->driveStrips()[0], u"Show Tracks"_s))
        << "the strip beside it: " << nameOf(focus());
    fill(1);
    ASSERT_TRUE(pane->driveStrips().empty());
    EXPECT_EQ(focus(), table) << "no strip left: " << nameOf(focus());
}

// An analysis result or an edit changes rows, not the drives or the pages: the strips and the
// paging buttons stay the widgets they were (rebuilt, they would lay out and repaint the pane).
// A change of what they say still rebuilds them.
TEST_F(LibraryTablePaneTest, ARowChangeKeepsTheStripsAndThePagingBar)
{
    // Rows 0, 100, and so on up to 1100 are unreachable, 12 tracks in all. The counts below start
    // from there: 13 after one more is lost, 12 when it is found, 11 when T100 is removed.
    fill(1200, [](int i, storage::Track& t) {
        if (i % 100 == 0) {
            t.analysisStatus = AnalysisStatus::Unreachable;
            t.filePath = QStringLiteral("/mnt/Crate/%1.wav").arg(i);
        }
    });
    ASSERT_EQ(pane->driveStrips().size(), 1u);
    // A QPointer turns null when its widget is deleted, so these two show whether the pane kept
    // its widgets. A raw pointer could match a new widget that happens to reuse the address.
    const QPointer<ui::InfoStrip> strip = pane->driveStrips()[0];
    const QList<QAbstractButton*> pagingButtons = pane->pagingBar()->findChildren<QAbstractButton*>();
    ASSERT_EQ(pagingButtons.size(), 2);
    const QPointer<QAbstractButton> loadMore = pagingButtons[0];

    storage::Track changed = list.at(5);
    changed.bpm = 128;
    list.replace(changed);
    QTest::qWait(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(loadMore.isNull()) << "the paging bar kept its buttons";

    // Copies a reachable track under a new id. The library grows to 1201 while the drive count
    // stays at 12, so the paging titles must change and the strip must not.
    storage::Track added = list.at(7);
    added.id = storage::TrackId{QStringLiteral("new")};
    list.append(added);
    QTest::qWait(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(strip.isNull());
    ASSERT_EQ(pane->driveStrips().size(), 1u);
    EXPECT_EQ(pane->driveStrips()[0], strip.data());
    EXPECT_EQ(pane->pagingButtonTitles(), (QStringList{u"Load 500 more"_s, u"Show all (1201)"_s}));
    EXPECT_FALSE(loadMore.isNull()) << "a new count retitles the buttons";
    QTest::mouseClick(button(pane->pagingBar(), u"Show all (1201)"_s), Qt::LeftButton);
    QTest::qWait(1);
    EXPECT_EQ(model.rowCount(), 1201) << "a retitled button shows its new count";
    // "Show all" sets the unlimited value and not the number in its title, so the limit does not
    // depend on the count at the time of the click.
    EXPECT_EQ(model.rowLimit(), kAllRowsLimit);

    storage::Track lost = list.at(8);
    lost.analysisStatus = AnalysisStatus::Unreachable;
    lost.filePath = QStringLiteral("/mnt/Crate/8.wav");
    list.replace(lost);
    QTest::qWait(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(pane->driveStrips().size(), 1u);
    EXPECT_EQ(pane->driveStrips()[0]->text(),
              QStringLiteral("Drive \"Crate\" disconnected \u2013 13 tracks unavailable."));
    EXPECT_EQ(pane->driveStrips()[0], strip.data()) << "a new count retitles the drive's strip";

    // A counted track that is found again, or that goes, counts no more.
    storage::Track found = list.at(8);
    found.analysisStatus = AnalysisStatus::Completed;
    found.filePath = QStringLiteral("/home/tester/Music/8.wav");
    list.replace(found);
    QTest::qWait(1);
    ASSERT_EQ(pane->driveStrips().size(), 1u);
    EXPECT_EQ(pane->driveStrips()[0]->text(),
              QStringLiteral("Drive \"Crate\" disconnected \u2013 12 tracks unavailable."));
    // Row 100 still holds T100, one of the counted tracks: the earlier edits replaced rows in
    // place and the new track went to the end.
    list.remove(list.at(100).id.value);
    QTest::qWait(1);
    ASSERT_EQ(pane->driveStrips().size(), 1u);
    EXPECT_EQ(pane->driveStrips()[0]->text(),
              QStringLiteral("Drive \"Crate\" disconnected \u2013 11 tracks unavailable."));
}

// A reload of the whole library, whose list is made ready off the GUI thread, brings the strips
// counted beside it: the same counts, which later row changes follow as before. A drive that
// comes or goes while the list loads has the strips counted again with the new mount table.
TEST_F(LibraryTablePaneTest, AReloadBringsTheStripsCountedBesideTheLoad)
{
    // Loads 600 tracks the way described above, with an optional step between preparing and
    // publishing. Every 20th track is on Crate, 30 in all, and T7 and T9 are denied. As the list
    // is built from scratch each time, a second reload undoes single-row edits made after the
    // first.
    const auto reload = [&](const std::function<void()>& whileLoading = {}) {
        std::vector<storage::Track> tracks;
        for (int i = 0; i < 600; ++i) {
            storage::Track t;
            t.id = storage::TrackId{QStringLiteral("T%1").arg(i)};
            t.filePath = QStringLiteral("/home/u/%1.wav").arg(i);
            t.analysisStatus = AnalysisStatus::Completed;
            if (i % 20 == 0) {
                // The track sits a folder deeper than in the other tests, and the strip must still
                // name the drive and not the "set" folder.
                t.analysisStatus = AnalysisStatus::Unreachable;
                t.filePath = QStringLiteral("/mnt/Crate/set %1/%2.wav").arg(i / 100).arg(i);
            } else if (i == 7 || i == 9) {
                t.analysisStatus = AnalysisStatus::Failed;
                t.analysisFailureReason = texts::kReasonPermissionDenied;
            }
            tracks.push_back(t);
        }
        // As a load does: the listeners' jobs are taken as it starts and run on its thread.
        std::future<PreparedTracks> loading =
            std::async(std::launch::async, [tracks = std::move(tracks), jobs = list.prepareJobs()] {
                return TrackList::prepare(tracks, jobs);
            });
        PreparedTracks prepared = loading.get();
        // Runs after the jobs have counted but before the list is published. A mount table changed
        // here makes the counts taken beside the load outdated, which is the case the last reload
        // needs.
        if (whileLoading) {
            whileLoading();
        }
        list.replaceAllPrepared(std::move(prepared));
        QTest::qWait(1);
    };
    // Gives an empty text unless there is exactly one drive strip, so a missing or surplus strip
    // fails the comparison instead of reading out of range.
    const auto driveText = [&]() -> QString {
        return pane->driveStrips().size() == 1 ? pane->driveStrips()[0]->text() : QString();
    };

    reload();
    ASSERT_TRUE(pane->permissionStrip()->isVisible());
    EXPECT_EQ(pane->permissionStrip()->text(),
              QStringLiteral("QUELTO doesn't have permission to read 2 tracks."));
    EXPECT_EQ(driveText(),
              QStringLiteral("Drive \"Crate\" disconnected \u2013 30 tracks unavailable."));

    // T20 is one of the 30 on Crate and T7 one of the two denied, so repairing both must leave 29
    // and 1. This shows that the counts taken over from the load can be adjusted row by row.
    storage::Track found = list.at(20);
    found.analysisStatus = AnalysisStatus::Completed;
    found.filePath = QStringLiteral("/home/u/20.wav");
    list.replace(found);
    storage::Track allowed = list.at(7);
    allowed.analysisStatus = AnalysisStatus::Completed;
    allowed.analysisFailureReason.reset();
    list.replace(allowed);
    QTest::qWait(1);
    EXPECT_EQ(driveText(),
              QStringLiteral("Drive \"Crate\" disconnected \u2013 29 tracks unavailable."));
    EXPECT_EQ(pane->permissionStrip()->text(),
              QStringLiteral("QUELTO doesn't have permission to read 1 track."));

    // The drive is plugged in while the list loads.
    reload([&] { mounts = watch::test::mountTable({u"/mnt/Crate"_s}); });
    EXPECT_TRUE(pane->driveStrips().empty()) << driveText().toStdString();
    EXPECT_EQ(pane->permissionStrip()->text(),
              QStringLiteral("QUELTO doesn't have permission to read 2 tracks."));
}

// Strips for watched folders follow the prompts held by the session and appear as soon as one is
// set. The list is empty here, so the paths and ids passed to the callbacks come from the prompts
// alone.
TEST_F(LibraryTablePaneTest, ScanStripsActOnTheirPrompts)
{
    session.setWatchImportPrompt(import::WatchImportPrompt{{u"/w/a.wav"_s}, QStringLiteral("1 new")});
    session.setWatchMissingPrompt(import::WatchMissingPrompt{
        QStringLiteral("2 missing"), {storage::TrackId{u"T1"_s}, storage::TrackId{u"T2"_s}}});
    ASSERT_TRUE(pane->newFilesStrip()->isVisible());
    ASSERT_TRUE(pane->missingFilesStrip()->isVisible());

    // "Show" has to be clicked before "Remove": it leaves the prompt in place, while "Remove" and
    // "Import" clear theirs, and "Remove" is seen to hide its strip with it.
    QTest::mouseClick(button(pane->missingFilesStrip(), QStringLiteral("Show")), Qt::LeftButton);
    EXPECT_EQ(calls.last(), QStringLiteral("show T1,T2"));
    EXPECT_TRUE(session.watchMissingPrompt()) << "Show keeps the prompt";
    QTest::mouseClick(button(pane->missingFilesStrip(), QStringLiteral("Remove")), Qt::LeftButton);
    EXPECT_EQ(calls.last(), QStringLiteral("remove T1,T2"));
    EXPECT_FALSE(session.watchMissingPrompt());
    EXPECT_FALSE(pane->missingFilesStrip()->isVisible());

    QTest::mouseClick(button(pane->newFilesStrip(), QStringLiteral("Import")), Qt::LeftButton);
    EXPECT_EQ(calls.last(), QStringLiteral("import /w/a.wav"));
    EXPECT_FALSE(session.watchImportPrompt());
}

TEST_F(LibraryTablePaneTest, DropsTakeLocalFilesOnly)
{
    EXPECT_EQ(LibraryTablePane::localPaths({QUrl(QStringLiteral("file:///m/a.wav")),
                                            QUrl(QStringLiteral("smb://nas/share/b.wav")),
                                            QUrl(QStringLiteral("https://x.org/c.wav")),
                                            QUrl(QStringLiteral("file://nas/share/d.wav")),
                                            QUrl(QStringLiteral("file:///m/Folder"))}),
              (QStringList{u"/m/a.wav"_s, u"/m/Folder"_s}));

    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://x.org/c.wav"))});
    // The event goes straight to the pane with no drag in progress. It holds only a pointer to the
    // mime data, which therefore has to outlive it.
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &remote,
                            Qt::LeftButton, {});
    QCoreApplication::sendEvent(pane.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(pane->isDropHighlighted());

    QMimeData local;
    // One local file is enough for the drag to be accepted; the network URL beside it is left out
    // of the paths when the drop arrives.
    local.setUrls({QUrl(QStringLiteral("file:///m/a.wav")), QUrl(QStringLiteral("smb://n/b"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &local, Qt::LeftButton,
                          {});
    QCoreApplication::sendEvent(pane.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(pane->isDropHighlighted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &local, Qt::LeftButton, {});
    QCoreApplication::sendEvent(pane.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The source offers copy and move, and the pane must settle on copy: a reported move tells the
    // source that it may remove its original.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_FALSE(pane->isDropHighlighted());
    EXPECT_EQ(calls.last(), QStringLiteral("drop /m/a.wav"));
}

// The strips adjust their counts by the tracks each change touches (a rescan marks a missing
// drive's tracks a slice at a time): after every kind of change they say what a count of the
// whole list says.
TEST_F(LibraryTablePaneTest, StripsFollowEveryKindOfChangeAsACountOfTheWholeListWould)
{
    // Changes the status and the path but leaves any failure reason in place, so a denied track
    // that goes missing carries both marks.
    const auto unreachableOn = [](storage::Track& t, const QString& drive, int i) {
        t.analysisStatus = AnalysisStatus::Unreachable;
        t.filePath = QStringLiteral("/mnt/%1/set %2/%3.wav").arg(drive).arg(i / 10).arg(i);
    };
    const auto deny = [](storage::Track& t) {
        t.analysisStatus = AnalysisStatus::Failed;
        t.analysisFailureReason = texts::kReasonPermissionDenied;
    };
    const auto fresh = [](const QString& id) {
        storage::Track t;
        t.id = storage::TrackId{id};
        t.filePath = u"/home/u/"_s + id + u".wav"_s;
        t.analysisStatus = AnalysisStatus::Completed;
        return t;
    };
    // Starts with 30 tracks on Crate (every tenth) and 8 denied ones (T7, T47 and so on up to
    // T287). The two sets cannot overlap, since the denied numbers all end in 7.
    fill(300, [&](int i, storage::Track& t) {
        if (i % 10 == 0) {
            unreachableOn(t, u"Crate"_s, i);
        } else if (i % 40 == 7) {
            deny(t);
        }
    });
    mounts = watch::test::mountTable({u"/mnt/Plugged"_s});

    // One step of the sequence: the text printed when it fails, and the edit itself, which works
    // on the list as the earlier steps left it. Reordering the steps changes which tracks they
    // hit.
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<Change> changes{
        {"a track goes missing on a second drive",
         [&] {
             storage::Track t = list.at(1);
             unreachableOn(t, u"Disk"_s, 1);
             list.replace(t);
         }},
        {"a missing track's path moves to the other drive",
         [&] {
             storage::Track t = list.at(20);
             unreachableOn(t, u"Disk"_s, 20);
             list.replace(t);
         }},
        {"a scattered slice of a rescan marks tracks missing",
         [&] {
             QStringList ids;
             // Takes rows 3, 12, 21, 30 and so on, 33 in all. Three of them (30, 120 and 210) are
             // on Crate already and must not be counted twice, so the slice adds 30 to that drive.
             for (int i = 3; i < 300; i += 9) {
                 ids << list.at(i).id.value;
             }
             list.patchMany(ids, [&](storage::Track& t) { unreachableOn(t, u"Crate"_s, 3); });
         }},
        {"a denied track goes missing",
         [&] {
             storage::Track t = list.at(list.rowOf(u"T47"_s));
             unreachableOn(t, u"Crate"_s, 47);
             list.replace(t);
         }},
        {"tracks on a mounted drive and elsewhere go missing: no strip of their own",
         [&] {
             // Plugged is in the mount table and T4 keeps its path under /home/u, so both are
             // unreachable without belonging to a disconnected drive.
             storage::Track onPlugged = list.at(2);
             onPlugged.analysisStatus = AnalysisStatus::Unreachable;
             onPlugged.filePath = u"/mnt/Plugged/2.wav"_s;
             storage::Track onHome = list.at(4);
             onHome.analysisStatus = AnalysisStatus::Unreachable;
             list.replaceMany({onPlugged, onHome});
         }},
        {"new tracks come, missing and denied",
         [&] {
             storage::Track missing = fresh(u"new1"_s);
             unreachableOn(missing, u"Disk"_s, 5);
             storage::Track denied = fresh(u"new2"_s);
             deny(denied);
             list.appendMany({missing, denied, fresh(u"new3"_s)});
         }},
        {"counted tracks leave the list one at a time", [&] { list.remove(u"T30"_s); list.remove(u"T7"_s); }},
        {"scattered removals and insertions in place",
         [&] {
             TrackListSteps steps;
             // Ties the steps to the state of the list they are worked out from, so nothing may
             // change the list before applySteps().
             steps.fromChanges = list.changeCount();
             // Removed rows are numbered in the old list, insertions by their place in the new
             // one, and this counts the latter. Rows 0 and 6 go and ten rows up to 11 stay, so the
             // track spliced in after row 11 gets place 10 and the next kept row place 11.
             int place = 0;
             for (int row = 0; row < list.size(); ++row) {
                 if (row % 6 == 0) {
                     steps.removedRows.push_back(row);
                     continue;
                 }
                 ++place;
                 // Even rows bring a track missing on Disk, odd ones a denied track, so a single
                 // batch raises both counts while its removals lower them.
                 if (row % 11 == 0) {
                     TrackListSteps::Coming coming;
                     coming.place = place++;
                     coming.track = fresh(u"spliced%1"_s.arg(row));
                     if (row % 2 == 0) {
                         unreachableOn(*coming.track, u"Disk"_s, row);
                     } else {
                         deny(*coming.track);
                     }
                     steps.inserted.push_back(std::move(coming));
                 }
             }
             // Inside a lambda a failed ASSERT leaves only the lambda, so the loop below still
             // goes on to compare the strips and the later steps.
             ASSERT_TRUE(list.applySteps(std::move(steps)));
         }},
        {"the second drive's tracks are found again",
         [&] {
             // The ids are collected first and patched afterwards, so the list is not changed
             // while it is being walked. No track is left on Disk, and its strip must go.
             QStringList ids;
             for (const storage::Track& t : list.tracks()) {
                 if (t.filePath.startsWith(u"/mnt/Disk/"_s)) {
                     ids << t.id.value;
                 }
             }
             list.patchMany(ids, [](storage::Track& t) {
                 t.analysisStatus = AnalysisStatus::Completed;
                 t.filePath = u"/home/u/back/"_s + t.id.value + u".wav"_s;
             });
         }},
    };
    pane->refreshStrips();  // the new mount table
    // Both sides must agree before the first edit; otherwise a difference in the loop could not be
    // blamed on the step it names.
    ASSERT_EQ(stripTexts(*pane), freshStripTexts());
    for (const Change& change : changes) {
        change.apply();
        QTest::qWait(1);
        EXPECT_EQ(stripTexts(*pane), freshStripTexts()) << change.what;
    }
    // Guards against a comparison that passes because both panes show nothing: Crate and some
    // denied tracks must be left at the end.
    EXPECT_TRUE(pane->driveStrips().size() == 1 && pane->permissionStrip()->isVisible())
        << stripTexts(*pane).join(u'|').toStdString();

    // The permission strip reveals the first denied track of the list, whichever that is now.
    const auto firstDenied = [&]() -> storage::Track {
        for (const storage::Track& t : list.tracks()) {
            if (t.analysisFailureReason == texts::kReasonPermissionDenied) {
                return t;
            }
        }
        return {};
    };
    storage::Track allowed = firstDenied();
    allowed.analysisStatus = AnalysisStatus::Completed;
    allowed.analysisFailureReason.reset();
    list.replace(allowed);
    QTest::qWait(1);
    QTest::mouseClick(button(pane->permissionStrip(), QStringLiteral("Show in File Manager")),
                      Qt::LeftButton);
    EXPECT_EQ(calls.last(), u"reveal "_s + firstDenied().filePath);
}

// The limit rises only when the wanted row lies beyond it, and then to 500 past that row: 1200
// gives 1700. For row 2800 the sum would be 3300, so it stops at the 3000 tracks there are. A row
// already within the limit, or an id the list does not hold, leaves it alone.
TEST_F(LibraryTablePaneTest, AScrollRequestRaisesTheLimitForItsTrack)
{
    fill(3000);
    pane->scrollToTrack(QStringLiteral("T1200"));
    EXPECT_EQ(model.rowLimit(), 1700);
    pane->scrollToTrack(QStringLiteral("T2800"));
    EXPECT_EQ(model.rowLimit(), 3000);
    model.setRowLimit(500);
    pane->scrollToTrack(QStringLiteral("T100"));
    EXPECT_EQ(model.rowLimit(), 500);
    pane->scrollToTrack(QStringLiteral("hidden"));
    EXPECT_EQ(model.rowLimit(), 500);
}

}  // namespace
}  // namespace quelto::library
