/*
 * Checks how the tab creates, picks, renames and deletes playlists, over a library model backed by
 * a store. The fixture inserts three own tracks, reloads the model, builds the view on it and
 * catches each dialog the view wants to present. Tests act through the dialogs, the picker's menu
 * or the model itself, then wait, because changes to the library finish asynchronously. What
 * counts is the agreement between the model's playlists, the view's scope and the picker.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QLayout>
#include <QTest>

#include "library/views/library_dialogs.h"
#include "library/views/library_toolbar_controls.h"
#include "mytracks/views/my_tracks_view.h"
#include "support/library_edit_fixture.h"

namespace quelto::mytracks {
namespace {

using library::PlaylistSelection;
using namespace Qt::StringLiterals;

// The tab over a real library model: its playlist dialogs create, show and delete playlists.
class MyTracksPlaylists : public library::test::LibraryEditTest {
protected:
    // Tracks go into the store first and reach the model through the reload, so the view starts on
    // a filled list.
    void SetUp() override
    {
        for (const char* id : {"a", "b", "c"}) {
            insertTrack(q(id), analysis::AnalysisStatus::Completed,
                        [](storage::Track& t) { t.isOwnWork = true; });
        }
        await(model->reloadTracks());
        MyTracksView::Links links;
        links.tracks = &model->tracks();
        links.library = model.get();
        links.preferences = preferences.get();
        view = std::make_unique<MyTracksView>(std::move(links));
        // Takes ownership of a dialog instead of showing it. A newly presented dialog deletes the
        // one kept before.
        view->dialogs()->setPresenter([this](QWidget* dialog) { presented.reset(dialog); });
        view->flush();
    }
    // The dialog goes before the view that presented it, and the view before the model it points
    // to, which belongs to the base class.
    void TearDown() override
    {
        presented.reset();
        view.reset();
    }

    std::unique_ptr<MyTracksView> view;
    std::unique_ptr<QWidget> presented;
};

TEST_F(MyTracksPlaylists, CreatedPlaylistBecomesTheScopeInItsOrderAndDeletionFallsBack)
{
    // Without a playlist, creating one is the sole action. Once a playlist is the scope there are
    // three.
    EXPECT_EQ(view->playlistActionTitles(), QStringList{QString::fromUtf16(u"Create New Playlist\u2026")});
    // The order c, a differs from the id order on purpose: the list shown later can then come only
    // from the playlist's positions.
    view->dialogs()->askNewPlaylist({q("c"), q("a")});
    auto* dialog = qobject_cast<QMessageBox*>(presented.get());
    ASSERT_NE(dialog, nullptr);
    // The blanks and the tab around the name must be gone from the stored playlist, which is
    // expected to be called "Demos".
    dialog->findChild<QLineEdit*>()->setText(q("  Demos\t"));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Return);  // the default button
    // Without the release the fixture would delete the dialog a second time.
    presented.release();  // answered once shown, the alert deletes itself
    // Creation runs asynchronously. The scope changing to a user playlist is the sign that it has
    // come through.
    ASSERT_TRUE(waitUntil([&] { return view->state().selectedPlaylist.isUserPlaylist(); }));
    ASSERT_EQ(model->allPlaylists().size(), 1U);
    const storage::Playlist made = model->allPlaylists().front();
    EXPECT_EQ(made.name, q("Demos"));
    EXPECT_TRUE(view->state().sortByPosition);
    view->flush();
    EXPECT_EQ(view->displayedIds(), (QStringList{q("c"), q("a")}));
    EXPECT_EQ(view->playlistActionTitles().size(), 3);

    view->dialogs()->askDeletePlaylist(made.id.value);
    auto* box = qobject_cast<QMessageBox*>(presented.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), q("Delete \"Demos\"?"));
    // Stands for the confirmed question: the box above is checked but not answered. The scope must
    // fall back at once, while the model's list of playlists may take until the wait below.
    view->dialogs()->deletePlaylist(made.id.value);
    EXPECT_TRUE(view->state().selectedPlaylist.isAllTracks());
    ASSERT_TRUE(waitUntil([&] { return model->allPlaylists().empty(); }));
    view->flush();
    EXPECT_EQ(view->displayedIds().size(), 3);
}

TEST_F(MyTracksPlaylists, APlaylistDeletedElsewhereFallsBackToAllTracks)
{
    // Created and deleted through the model, not through the tab's dialogs, so the view has to
    // notice the loss by itself.
    const std::optional<storage::Playlist> made = await(model->createPlaylist(q("Elsewhere")));
    ASSERT_TRUE(made);
    view->setScope(PlaylistSelection::userPlaylist(made->id.value));
    await(model->deletePlaylist(made->id.value));
    ASSERT_TRUE(waitUntil([&] { return view->state().selectedPlaylist.isAllTracks(); }));
    // Position order belongs to a playlist and has to end together with that scope.
    EXPECT_FALSE(view->state().sortByPosition);
}

// A long playlist name is cut inside the picker: the search field keeps its full width.
TEST_F(MyTracksPlaylists, ALongPlaylistNameLeavesTheSearchFieldItsWidth)
{
    // The phrase has 54 characters; three of them make 162, cut to 130. The cut falls after the
    // "E" of "Edits", so no blank at the end could be lost to trimming.
    const QString name = u"Unreleased Warehouse Edits and Extended Club Versions "_s.repeated(3).left(130);
    const std::optional<storage::Playlist> made = await(model->createPlaylist(name));
    ASSERT_TRUE(made);
    view->setScope(PlaylistSelection::userPlaylist(made->id.value));
    view->flush();
    view->resize(1280, 800);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->layout()->activate();
    QCoreApplication::processEvents();
    // faceText() keeps the whole name; shownText() is what fits the button and ends in an
    // ellipsis.
    EXPECT_EQ(view->scopePicker()->faceText(), u"Playlist: "_s + name);
    EXPECT_LE(view->scopePicker()->width(), library::LibraryScopeButton::kMaxWidth);
    EXPECT_TRUE(view->scopePicker()->shownText().endsWith(u'\u2026'));
    EXPECT_GE(view->searchBox()->width(), 300) << "the search field keeps its room";
    // A button that asked for the full length of its text would force the window wider than 1280.
    EXPECT_LE(view->minimumSizeHint().width(), 1280);
}

// The picker's entries as it opens now: "-" for a divider, " ✓" after the marked scope.
QStringList pickerEntries(MyTracksView& view)
{
    QStringList out;
    for (const QAction* action : view.scopeMenu()->actions()) {
        out << (action->isSeparator() ? QStringLiteral("-")
                                      : action->text() + (action->isChecked() ? u" \u2713"_s : QString()));
    }
    return out;
}

TEST_F(MyTracksPlaylists, ThePickerListsScopesAndOffersRenameAndDeleteOnAPlaylist)
{
    EXPECT_EQ(pickerEntries(*view), (QStringList{u"All Tracks \u2713"_s, q("-"),
                                                 u"Create New Playlist\u2026"_s}));
    EXPECT_EQ(view->scopePicker()->faceText(), q("Playlist: All Tracks"));
    EXPECT_FALSE(view->scopePicker()->isScoped());

    const std::optional<storage::Playlist> beats = await(model->createPlaylist(q("Beats & Bass")));
    const std::optional<storage::Playlist> demos = await(model->createPlaylist(q("Demos")));
    ASSERT_TRUE(beats && demos);
    ASSERT_TRUE(waitUntil([&] { return model->allPlaylists().size() == 2U; }));
    // Picking a playlist: the face names it in the scoped colours.
    for (QAction* action : view->scopeMenu()->actions()) {
        if (action->text() == q("Demos")) {
            action->trigger();
        }
    }
    EXPECT_EQ(view->state().selectedPlaylist, PlaylistSelection::userPlaylist(demos->id.value));
    EXPECT_EQ(view->scopePicker()->faceText(), q("Playlist: Demos"));
    EXPECT_TRUE(view->scopePicker()->isScoped());
    // Renaming and deleting need a playlist and are absent under All Tracks. The ampersand is
    // doubled in the menu, although the name has one.
    EXPECT_EQ(pickerEntries(*view),
              (QStringList{q("All Tracks"), q("-"), q("Beats && Bass"), u"Demos \u2713"_s, q("-"),
                           u"Create New Playlist\u2026"_s, u"Rename Playlist\u2026"_s,
                           u"Delete Playlist\u2026"_s}));

    // Rename starts from the playlist's current name; create from an empty one.
    for (QAction* action : view->scopeMenu()->actions()) {
        if (action->text() == u"Rename Playlist\u2026"_s) {
            action->trigger();
        }
    }
    auto* dialog = qobject_cast<QDialog*>(presented.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLineEdit*>()->text(), q("Demos"));
    // Drops the rename dialog, so that the pointer read next can come only from the create action.
    presented.reset();
    for (QAction* action : view->scopeMenu()->actions()) {
        if (action->text() == u"Create New Playlist\u2026"_s) {
            action->trigger();
        }
    }
    dialog = qobject_cast<QDialog*>(presented.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QLineEdit*>()->text().isEmpty());
}

}  // namespace
}  // namespace quelto::mytracks
