#include "library/views/library_dialogs.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "library/library_browser_engine.h"
#include "library/library_view_model.h"
#include "library/track_list.h"
#include "support/library_edit_fixture.h"

namespace quelto::library {
namespace {

using namespace Qt::StringLiterals;

TEST(LibraryDialogTextsTest, TitlesAndMessagesFollowTheCount)
{
    EXPECT_EQ(deletePlaylistTitle(u"Mix"_s, true), u"Delete \"Mix\"?"_s);
    EXPECT_EQ(deletePlaylistTitle(QString(), false), u"Delete Playlist?"_s);
    EXPECT_EQ(removeTracksTitle(1), u"Remove this track?"_s);
    EXPECT_EQ(removeTracksTitle(3), u"Remove 3 tracks?"_s);
    EXPECT_TRUE(removeTracksMessage(1).startsWith(u"The track stays"_s));
    EXPECT_TRUE(removeTracksMessage(2).startsWith(u"The tracks stay"_s));
    EXPECT_TRUE(reExtractAllMessage(1).endsWith(u"\n\n1 track will be processed."_s));
    EXPECT_TRUE(reExtractAllMessage(0).endsWith(u"\n\n0 tracks will be processed."_s));
    EXPECT_EQ(trimmedPlaylistName(u" \tMix \t"_s), u"Mix"_s);
    EXPECT_EQ(trimmedPlaylistName(u"Mix\n"_s), u"Mix\n"_s) << "line breaks stay";
    EXPECT_TRUE(trimmedPlaylistName(u" \t "_s).isEmpty());
}

class LibraryDialogsTest : public testing::Test {
protected:
    LibraryDialogsTest()
    {
        dialogs.setPresenter([this](QWidget* dialog) { presented.reset(dialog); });
    }

    TrackList live;
    TrackList trash;
    LibraryBrowserEngine engine{live, trash};
    QWidget window;
    LibraryDialogs dialogs{&window, nullptr, engine};
    std::unique_ptr<QWidget> presented;
};

TEST_F(LibraryDialogsTest, DialogsAreWindowModalWithTheirTexts)
{
    dialogs.askRemoveTracks({u"a"_s, u"b"_s, u"c"_s});
    auto* box = qobject_cast<QMessageBox*>(presented.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), u"Remove 3 tracks?"_s);
    EXPECT_EQ(box->informativeText(), removeTracksMessage(3));

    dialogs.askNewPlaylist();
    auto* dialog = qobject_cast<QDialog*>(presented.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"New Playlist"_s);
    ASSERT_NE(dialog->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(dialog->findChild<QLineEdit*>()->placeholderText(), u"Name"_s);

    dialogs.askDeletePlaylist(u"p1"_s);
    box = qobject_cast<QMessageBox*>(presented.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), u"Delete Playlist?"_s) << "no library, no name";
    EXPECT_EQ(box->informativeText(), u"Tracks in your library are not affected."_s);
}

// A right click below the rows acts on no track; "Remove from Library…" still asks.
TEST_F(LibraryDialogsTest, RemovingNoTracksStillAsks)
{
    dialogs.askRemoveTracks({});
    auto* box = qobject_cast<QMessageBox*>(presented.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), u"Remove 0 tracks?"_s);
    EXPECT_EQ(box->informativeText(), removeTracksMessage(0));
}

// Each confirmation of the Library answers Return with Cancel; only its destructive button acts.
TEST_F(LibraryDialogsTest, ConfirmationsDefaultToCancel)
{
    struct Case {
        const char* name;
        std::function<void()> ask;
        QString confirm;
    };
    const Case cases[] = {
        {"remove tracks", [this] { dialogs.askRemoveTracks({u"a"_s}); }, u"Remove"_s},
        {"delete playlist", [this] { dialogs.askDeletePlaylist(u"p1"_s); }, u"Delete"_s},
        {"re-extract all", [this] { dialogs.askReExtractAll(); }, u"Re-extract"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.ask();
        auto* box = qobject_cast<QMessageBox*>(presented.get());
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->buttons().size(), 2);
        for (QAbstractButton* button : box->buttons()) {
            const bool cancel = button->text() == u"Cancel"_s;
            EXPECT_EQ(box->buttonRole(button),
                      cancel ? QMessageBox::RejectRole : QMessageBox::DestructiveRole);
            if (!cancel) EXPECT_EQ(button->text(), c.confirm);
        }
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), u"Cancel"_s);
        EXPECT_EQ(box->escapeButton(), box->defaultButton());
    }
}

TEST_F(LibraryDialogsTest, DeletingTheScopedPlaylistReturnsToAllTracksFirst)
{
    engine.setPlaylists({u"p1"_s}, {{u"p1"_s, {}}});
    LibraryFilterState state;
    applyScopeChange(state, PlaylistSelection::userPlaylist(u"p1"_s));
    engine.setFilterState(state);
    ASSERT_TRUE(engine.filterState().sortByPosition);

    dialogs.deletePlaylist(u"other"_s);
    EXPECT_TRUE(engine.filterState().selectedPlaylist.isUserPlaylist()) << "not the scope";
    dialogs.deletePlaylist(u"p1"_s);
    EXPECT_TRUE(engine.filterState().selectedPlaylist.isAllTracks());
    EXPECT_FALSE(engine.filterState().sortByPosition);
}

// The dialogs over a real library model: what their buttons start reaches the database.
class LibraryDialogsOnALibrary : public test::LibraryEditTest {
protected:
    void SetUp() override
    {
        insertLiveTracks({q("a"), q("b"), q("c")});
        engine = std::make_unique<LibraryBrowserEngine>(*model);
        dialogs = std::make_unique<LibraryDialogs>(&window, model.get(), *engine);
        dialogs->setPresenter([this](QWidget* dialog) { presented.reset(dialog); });
    }
    void TearDown() override
    {
        presented.reset();
        dialogs.reset();
        engine.reset();
    }

    QWidget window;
    std::unique_ptr<LibraryBrowserEngine> engine;
    std::unique_ptr<LibraryDialogs> dialogs;
    std::unique_ptr<QWidget> presented;
};

TEST_F(LibraryDialogsOnALibrary, NewPlaylistFromRowsAddsThemThenShowsThePlaylist)
{
    dialogs->askNewPlaylist({q("c"), q("a")});
    auto* dialog = qobject_cast<QDialog*>(presented.get());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>()->setText(q(" \t "));
    dialog->accept();
    settle(std::chrono::milliseconds(100));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM playlists"), 0) << "a blank name creates nothing";
    EXPECT_TRUE(engine->filterState().selectedPlaylist.isAllTracks());

    dialogs->askNewPlaylist({q("c"), q("a")});
    dialog = qobject_cast<QDialog*>(presented.get());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>()->setText(q("  Mix\t"));
    dialog->accept();
    ASSERT_TRUE(waitUntil([&] { return engine->filterState().selectedPlaylist.isUserPlaylist(); }));
    ASSERT_EQ(model->allPlaylists().size(), 1U);
    const storage::Playlist made = model->allPlaylists().front();  // the list is replaced later
    EXPECT_EQ(made.name, q("Mix"));
    EXPECT_EQ(engine->filterState().selectedPlaylist, PlaylistSelection::userPlaylist(made.id.value));
    EXPECT_TRUE(engine->filterState().sortByPosition);
    EXPECT_EQ(engine->displayedTrackIds(), (QStringList{q("c"), q("a")})) << "in the rows' order";

    // The confirmations name the playlist and count the live tracks.
    dialogs->askDeletePlaylist(made.id.value);
    auto* box = qobject_cast<QMessageBox*>(presented.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), q("Delete \"Mix\"?"));
    dialogs->askReExtractAll();
    box = qobject_cast<QMessageBox*>(presented.get());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->informativeText().endsWith(q("\n\n3 tracks will be processed.")));

    // Rename takes the text as typed; an empty one changes nothing.
    dialogs->renamePlaylist(made.id.value, QString());
    dialogs->renamePlaylist(made.id.value, q("Mix 2"));
    ASSERT_TRUE(waitUntil([&] { return model->allPlaylists().front().name == q("Mix 2"); }));

    dialogs->deletePlaylist(made.id.value);
    EXPECT_TRUE(engine->filterState().selectedPlaylist.isAllTracks()) << "before the deletion ends";
    ASSERT_TRUE(waitUntil([&] { return model->allPlaylists().empty(); }));
}

}  // namespace
}  // namespace quelto::library
