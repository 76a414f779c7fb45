/*
 * Drives the inspector's widgets as a user would, over a library model backed by a database, and
 * compares what they show with what is stored. A row reaches the view in steps: SQL or a model
 * call changes the database, the model's list takes the new row, and publish hands the listed row
 * to the view. Typed text goes the other way, from the field to the draft and, on Save, to the
 * database. Loads, artwork and animations finish later, so the tests wait for a condition before
 * they read a late result.
 */
#include "inspector/views/track_inspector_view.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <algorithm>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "inspector/views/analysis_section.h"
#include "ui/views/busy_spinner.h"
#include "inspector/views/artwork_well.h"
#include "inspector/views/curve_picker_button.h"
#include "inspector/views/file_details_section.h"
#include "inspector/views/frequency_profile_section.h"
#include "inspector/views/inspector_parts.h"
#include "inspector/views/label_matches_section.h"
#include "inspector/views/links_section.h"
#include "inspector/views/metadata_form.h"
#include "inspector/views/notes_section.h"
#include "labels/labels_view_model.h"
#include "library/library_view_model.h"
#include "support/library_edit_fixture.h"
#include "ui/action_button.h"
#include "ui/artwork_preview.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/info_row.h"
#include "ui/input_box.h"
#include "ui/menu_mark_style.h"
#include "ui/suggesting_info_row.h"
#include "ui/ui_test_support.h"

namespace quelto::inspector {
namespace {

using analysis::AnalysisStatus;
using library::test::LibraryEditTest;
using storage::Track;

// Writes a picture of the widget into the directory named by QUELTO_SHOTS_DIR, creating it if
// needed. With the variable unset or empty it does nothing, and no check depends on the picture.
void saveShot(QWidget* widget, const char* name)
{
    const QString dir = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        widget->grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
    }
}

// Shows the inspector in an active window, because the focus and visibility checks need one. Track
// a has a title, artist, BPM and key; track b has none of these, so a switch to b shows at once
// whether something of a was left behind.
class InspectorViewTest : public LibraryEditTest {
protected:
    void SetUp() override
    {
        insertTrack(q("a"), AnalysisStatus::Completed, [](Track& t) {
            t.title = q("Night Drive");
            t.artist = q("Ann");
            t.bpm = 128;
            t.musicalKey = q("Am");
        });
        // A link that is present but blank: it must count as no link when the view decides whether
        // to fold the links.
        insertTrack(q("b"), AnalysisStatus::Completed, [](Track& t) { t.soundcloudURL = q("  "); });
        await(model->reloadTracks());
        TrackInspectorView::Links links;
        links.model.library = model.get();
        links.model.pool = library.sharedPool();
        links.onClose = [this] { ++closed; };
        links.links.normalize = [](const std::optional<QString>& text) -> std::optional<QUrl> {
            const QString trimmed = text.value_or(QString()).trimmed();
            if (trimmed.isEmpty()) {
                return std::nullopt;
            }
            return QUrl(trimmed.startsWith(q("http")) ? trimmed : q("https://") + trimmed);
        };
        links.links.open = [this](const QUrl& url) { opened << url; };
        view = std::make_unique<TrackInspectorView>(std::move(links));
        view->resize(360, 900);
        ASSERT_TRUE(ui::test::showActive(view.get()));
        publish("a");
    }
    void TearDown() override
    {
        // The view's callbacks write to closed and opened, which are declared after it and so
        // would be destroyed before it. Resetting it here ends the view while both still exist.
        view.reset();
        drain();
    }
    // Hands over the row as the model's list holds it now, so a change made by SQL must first
    // reach the list through reloadTracks or republishTracks. The id must be listed, as the result
    // is dereferenced unchecked.
    void publish(const char* id) { view->setTrack(*model->tracks().find(q(id))); }
    QLineEdit* field(const char* label) const { return view->metadataForm()->field(q(label)); }
    // Types into a field as the user does: the edit emits textEdited.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        // Removes the old text with a key of its own, so that typing an empty string still empties
        // the field as an edit; keyClicks with no text would send nothing.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    bool canSave() const { return view->metadataForm()->saveButton()->isActionEnabled(); }

    std::unique_ptr<TrackInspectorView> view;
    int closed = 0;
    QList<QUrl> opened;
};

TEST_F(InspectorViewTest, HeaderShowsTheStoredTitleAndCloses)
{
    EXPECT_EQ(view->titleLabel()->plainText(), q("Night Drive"));
    type(field("Title"), q("Draft title"));
    EXPECT_EQ(view->titleLabel()->plainText(), q("Night Drive"));  // the stored row, not the draft
    publish("b");
    EXPECT_EQ(view->titleLabel()->plainText(), q("No title"));
    view->closeButton()->click();
    EXPECT_EQ(closed, 1);
}

TEST_F(InspectorViewTest, SaveAndDiscardFollowTheTenFields)
{
    EXPECT_FALSE(canSave());
    // The comma is read as a decimal point, so the draft gets 128.5 against the stored 128 and
    // there is something to save.
    type(field("BPM"), q("128,5"));
    EXPECT_TRUE(canSave());
    EXPECT_EQ(view->model().draft().bpm, 128.5);
    type(field("BPM"), q("128"));
    EXPECT_FALSE(canSave());  // typed back to the stored value
    // A key may be typed in Camelot form already; it is shown in upper case. The lone letter C
    // below gives no Camelot value and shows the dash.
    type(field("Key"), q("8a"));
    EXPECT_EQ(view->metadataForm()->camelotValue()->text(), q("8A"));
    type(field("Key"), q("C"));
    EXPECT_EQ(view->metadataForm()->camelotValue()->text(), q("\u2013"));
    EXPECT_TRUE(view->metadataForm()->discardButton()->isActionEnabled());
    // No mouse click is involved, so the Key field still has the focus. Discard must replace its
    // text all the same, unlike a republish, which leaves a focused field alone.
    view->metadataForm()->discardButton()->triggered();
    EXPECT_EQ(field("Key")->text(), q("Am"));
    EXPECT_FALSE(canSave());
}

TEST_F(InspectorViewTest, AFocusedFieldKeepsItsTextThroughARepublish)
{
    // "128." already gives 128.0, the stored value. Rewriting the field to "128" at the republish
    // would take away the point the user is about to type a digit after.
    type(field("BPM"), q("128."));
    EXPECT_EQ(view->model().draft().bpm, 128.0);
    await(model->setStarRating(q("a"), 3));
    publish("a");
    EXPECT_EQ(field("BPM")->text(), q("128."));
    // An untouched field follows the new row.
    exec("UPDATE tracks SET genre = 'House' WHERE id = 'a'");
    // The SQL above goes past the model, so the list has to read the row again before publish can
    // hand over the new genre.
    await(model->republishTracks({q("a")}));
    publish("a");
    EXPECT_EQ(field("Genre")->text(), q("House"));
    // A switch shows the other track whatever has the focus, and drops the form's edits.
    type(field("Title"), q("unsaved"));
    // The focus is still in Title here, and BPM still holds "128."; both must give way, since the
    // text belongs to the other track.
    publish("b");
    EXPECT_EQ(field("Title")->text(), QString());
    EXPECT_EQ(field("BPM")->text(), QString());
}

// What a text field of the form shows once the user is done with it: the draft's value as the
// field's binding reads it back, so text that gave no value (or another one) never looks stored.
// Done means a click on Save (the click takes the focus to the panel) or the focus leaving the
// field; while the user is in the field, a republish leaves it alone.
struct ShownFieldCase {
    const char* name;
    const char* field;  // the row's label
    const char* column;
    const char* typed;
    const char* stored;  // the column after Save, as SQL quote() writes it
    const char* shownAfterSave;
    const char* shownAfterLeaving;
};

// Year and BPM text either gives a number, shown again in its plain form (02020 as 2020, 1.2e2 as
// 120), or gives none, which stores NULL and empties the field. Title and Key are stored as typed,
// spaces included. A new case needs a result that differs from the seeded Seed, 2019, 99 or Gm,
// because the test requires Save to be enabled.
const ShownFieldCase kShownFieldCases[] = {
    {"YearWithALeadingSpace", "Year", "year", " 2020", "NULL", "", ""},
    {"YearWithALetter", "Year", "year", "20x0", "NULL", "", ""},
    {"YearWithAPlus", "Year", "year", "+2001", "2001", "2001", "2001"},
    {"YearWithALeadingZero", "Year", "year", "02020", "2020", "2020", "2020"},
    {"Year", "Year", "year", "2020", "2020", "2020", "2020"},
    {"BpmWithTwoPoints", "BPM", "bpm", "12.3.4", "NULL", "", ""},
    {"BpmWithALeadingSpace", "BPM", "bpm", " 128", "NULL", "", ""},
    {"BpmWithATrailingPoint", "BPM", "bpm", "128.", "128.0", "128", "128"},
    {"BpmWithAComma", "BPM", "bpm", "128,5", "128.5", "128.5", "128.5"},
    {"BpmInExponentForm", "BPM", "bpm", "1.2e2", "120.0", "120", "120"},
    {"TitleOfSpacesOnly", "Title", "title", "  ", "'  '", "  ", "  "},
    {"KeyAsTyped", "Key", "musical_key", " am ", "' am '", " am ", " am "},
};

enum class Done { Save, Leave };

// GoogleTest finds these overloads by the argument's namespace and prints the case name in a
// failure; without them it would fall back to dumping the value's bytes.
void PrintTo(const ShownFieldCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(Done done, std::ostream* os) { *os << (done == Done::Save ? "Save" : "Leave"); }

// Combines each of the twelve table rows with both ways of finishing, 24 tests in all, so a value
// that looks right after Save is also checked when the user merely leaves the field.
class TrackFieldShows : public InspectorViewTest,
                        public testing::WithParamInterface<std::tuple<ShownFieldCase, Done>> {};

TEST_P(TrackFieldShows, WhatTheBindingReadsBack)
{
    const auto& [c, done] = GetParam();
    // Every column starts with a value that the case changes, so a Save always writes.
    insertTrack(q("c"), AnalysisStatus::Completed, [](Track& t) {
        t.title = q("Seed");
        t.year = 2019;
        t.bpm = 99;
        t.musicalKey = q("Gm");
    });
    await(model->reloadTracks());
    publish("c");
    QLineEdit* edit = field(c.field);
    ASSERT_NE(edit, nullptr);
    // The focus has to be real: the rules under test depend on whether the user is in the field,
    // and a field without focus would simply follow the row.
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(edit->hasFocus());
    edit->selectAll();
    QTest::keyClicks(edit, q(c.typed));
    // Confirms that the field took each character, the letter in "20x0" and the leading spaces
    // too. If it refused some, the case would test another text than its name says.
    ASSERT_EQ(edit->text(), q(c.typed));

    // A change of the stored row while the user types leaves the field alone.
    await(model->setStarRating(q("c"), 3));
    publish("c");
    // Proves that the republished row did reach the model, so the unchanged text below is not just
    // the result of nothing having arrived.
    ASSERT_EQ(view->model().draft().starRating, 3);
    EXPECT_EQ(edit->text(), q(c.typed)) << "rewritten while typed";

    if (done == Done::Save) {
        ASSERT_TRUE(canSave());
        QTest::mouseClick(view->metadataForm()->saveButton(), Qt::LeftButton);
        // Read before the wait for the write: the click itself must settle the text, without help
        // from the saved row that is published later.
        EXPECT_EQ(edit->text(), q(c.shownAfterSave)) << "when Save is pressed";
        ASSERT_TRUE(waitUntil([&] {
            return view->model().operationsInFlight() == 0 && model->operationsInFlight() == 0;
        }));
        publish("c");  // the host hands the saved row over
        // Lets queued updates run, so a late rewrite of the field would show in the checks that
        // follow.
        QApplication::processEvents();
        // SQL quote() keeps apart what plain text would blur: NULL from an empty string, and the
        // number 128.0 from the text '128.0'.
        EXPECT_EQ(queryText(std::string("SELECT quote(") + c.column + ") FROM tracks WHERE id = 'c'"),
                  c.stored);
        EXPECT_EQ(edit->text(), q(c.shownAfterSave)) << "once Save completed";
        // The saved row and the draft now agree, including where the typed text gave no value and
        // NULL was stored.
        EXPECT_FALSE(canSave());
    } else {
        QPlainTextEdit* notes = view->notesSection()->notes();
        notes->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_TRUE(notes->hasFocus()) << "leaving the field keeps the focus where it went";
        EXPECT_EQ(edit->text(), q(c.shownAfterLeaving));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, TrackFieldShows,
    testing::Combine(testing::ValuesIn(kShownFieldCases), testing::Values(Done::Save, Done::Leave)),
    [](const testing::TestParamInfo<std::tuple<ShownFieldCase, Done>>& param) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them
        // unique, which is why the table uses names such as YearWithALetter; that one becomes
        // YearWithALetter_Save.
        return std::string(std::get<0>(param.param).name) +
               (std::get<1>(param.param) == Done::Save ? "_Save" : "_Leave");
    });

TEST_F(InspectorViewTest, AFieldTheUserOnlyVisitedShowsTheStoredRowOnceLeft)
{
    // The user is in a field without typing while the row changes elsewhere: the field keeps
    // its text while the user is in it, and shows the draft (the new value) once left.
    QPlainTextEdit* notes = view->notesSection()->notes();
    LinksSection* links = view->linksSection();
    // A folded row is hidden and could not take the focus, so the links are opened before the loop
    // visits one.
    links->toggle()->click();
    ASSERT_TRUE(links->rowsContainer()->isVisible());
    QLineEdit* soundcloud = links->row(0)->lineEdit();
    // One field of the metadata form and one link row, as both kinds must keep the same rule. Each
    // pass changes both columns but looks at the field that has the focus.
    for (QLineEdit* edit : {field("Genre"), soundcloud}) {
        SCOPED_TRACE(edit->accessibleName().toStdString());
        edit->setFocus(Qt::TabFocusReason);
        exec("UPDATE tracks SET genre = 'House', soundcloud_url = 'sc.example/a' WHERE id = 'a'");
        await(model->republishTracks({q("a")}));
        publish("a");
        EXPECT_EQ(edit->text(), QString());
        notes->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(edit->text(), edit == soundcloud ? q("sc.example/a") : q("House"));
        // Puts both columns back to NULL for the next pass. The focus is in the notes by now, so
        // the field follows the row at once and is empty again.
        exec("UPDATE tracks SET genre = NULL, soundcloud_url = NULL WHERE id = 'a'");
        await(model->republishTracks({q("a")}));
        publish("a");
        ASSERT_EQ(edit->text(), QString());
    }
}

TEST_F(InspectorViewTest, AMenuOrAnotherWindowDoesNotEndTheStayInAField)
{
    // "128.0" gives the stored 128: the draft's BPM counts as untouched and follows the row.
    QLineEdit* bpm = field("BPM");
    type(bpm, q("128.0"));
    {
        // Qt tells a field that it lost the focus when a menu opens or another window comes
        // forward, with a reason of its own for each. The field must tell these from a real
        // departure, or "128.0" would turn into "128" while the user is still at work in it.
        QMenu menu(bpm);
        menu.addAction(q("Copy"));
        menu.popup(bpm->mapToGlobal(QPoint(4, 4)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        EXPECT_EQ(bpm->text(), q("128.0")) << "while the field's menu is open";
        menu.close();
    }
    EXPECT_EQ(bpm->text(), q("128.0"));
    {
        // Lives in its own block so that it is gone before the inspector is made active again
        // below.
        QWidget other;
        ASSERT_TRUE(ui::test::showActive(&other));
        EXPECT_FALSE(bpm->hasFocus());
        EXPECT_EQ(bpm->text(), q("128.0")) << "while another window is in front";
        exec("UPDATE tracks SET bpm = 130 WHERE id = 'a'");
        await(model->republishTracks({q("a")}));
        publish("a");
        // The draft and the text part here on purpose: the draft follows the row to 130 while the
        // field goes on showing "128.0".
        ASSERT_EQ(view->model().draft().bpm, 130.0);
        EXPECT_EQ(bpm->text(), q("128.0")) << "a republish while another window is in front";
    }
    ASSERT_TRUE(ui::test::showActive(view.get()));
    // Qt gives the focus back to the widget that had it when the window becomes active again. The
    // return alone must not rewrite the text.
    EXPECT_TRUE(bpm->hasFocus());
    EXPECT_EQ(bpm->text(), q("128.0"));
    view->notesSection()->notes()->setFocus(Qt::TabFocusReason);
    // The first real departure: the field now reads the draft, which is the 130 that came
    // meanwhile and not the 128 that was typed.
    EXPECT_EQ(bpm->text(), q("130"));
}

TEST_F(InspectorViewTest, TypingWithTheSuggestionListOpenIsNotDisturbed)
{
    // Two different years that both begin with "20", so that typing those digits offers two rows.
    exec("UPDATE tracks SET year = 2019 WHERE id = 'a'");
    exec("UPDATE tracks SET year = 2020 WHERE id = 'b'");
    await(model->reloadTracks());
    publish("b");  // the suggestions are made again for the next track shown
    publish("a");
    // The suggestions are counted in the background; typing before the count has ended could open
    // a list without the new years.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().operationsInFlight() == 0; }));
    ui::SuggestingInfoRow* year = view->metadataForm()->suggestingRow(q("Year"));
    QLineEdit* edit = year->lineEdit();
    type(edit, q("20"));
    ASSERT_TRUE(year->suggestionList()->isVisible());
    const QStringList offered = year->suggestionList()->items();
    EXPECT_EQ(offered, (QStringList{q("2019"), q("2020")}));

    // A republish while the list is open changes neither the text, the list nor the focus.
    await(model->setStarRating(q("a"), 4));
    publish("a");
    EXPECT_EQ(edit->text(), q("20"));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_TRUE(year->suggestionList()->isVisible());
    EXPECT_EQ(year->suggestionList()->items(), offered);

    // Taking a suggestion with a click keeps the user in the field.
    QApplication::processEvents();  // the list is laid out before anyone can click it
    // Row 1 is the second one, 2020. The click goes to the child widget under the row's centre, as
    // a mouse event sent to the list itself would not pass through that child.
    QWidget* row = year->suggestionList()->childAt(year->suggestionList()->rowRect(1).center());
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(edit->text(), q("2020"));
    EXPECT_EQ(view->model().draft().year, 2020);
    EXPECT_TRUE(edit->hasFocus());

    // Leaving with text that gives no year: the field shows none, the focus stays where it went
    // and the list closes.
    type(edit, q("2020 "));
    EXPECT_EQ(view->model().draft().year, std::nullopt);
    QPlainTextEdit* notes = view->notesSection()->notes();
    notes->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(notes->hasFocus());
    EXPECT_EQ(edit->text(), QString());
    EXPECT_FALSE(year->suggestionList()->isVisible());
}

TEST_F(InspectorViewTest, LinksFoldAndOpenThroughTheNormalizer)
{
    LinksSection* links = view->linksSection();
    // Track a has no links at all, so the section starts folded.
    EXPECT_FALSE(links->rowsContainer()->isVisible());
    EXPECT_TRUE(links->searchButton()->isActionEnabled());
    links->toggle()->click();
    ASSERT_TRUE(links->rowsContainer()->isVisible());
    EXPECT_FALSE(links->openButton(6)->isEnabled());
    QTest::keyClicks(links->row(6)->lineEdit(), q("example.com"));
    ASSERT_TRUE(links->openButton(6)->isEnabled());
    EXPECT_EQ(links->openButton(6)->toolTip(), q("Open link in browser"));
    links->openButton(6)->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), QUrl(q("https://example.com")));
    links->row(6)->lineEdit()->clear();
    // QLineEdit::clear does not emit textEdited, which is sent for user edits alone, so the signal
    // is sent by hand to report the emptied row.
    Q_EMIT links->row(6)->textEdited(QString());
    EXPECT_FALSE(links->openButton(6)->isEnabled());

    links->searchButton()->triggered();
    ASSERT_EQ(opened.size(), 2);
    // The query is the artist, a space and the title. The fully encoded form is compared because
    // QUrl's default text would show %20 as a plain space.
    EXPECT_TRUE(opened.back().toString(QUrl::FullyEncoded).endsWith(q("q=Ann%20Night%20Drive")));
    type(field("Title"), QString());
    type(field("Artist"), q("  "));
    // Neither edit was saved, so the button goes by the draft: an empty title and an artist of two
    // spaces leave nothing to search for.
    EXPECT_FALSE(links->searchButton()->isActionEnabled());
    EXPECT_EQ(links->searchButton()->toolTip(), q("Add an artist or title to search"));

    publish("b");  // only blank links: folded again
    EXPECT_FALSE(links->rowsContainer()->isVisible());
}

TEST_F(InspectorViewTest, ArtworkWellTakesLocalImagesOnly)
{
    ArtworkWell* well = view->artworkWell();
    EXPECT_TRUE(well->showsPlaceholder());
    EXPECT_EQ(well->toolTip(), q("Click to add artwork \u00B7 drop an image \u00B7 right-click for options"));
    QStringList asked;
    // Replaces the file dialog, which would block the test. It notes the request and drops the
    // callback, so no image is chosen.
    well->setFileChooser([&asked](QWidget*, std::function<void(const QString&)>) { asked << q("asked"); });
    QTest::mouseClick(well, Qt::LeftButton);
    EXPECT_EQ(asked.size(), 1);

    // Built without a parent, so the test owns the menu and has to delete it.
    std::unique_ptr<QMenu> menu(well->buildMenu(nullptr));
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles << action->text();
    }
    // Without artwork there is no entry to clear it; once an image is stored, that entry comes
    // last.
    EXPECT_EQ(titles, (QStringList{q("Choose image\u2026"), q("Paste from clipboard")}));

    QMimeData web;
    web.setUrls({QUrl(q("https://example.com/cover.jpg"))});
    EXPECT_FALSE(well->takeMimeData(web));
    // The clipboard takes ownership of the data. An empty object stands for a clipboard that holds
    // nothing to paste.
    QApplication::clipboard()->setMimeData(new QMimeData);
    EXPECT_FALSE(well->canPasteArtwork());

    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QMimeData pasted;
    pasted.setImageData(image);
    ASSERT_TRUE(well->takeMimeData(pasted));
    // Two waits are needed: the store must first put the path into the listed row, and after
    // publish the image still has to be loaded before the placeholder goes.
    ASSERT_TRUE(waitUntil([this] { return model->tracks().find(q("a"))->artworkPath.has_value(); }));
    publish("a");
    ASSERT_TRUE(waitUntil([well] { return !well->showsPlaceholder(); }));
    EXPECT_TRUE(well->toolTip().isEmpty());
    menu.reset(well->buildMenu(nullptr));
    EXPECT_EQ(menu->actions().back()->text(), q("Clear artwork"));
    EXPECT_TRUE(ui::isDestructive(menu->actions().back())) << "drawn as destructive";
    EXPECT_FALSE(ui::isDestructive(menu->actions().front()));
}

// A large cover is decoded at the size the well shows it; the preview decodes its own larger
// image when it opens, not with every track the inspector shows.
TEST_F(InspectorViewTest, ArtworkIsDecodedAtTheSizeItIsShown)
{
    // Far larger than the well needs: an image kept at full size would be reported as 1500 by 1500
    // below.
    QImage cover(1500, 1500, QImage::Format_RGB32);
    cover.fill(Qt::darkGreen);
    QMimeData pasted;
    pasted.setImageData(cover);
    ArtworkWell* well = view->artworkWell();
    ASSERT_TRUE(well->takeMimeData(pasted));
    ASSERT_TRUE(waitUntil([this] { return model->tracks().find(q("a"))->artworkPath.has_value(); }));
    publish("a");
    ASSERT_TRUE(waitUntil([well] { return !well->showsPlaceholder(); }));
    // The size is in device pixels, rounded up so that the image is not short of the well's edge:
    // a side of 90 at a ratio of 1.25 would be 112.5 and give 113.
    const int side = static_cast<int>(std::ceil(ArtworkWell::kSide * qApp->devicePixelRatio()));
    EXPECT_EQ(view->model().artworkImage().size(), QSize(side, side));

    QTest::mouseClick(well, Qt::LeftButton);
    // The click opens the preview only after its own decode, so the window is waited for rather
    // than read at once.
    ASSERT_TRUE(waitUntil([well] { return well->previewWindow() != nullptr; }));
    auto* preview = qobject_cast<ui::ArtworkPreviewPopover*>(well->previewWindow());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->imageSize(),
              QSize(ui::ArtworkPreviewPopover::kMaxSide, ui::ArtworkPreviewPopover::kMaxSide));
    preview->close();
}

// A paste that holds an image and a file takes the image; a drop of the same data takes the file.
TEST_F(InspectorViewTest, PasteOfAnImageWithAFileTakesTheImage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage red(20, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString file = dir.filePath(q("red.png"));
    ASSERT_TRUE(red.save(file, "PNG"));
    QImage blue(20, 20, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    // Makes a new object on each call, because the clipboard keeps the one it is given. The image
    // is blue and the file red, so the stored colour tells which of the two was taken.
    const auto both = [&] {
        auto* data = new QMimeData;
        data->setImageData(blue);
        data->setUrls({QUrl::fromLocalFile(file)});
        return data;
    };
    // The stored artwork's colour once the store has ended.
    const auto storedColour = [&]() -> QColor {
        if (!waitUntil([&] {
                return view->model().operationsInFlight() == 0 && model->operationsInFlight() == 0;
            })) {
            // A default colour has red and blue at 0, so a timeout fails both isRed and isBlue
            // instead of passing for one of them.
            return {};
        }
        const std::optional<QString> path = model->artworkFilePath(*model->tracks().find(q("a")));
        return path ? QImage(*path).pixelColor(10, 10) : QColor();
    };
    // The limits are wide because the artwork is stored as a JPEG, which shifts colours a little.
    const auto isRed = [](const QColor& c) { return c.red() > 200 && c.blue() < 60; };
    const auto isBlue = [](const QColor& c) { return c.blue() > 200 && c.red() < 60; };

    QApplication::clipboard()->setMimeData(both());
    ASSERT_TRUE(view->artworkWell()->canPasteArtwork());
    view->artworkWell()->pasteArtwork();
    EXPECT_TRUE(isBlue(storedColour()));

    std::unique_ptr<QMimeData> dropped(both());
    ASSERT_TRUE(view->artworkWell()->takeMimeData(*dropped));
    // The blue image of the paste is still stored when the drop begins, so red here can come from
    // the drop alone.
    EXPECT_TRUE(isRed(storedColour()));
}

TEST_F(InspectorViewTest, SectionHelpShowsBelowItsIcon)
{
    SectionTitleBar* bar = view->notesTitleBar();
    EXPECT_FALSE(bar->popover()->isVisible());
    // Sent by hand so that the result does not depend on where the pointer is. sendEvent delivers
    // at once, so the popover can be checked on the next line.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(bar->helpIcon(), &enter);
    EXPECT_TRUE(bar->popover()->isVisible());
    EXPECT_LE(bar->popover()->width(), 240);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar->helpIcon(), &leave);
    EXPECT_FALSE(bar->popover()->isVisible());
}


TEST_F(InspectorViewTest, SectionsFollowTheTracksAnalysis)
{
    // The figures are picked to show the rounding: -9.04 reads as -9.0, -0.96 as -1.0, and the
    // crest factor 4.5 gets two decimals.
    exec("UPDATE tracks SET lufs_integrated = -9.04, lufs_range = 6.0, true_peak = -0.96, "
         "rms_level = -11.5, crest_factor = 4.5, band_mid = 0.6, band_low = 0, "
         "band_spectrum = '[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]' WHERE id = 'a'");
    exec("UPDATE tracks SET analysis_status = 'failed', analysis_failure_reason = 'tcc_denied' WHERE id = 'b'");
    await(model->reloadTracks());
    // Track a is already shown, and the SQL left its update time as it was. The detour through b
    // makes its return a switch of track instead of a republish.
    publish("b");
    publish("a");
    AnalysisSection* analysis = view->analysisSection();
    EXPECT_EQ(analysis->badge()->text(), q("Analyzed"));
    EXPECT_EQ(analysis->value(0)->text(), q("-9.0 LUFS"));
    EXPECT_EQ(analysis->value(2)->text(), q("-1.0 dBFS"));
    EXPECT_EQ(analysis->value(4)->text(), q("4.50"));
    EXPECT_FALSE(analysis->problemPanel()->isVisible());
    FrequencyProfileSection* profile = view->profileSection();
    // The spectrum is missing from the listed row and comes with the complete one, so the
    // profile's page is not read before that has loaded.
    ASSERT_TRUE(waitUntil([&] { return view->model().heavyTrack().has_value(); }));
    // Page 1 holds the chart, page 2 the hint shown when the track has no spectrum.
    EXPECT_EQ(profile->page(), 1);
    EXPECT_EQ(profile->deviationValue(0)->text(), q("\u2013"));  // a low share of 0
    EXPECT_EQ(ui::test::toolTipText(profile->picker()->toolTip()), q("vs Electronic"));
    EXPECT_EQ(view->fileDetails()->sizeValue()->text(), q("\u2013"));

    publish("b");
    EXPECT_EQ(analysis->badge()->text(), q("Failed"));
    EXPECT_TRUE(analysis->problemPanel()->isVisible());
    EXPECT_EQ(analysis->problemReason()->plainText(), q("tcc_denied"));
    EXPECT_FALSE(analysis->removeButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return view->model().heavyTrack().has_value(); }));
    EXPECT_EQ(profile->page(), 2);  // no spectrum: the hint
}

// The size reads as the user's desktop writes numbers.
TEST(FileSizeTextTest, FollowsTheLocale)
{
    struct Case {
        const char* name;
        QLocale locale;
        std::optional<qint64> bytes;
        const char* text;
    };
    // Units count in thousands: 1,500,000 bytes are 1.5 MB, where steps of 1024 would give about
    // 1.4. The locale decides the decimal sign, and an unknown size shows as a dash.
    const Case cases[] = {
        {"english", QLocale(QLocale::English, QLocale::UnitedStates), 1'500'000, "1.5 MB"},
        {"german", QLocale(QLocale::German, QLocale::Germany), 28'300'000, "28,3 MB"},
        {"none", QLocale(QLocale::German, QLocale::Germany), std::nullopt, "\u2013"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileSizeText(c.bytes, c.locale), QString::fromUtf8(c.text));
        // The section's own call takes the user's locale.
        const QLocale previous;
        QLocale::setDefault(c.locale);
        EXPECT_EQ(fileSizeText(c.bytes), QString::fromUtf8(c.text));
        // The default locale belongs to the whole process; left at German, it would change the
        // numbers in later tests. The check above is an EXPECT, so a failure still reaches this
        // line.
        QLocale::setDefault(previous);
    }
}

TEST_F(InspectorViewTest, SpinnerOnlyWhileAnalysing)
{
    // A changed copy of the listed row, handed straight to the view; neither the database nor the
    // model's list learns of it, so publishing a afterwards needs no clean-up.
    Track running = *model->tracks().find(q("b"));
    running.analysisStatus = AnalysisStatus::Running;
    view->setTrack(running);
    AnalysisSection* analysis = view->analysisSection();
    // Asks whether the spinner would show if its section did, which keeps the answer independent
    // of the section's own visibility.
    EXPECT_TRUE(analysis->spinner()->isVisibleTo(analysis));
    EXPECT_FALSE(analysis->analyzeButton()->isActionEnabled());
    saveShot(analysis, "track-inspector-analysing.png");
    publish("a");
    EXPECT_FALSE(analysis->spinner()->isVisibleTo(analysis));
    EXPECT_TRUE(analysis->analyzeButton()->isActionEnabled());
}

// The toggle folds and unfolds the rows over a short animation; a track switch does it at once.
TEST_F(InspectorViewTest, LinksFoldAnimatesOnTheToggleOnly)
{
    LinksSection* links = view->linksSection();
    ASSERT_FALSE(links->rowsContainer()->isVisible());
    links->toggle()->click();
    EXPECT_TRUE(links->rowsContainer()->isVisible());
    // Read right after the click: the rows are visible but still held below their full height,
    // which tells an animated unfolding from an instant one.
    EXPECT_LT(links->rowsContainer()->maximumHeight(), links->rowsContainer()->sizeHint().height());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return links->rowsContainer()->maximumHeight() == QWIDGETSIZE_MAX; }, 5000));
    EXPECT_TRUE(links->rowsContainer()->isVisible());
    links->toggle()->click();
    EXPECT_TRUE(links->rowsContainer()->isVisible());  // still folding
    EXPECT_TRUE(QTest::qWaitFor([&] { return !links->rowsContainer()->isVisible(); }, 5000));

    links->toggle()->click();
    publish("b");  // only blank links: folded at once, the animation dropped
    EXPECT_FALSE(links->rowsContainer()->isVisible());
    // Waits past the end of the fold time: an animation that was left running would have brought
    // the rows back by then.
    QTest::qWait(LinksSection::kFoldMs + 150);
    EXPECT_FALSE(links->rowsContainer()->isVisible());
}

// A status change of the shown track fades the chart and the analysis figures over 0.2 s;
// another track takes its dimming at once.
TEST_F(InspectorViewTest, DimmingFadesOnAStatusChange)
{
    exec("UPDATE tracks SET band_spectrum = '[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]' WHERE id IN ('a', 'b')");
    await(model->reloadTracks());
    publish("b");
    publish("a");
    FrequencyProfileSection* profile = view->profileSection();
    ASSERT_TRUE(waitUntil([&] { return profile->page() == 1; }));
    // Finds the first descendant with an opacity effect. Without one it gives -1, which matches
    // none of the expected values, so a lost effect fails the test.
    const auto opacity = [](QWidget* block) {
        for (QWidget* w : block->findChildren<QWidget*>()) {
            if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect())) {
                return effect->opacity();
            }
        }
        return -1.0;
    };
    struct Block {
        const char* name;
        QWidget* widget;
        bool seenBetween = false;
    };
    Block blocks[] = {{"chart", profile}, {"analysis figures", view->analysisSection()}};
    for (const Block& block : blocks) {
        EXPECT_DOUBLE_EQ(opacity(block.widget), 1.0) << block.name;
    }
    Track running = *model->tracks().find(q("a"));  // the same row, now being analysed
    running.analysisStatus = AnalysisStatus::Running;
    // A new update time marks this copy as a later state of the same track. The id is unchanged,
    // so it counts as a status change and has to fade.
    running.updatedAt = q("2030-01-01T00:00:00Z");
    view->setTrack(running);
    QElapsedTimer clock;
    clock.start();
    const auto settled = [&] {
        // Compares exactly, as the fade has to end on 0.3 itself and not merely come near it.
        return std::all_of(std::begin(blocks), std::end(blocks),
                           [&](const Block& b) { return opacity(b.widget) == 0.3; });
    };
    // Polls about every 10 ms, which gives a 0.2 s fade some twenty chances to be seen between 1.0
    // and 0.3. The 5 s limit ends the loop if the dimming does not arrive.
    while (!settled() && clock.elapsed() < 5000) {
        for (Block& block : blocks) {
            const double now = opacity(block.widget);
            block.seenBetween = block.seenBetween || (now > 0.3 && now < 1.0);
        }
        // Runs the event loop while waiting; a plain sleep would stop the animation as well.
        QTest::qWait(10);
    }
    for (const Block& block : blocks) {
        SCOPED_TRACE(block.name);
        EXPECT_DOUBLE_EQ(opacity(block.widget), 0.3);
        EXPECT_TRUE(block.seenBetween) << "faded, not switched";
    }

    publish("b");
    ASSERT_TRUE(waitUntil([&] {  // another track: at once
        return opacity(profile) == 1.0 && opacity(view->analysisSection()) == 1.0;
    }));
    // The same running row as before, but now it comes after track b, so the figures must be at
    // 0.3 on the very next line.
    view->setTrack(running);
    EXPECT_DOUBLE_EQ(opacity(view->analysisSection()), 0.3);
    // Ends at the first opacity other than 1.0 once the complete row is in. A chart that faded
    // would most likely be caught part of the way and miss the exact 0.3 below.
    ASSERT_TRUE(waitUntil([&] { return view->model().heavyTrack().has_value() && opacity(profile) != 1.0; }));
    EXPECT_DOUBLE_EQ(opacity(profile), 0.3);
}

TEST_F(InspectorViewTest, CurvePickerIsAPaintedCapsule)
{
    CurvePickerButton* picker = view->profileSection()->picker();
    EXPECT_EQ(picker->title(), q("vs Electronic"));  // it fits uncut at this width
    EXPECT_EQ(ui::test::toolTipText(picker->toolTip()), q("vs Electronic"));
    // A lower bound: padding on both sides, the gap and the title's width. The symbol's own width
    // comes on top, hence "at least".
    EXPECT_GE(picker->sizeHint().width(),
              2 * CurvePickerButton::kPaddingH + CurvePickerButton::kSymbolGap +
                  QFontMetrics(ui::theme::font12()).horizontalAdvance(picker->title()));
    picker->resize(picker->sizeHint());
    const QImage image = picker->grab().toImage();
    const auto scheme = ui::schemeFor(picker);
    // Half the left padding in, at half height, lies before the symbol and the text, so the pixel
    // shows the bare fill.
    EXPECT_EQ(image.pixelColor(CurvePickerButton::kPaddingH / 2, image.height() / 2), scheme->bgSurface);
    saveShot(view->profileSection(), "track-inspector-curve-picker.png");

    // At its own size a title is drawn whole; narrower, it is cut with an ellipsis.
    for (const QString& title : {q("vs Electronic"), q("vs Hip-Hop"), q("vs Techno"),
                                 q("vs Drum & Bass"), q("vs Pop"), q("vs My Reference Mix"),
                                 q("vs illiilliilli"), q("vs WWWWWWWW")}) {
        SCOPED_TRACE(title.toStdString());
        picker->setTitle(title);
        picker->resize(picker->sizeHint());
        EXPECT_EQ(picker->shownTitle(), title);
        // Twenty pixels less than the title needs, so it must be shortened; U+2026 is the single
        // ellipsis character, not three dots.
        picker->resize(picker->sizeHint().width() - 20, picker->height());
        EXPECT_TRUE(picker->shownTitle().endsWith(QChar(0x2026)));
    }
}

// The label matches are ranked anew as the library changes (an analysis that ends adds a
// track): a chart button the keyboard is on hands it to the same label's new button, and when
// no match is left, on past the section, never to nothing.
TEST_F(InspectorViewTest, AChartButtonKeepsTheKeyboardWhenTheMatchesAreRankedAnew)
{
    exec("INSERT INTO labels (id, name, rating, submission_status, created_at, updated_at) "
         "VALUES ('L1', 'Apex', 0, 'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
    labels::LabelsViewModel labels{library.manager()};
    (void)labels.load();
    ASSERT_TRUE(waitUntil([&] { return labels.labels().size() == 1; }));
    // The label's name in the track is what ties it to Apex, and the spectrum gives that label a
    // curve to compare with.
    const auto addLabelTrack = [&](const QString& id) {
        insertTrack(id, AnalysisStatus::Completed, [](Track& t) {
            t.label = q("Apex");
            t.bandSpectrum = q("[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]");
        });
    };
    for (const char* id : {"p0", "p1", "p2"}) {
        addLabelTrack(q(id));
    }
    exec("UPDATE tracks SET band_spectrum = '[0.2,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]' WHERE id = 'a'");
    await(model->reloadTracks());
    TrackInspectorView::Links links;
    links.model.library = model.get();
    links.model.pool = library.sharedPool();
    links.model.labels = &labels;
    // Replaces the fixture's view, which was made without a label store and so has no labels to
    // match. The view is a member, so publish works with the new one.
    view = std::make_unique<TrackInspectorView>(std::move(links));
    view->resize(360, 900);
    ASSERT_TRUE(ui::test::showActive(view.get()));
    publish("a");
    LabelMatchesSection* section = view->labelMatches();
    // Gives a button only while there is exactly one and it is enabled, so a moment with no row,
    // or with old and new rows side by side, reads as "not yet".
    const auto chartButton = [&]() -> QAbstractButton* {
        const QList<ChartButton*> buttons = section->findChildren<ChartButton*>();
        return buttons.size() == 1 && buttons.front()->isEnabled() ? buttons.front() : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return chartButton() != nullptr; }));
    // A QPointer turns null when its button is destroyed. That is how the wait below knows that
    // the rows were really built anew.
    const QPointer<QAbstractButton> first = chartButton();
    first->setFocus(Qt::TabFocusReason);

    addLabelTrack(q("p3"));
    await(model->reloadTracks());
    // Both conditions matter: the old button gone and its successor ready. Checking the focus in
    // between would look at a half-finished change.
    ASSERT_TRUE(waitUntil([&] { return first.isNull() && chartButton() != nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), chartButton()) << "the label's new button";

    // A label marked as deleted drops out at the next load, which leaves the section without rows
    // and the focused button without a successor.
    exec("UPDATE labels SET deleted_at = '2026-02-01T00:00:00Z'");
    (void)labels.load();
    ASSERT_TRUE(waitUntil([&] { return section->rows().empty(); }));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "the keyboard went nowhere";
    // The focus must have left the section entirely: neither the section itself nor a widget
    // inside it may hold the keyboard, and the widget that does must be visible.
    EXPECT_FALSE(section->isAncestorOf(focus) || focus == section) << focus->metaObject()->className();
    EXPECT_TRUE(focus->isVisible());
}

}  // namespace
}  // namespace quelto::inspector
