/*
 * Drives the Library's dialogs without a person at the screen. In both fixtures a presenter takes
 * each dialog as it is asked for and keeps it in `presented`, so a test can read its texts and
 * buttons or click one, and the next dialog replaces it. The first fixture has no library model
 * and covers layout, wording, default buttons and the change of scope on deletion. The second
 * works over a real model and database, where creating, renaming and deleting finish later, so its
 * tests wait for the outcome.
 */
#include "library/views/library_dialogs.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "library/library_browser_engine.h"
#include "library/library_view_model.h"
#include "library/track_list.h"
#include "support/library_edit_fixture.h"
#include "ui/views/confirmation_alert.h"

namespace quelto::library {
namespace {

using namespace Qt::StringLiterals;

// Types `name` into the name prompt `dialog` and chooses its confirming button.
void answerNamePrompt(QWidget* dialog, const QString& name)
{
    auto* box = qobject_cast<QMessageBox*>(dialog);
    // A fatal assertion leaves only this helper, not the test that called it, so the caller's next
    // lines still run after a wrong dialog.
    ASSERT_NE(box, nullptr);
    box->findChild<QLineEdit*>()->setText(name);
    for (QAbstractButton* button : box->buttons()) {
        // The button is found by role, since its text differs between the prompts, `Create` in one
        // and `Rename` in the other.
        if (box->buttonRole(button) == QMessageBox::AcceptRole) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no confirming button";
}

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
        // Resetting deletes the dialog before it, so a box pointer taken from `presented` is dead
        // after the next ask and has to be fetched again.
        dialogs.setPresenter([this](QWidget* dialog) { presented.reset(dialog); });
    }

    // Order matters: the engine is built from both lists, and the dialogs from the window and the
    // engine. `presented` comes last and so is destroyed first, while the window still exists.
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

    dialogs.askDeletePlaylist(u"p1"_s);
    box = qobject_cast<QMessageBox*>(presented.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), u"Delete Playlist?"_s) << "no library, no name";
    EXPECT_EQ(box->informativeText(), u"Tracks in your library are not affected."_s);
}

// The name prompts are alerts as the others are: the title in the text as well as in the window
// title (window managers often hide it), a field as wide as an alert's message with room for a
// long name, the confirming button the default and Cancel the escape. With a 200-character name
// typed the prompt stays well inside a laptop screen.
TEST_F(LibraryDialogsTest, NamePromptsHaveTheAlertLook)
{
    struct Case {
        const char* name;
        std::function<void()> ask;
        QString title;
        QString confirm;
    };
    const Case cases[] = {
        {"new playlist", [this] { dialogs.askNewPlaylist(); }, u"New Playlist"_s, u"Create"_s},
        {"rename playlist", [this] { dialogs.askRenamePlaylist(u"p1"_s, u"Mix"_s); },
         u"Rename Playlist"_s, u"Rename"_s},
    };
    // The phrase has 26 characters; eight of them make 208, cut to 200.
    const QString longName = u"Late Night Warehouse Cuts "_s.repeated(8).left(200);
    window.resize(1280, 720);
    window.show();
    // The prompt is opened over this window, and the focus check below needs an active prompt, so
    // the window must really be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.ask();
        auto* box = qobject_cast<QMessageBox*>(presented.get());
        ASSERT_NE(box, nullptr) << "an alert, not a bare dialog";
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->text(), c.title);
        EXPECT_EQ(box->windowTitle(), c.title);
        auto* field = box->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->placeholderText(), u"Name"_s);
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), c.confirm);
        ASSERT_NE(box->escapeButton(), nullptr);
        EXPECT_EQ(box->escapeButton()->text(), u"Cancel"_s);
        // The presenter only stored the dialog, so the test shows it itself. `open` returns at
        // once, unlike `exec`, which would wait here for an answer nobody gives.
        box->open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        EXPECT_EQ(box->focusWidget(), field) << "typing goes into the name";
        field->setText(longName);
        EXPECT_GE(field->width(), ui::kAlertMessageWidth) << "a name has a message's room";
        EXPECT_GE(box->width(), 400);
        EXPECT_LE(box->width(), 640) << "the prompt does not grow with the name";
        // Pictures are saved only when the variable is set; `new playlist` goes to
        // name_prompt_new_playlist.png in that directory.
        if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
            box->grab().save(shots + u"/name_prompt_"_s +
                             QString::fromLatin1(c.name).replace(u' ', u'_') + u".png"_s);
        }
        box->hide();
    }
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
            if (!cancel) {
                EXPECT_EQ(button->text(), c.confirm);
            }
        }
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), u"Cancel"_s);
        // Escape must lead to the very same button as Return, not just to one with the same text.
        EXPECT_EQ(box->escapeButton(), box->defaultButton());
    }
}

// There is no library model here, so what shows is the scope change alone, already made when
// `deletePlaylist` returns. Only the playlist in view triggers it: deleting `other` leaves the
// scope at p1, while deleting p1 sends it to all tracks and ends the sort by position, which has
// no meaning without a playlist.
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
    // The dialog goes first, then the object that made it, then the engine that object refers to,
    // all while the fixture's model is still there.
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
    answerNamePrompt(presented.get(), q(" \t "));
    // Nothing happening gives no event to wait for, so the test allows 100 ms in which a wrongly
    // started creation could reach the database.
    settle(std::chrono::milliseconds(100));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM playlists"), 0) << "a blank name creates nothing";
    EXPECT_TRUE(engine->filterState().selectedPlaylist.isAllTracks());

    dialogs->askNewPlaylist({q("c"), q("a")});
    answerNamePrompt(presented.get(), q("  Mix\t"));
    // The scope moves to the playlist once it has been made, so after this wait the model must
    // already list it.
    ASSERT_TRUE(waitUntil([&] { return engine->filterState().selectedPlaylist.isUserPlaylist(); }));
    ASSERT_EQ(model->allPlaylists().size(), 1U);
    const storage::Playlist made = model->allPlaylists().front();  // the list is replaced later
    EXPECT_EQ(made.name, q("Mix"));
    EXPECT_EQ(engine->filterState().selectedPlaylist, PlaylistSelection::userPlaylist(made.id.value));
    EXPECT_TRUE(engine->filterState().sortByPosition);
    // The rows were given as c, a while the tracks went in as a, b, c; an order by insertion or by
    // id would show a, c.
    EXPECT_EQ(engine->displayedTrackIds(), (QStringList{q("c"), q("a")})) << "in the rows' order";

    // The confirmations name the playlist and count the live tracks.
    dialogs->askDeletePlaylist(made.id.value);
    auto* box = qobject_cast<QMessageBox*>(presented.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), q("Delete \"Mix\"?"));
    dialogs->askReExtractAll();
    box = qobject_cast<QMessageBox*>(presented.get());
    ASSERT_NE(box, nullptr);
    // All three live tracks count, though the playlist in view holds two.
    EXPECT_TRUE(box->informativeText().endsWith(q("\n\n3 tracks will be processed.")));

    // Rename takes the text as typed; an empty one changes nothing.
    dialogs->renamePlaylist(made.id.value, QString());
    dialogs->renamePlaylist(made.id.value, q("Mix 2"));
    ASSERT_TRUE(waitUntil([&] { return model->allPlaylists().front().name == q("Mix 2"); }));

    dialogs->deletePlaylist(made.id.value);
    EXPECT_TRUE(engine->filterState().selectedPlaylist.isAllTracks()) << "before the deletion ends";
    // The model's list empties only after the deletion has run, so it is polled, whereas the scope
    // above is checked straight after the call.
    ASSERT_TRUE(waitUntil([&] { return model->allPlaylists().empty(); }));
}

}  // namespace
}  // namespace quelto::library
