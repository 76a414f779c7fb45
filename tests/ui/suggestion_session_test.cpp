/*
 * Checks the logic behind a text field with a suggestion list, first on SuggestionSession alone
 * and then through widgets with real key, mouse and focus events. A session is fed text, focus and
 * keys; it answers with the filtered list, the highlighted row and a KeyResult that tells whether
 * the key was used or is left to the field. Without a commit callback (value mode) a taken
 * suggestion becomes the text; with one (entry mode) it goes to the callback and the text is
 * emptied. An unfocused session offers no suggestions, so the tests focus it before they expect
 * any.
 */
#include <functional>

#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "ui/genre_token_field.h"
#include "ui/info_row.h"
#include "ui/input_box.h"
#include "ui/suggesting_info_row.h"
#include "ui/suggestion_session.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;
using Key = SuggestionSession::KeyResult;

// The order matters: filtered lists keep it, and the tests pick rows by index. "hou" is found in
// three entries, "te" in two with Techno first, and "deep" in one.
const QStringList kGenres{u"House"_s, u"Deep House"_s, u"Techno"_s, u"Tech House"_s};

TEST(SuggestionSession, ShowsContainingSuggestionsButNotAnExactMatch)
{
    SuggestionSession s(kGenres, false);
    s.setText(u"hou"_s);
    EXPECT_TRUE(s.filteredSuggestions().isEmpty()) << "unfocused";
    s.setFocused(true);
    // Blanks around the text and its case are ignored, so this matches the same entries as "hou".
    s.setText(u" HOU "_s);
    EXPECT_EQ(s.filteredSuggestions(), (QStringList{u"House"_s, u"Deep House"_s, u"Tech House"_s}));
    s.setText(u"house"_s);
    // "house" equals House apart from case, so that entry would add nothing and is left out; the
    // longer names that contain it stay.
    EXPECT_EQ(s.filteredSuggestions(), (QStringList{u"Deep House"_s, u"Tech House"_s}));
    QStringList twelve;
    for (int i = 0; i < 12; ++i) twelve << u"Mix %1"_s.arg(i);
    SuggestionSession many(twelve, false);
    many.setFocused(true);
    many.setText(u"mix"_s);
    // All twelve entries contain "mix", but the list stops at eight: Mix 0 to Mix 7.
    EXPECT_EQ(many.filteredSuggestions(), twelve.mid(0, 8));
}

TEST(SuggestionSession, ArrowsBrowseFromAnEmptyField)
{
    SuggestionSession s(kGenres, false);
    s.setFocused(true);
    EXPECT_TRUE(s.filteredSuggestions().isEmpty());
    // With `false` as the second argument, focus alone opens nothing. The first Down opens the
    // whole list and highlights row 0 instead of stepping on to row 1.
    EXPECT_EQ(s.downArrow(), Key::Handled);
    EXPECT_EQ(s.filteredSuggestions(), kGenres);
    EXPECT_EQ(s.highlightedIndex(), 0);
    // Six presses are more than the three steps from row 0 to row 3, so a highlight that wrapped
    // round would end elsewhere.
    for (int i = 0; i < 6; ++i) s.downArrow();
    EXPECT_EQ(s.highlightedIndex(), 3) << "stops at the last row";
    for (int i = 0; i < 6; ++i) s.upArrow();
    EXPECT_EQ(s.highlightedIndex(), 0) << "stops at the first row";

    // With nothing to offer, whether the list is empty or no entry matches, the arrows are ignored
    // and left to the field.
    SuggestionSession none({}, false);
    none.setFocused(true);
    EXPECT_EQ(none.downArrow(), Key::Ignored);
    SuggestionSession noMatch(kGenres, false);
    noMatch.setFocused(true);
    noMatch.setText(u"zzz"_s);
    EXPECT_EQ(noMatch.downArrow(), Key::Ignored);
    EXPECT_EQ(noMatch.upArrow(), Key::Ignored);
}

TEST(SuggestionSession, ValueModeTakesWithReturnAndKeepsItOnLeaving)
{
    SuggestionSession s(kGenres, false);
    s.setFocused(true);
    s.setText(u"hou"_s);
    EXPECT_EQ(s.highlightedIndex(), 0);
    EXPECT_EQ(s.returnKey(), Key::Handled);
    EXPECT_EQ(s.text(), u"House"_s);
    // The list follows the new text at once: House is now an exact match and drops out, and the
    // highlight starts again at row 0, which is Deep House.
    EXPECT_EQ(s.filteredSuggestions(), (QStringList{u"Deep House"_s, u"Tech House"_s}));
    EXPECT_EQ(s.highlightedIndex(), 0);
    // Deep House is highlighted at this point, yet leaving does not take it.
    s.setFocused(false);
    EXPECT_EQ(s.text(), u"House"_s);
}

// Leaving the field keeps what was typed, whether the list showed, closed again or never
// showed, in both modes; only Escape puts the start text back.
TEST(SuggestionSession, LeavingKeepsTheTypedText)
{
    // One way of filling the field before leaving it. The last entry of `typed` is the text that
    // has to remain.
    struct Case {
        const char* name;
        QStringList typed;  // each a whole text, in order
        bool entryMode;
    };
    // "dee" finds Deep House, while "deep tech" and "zzz" find nothing. The emptied case shows
    // that an empty text is kept too and does not bring the start text back.
    const Case cases[] = {
        {"list showing", {u"dee"_s}, false},
        {"list showed, then closed", {u"dee"_s, u"deep tech"_s}, false},
        {"list never showed", {u"zzz"_s}, false},
        {"emptied", {u"dee"_s, QString()}, false},
        {"entry box with the list showing", {u"tec"_s}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int commits = 0;
        // An empty Commit gives value mode and a callable one entry mode. The counter is declared
        // before the session because the callback holds a reference to it.
        SuggestionSession s(kGenres, false,
                            c.entryMode ? SuggestionSession::Commit([&](const QString&) { ++commits; })
                                        : SuggestionSession::Commit());
        // Set before the focus, so this is the start text. A session that reverted on leaving
        // would end with Techno and fail the check below.
        s.setText(c.entryMode ? QString() : u"Techno"_s);
        s.setFocused(true);
        for (const QString& text : c.typed) s.setText(text);
        s.setFocused(false);
        EXPECT_EQ(s.text(), c.typed.last());
        EXPECT_TRUE(s.filteredSuggestions().isEmpty());
        EXPECT_EQ(commits, 0) << "leaving commits nothing";
    }
}

TEST(SuggestionSession, ReturnWithoutHighlightIsLeftToTheField)
{
    SuggestionSession s(kGenres, false);
    s.setFocused(true);
    s.setText(u"zzz"_s);
    // No entry matches, so no row is highlighted and there is nothing to take. Compare entry mode,
    // where Return commits typed text that matches nothing.
    EXPECT_EQ(s.returnKey(), Key::Ignored);
    EXPECT_EQ(s.text(), u"zzz"_s);
}

TEST(SuggestionSession, EntryModeCommitsAndReopens)
{
    QStringList committed;
    // `true` as the second argument opens the first suggestions as soon as the empty field gets
    // the focus, with no need for an arrow key.
    SuggestionSession s(kGenres, true, [&](const QString& t) { committed << t; });
    s.setFocused(true);
    EXPECT_EQ(s.filteredSuggestions(), kGenres);
    EXPECT_EQ(s.highlightedIndex(), 0);
    EXPECT_EQ(s.returnKey(), Key::Handled);
    EXPECT_EQ(committed, QStringList{u"House"_s});
    EXPECT_TRUE(s.filteredSuggestions().isEmpty()) << "text unchanged, so the list stays shut";
    EXPECT_TRUE(s.isFocused());

    s.setText(u"   "_s);  // blanks into the closed list open the first suggestions
    EXPECT_EQ(s.highlightedIndex(), 0);
    s.returnKey();
    EXPECT_EQ(committed.last(), u"House"_s) << "blanks only: the first suggestion";

    s.setText(u"te"_s);
    // "te" highlights Techno, which is committed. Clearing the field then changes the text from
    // "te" to empty, and that change reopens the list; after the first commit above the text was
    // already empty, so nothing changed.
    EXPECT_EQ(s.returnKey(), Key::Handled);
    EXPECT_EQ(committed.last(), u"Techno"_s);
    EXPECT_EQ(s.text(), QString());
    EXPECT_EQ(s.filteredSuggestions(), kGenres) << "emptied text reopens the first suggestions";
    EXPECT_EQ(s.highlightedIndex(), 0);

    s.setText(u"  my tag "_s);
    // "my tag" matches no suggestion, so no row is highlighted and Return commits the typed text
    // itself.
    EXPECT_EQ(s.returnKey(), Key::Handled);
    EXPECT_EQ(committed.last(), u"my tag"_s) << "typed text is trimmed";
    s.setText(u" Deep"_s);
    // " Deep" leaves Deep House as the only row, so index 0 is that entry. A click commits the
    // whole suggestion, not the part typed so far.
    s.click(0);
    EXPECT_EQ(committed.last(), u"Deep House"_s) << "a taken suggestion is unchanged";
}

TEST(SuggestionSession, EntryModeWithoutBrowsingIgnoresBlankReturn)
{
    int commits = 0;
    SuggestionSession s(kGenres, false, [&](const QString&) { ++commits; });
    s.setFocused(true);
    s.setText(u"   "_s);
    // Without browsing, blanks open no list, so no row is highlighted; trimmed, the text is empty,
    // so there is nothing to commit either.
    EXPECT_EQ(s.returnKey(), Key::Ignored);
    EXPECT_EQ(commits, 0);
}

TEST(SuggestionSession, EscapeRevertsAndKeepsTheFocus)
{
    SuggestionSession s(kGenres, false);
    s.setText(u"Techno"_s);
    s.setFocused(true);
    // Escape goes back to the text held when the field got the focus. While that is still the
    // text, the key is ignored and left to others.
    EXPECT_EQ(s.escapeKey(), Key::Ignored) << "nothing to undo";
    s.setText(u"hou"_s);
    EXPECT_EQ(s.escapeKey(), Key::Handled);
    EXPECT_EQ(s.text(), u"Techno"_s);
    EXPECT_TRUE(s.isFocused());
    EXPECT_TRUE(s.filteredSuggestions().isEmpty());
}

// Gives each test a window with a column layout. Widgets added to the layout become children of
// the window and are deleted with it.
class SuggestingRowTest : public test::UiTest {
protected:
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
};

TEST_F(SuggestingRowTest, KeysDriveTheListInTheWidget)
{
    auto* row = new SuggestingInfoRow(u"Genre"_s, kGenres, 56, {}, false);
    layout->addWidget(row);
    window.resize(400, 300);
    ASSERT_TRUE(test::showActive(&window));
    QLineEdit* edit = row->lineEdit();
    edit->setFocus();
    QApplication::processEvents();
    QSignalSpy edited(row, &SuggestingInfoRow::textEdited);
    QTest::keyClicks(edit, u"hou"_s);
    EXPECT_TRUE(row->suggestionList()->isVisible());
    EXPECT_EQ(row->suggestionList()->highlighted(), 0);
    // "hou" lists House, Deep House and Tech House, so one step down from row 0 reaches Deep
    // House.
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(row->suggestionList()->highlighted(), 1);
    QTest::keyClick(edit, Qt::Key_Return);
    // The row, its line edit and the last reported edit must agree after a suggestion is taken; a
    // listener that only follows textEdited would otherwise miss it.
    EXPECT_EQ(row->text(), u"Deep House"_s);
    EXPECT_EQ(edit->text(), u"Deep House"_s);
    EXPECT_EQ(edited.last().at(0).toString(), u"Deep House"_s);
    // The typed letter makes "Deep Housex". Escape returns to the suggestion taken before, not to
    // the empty text the field had when it got the focus: taking a suggestion sets a new start
    // text.
    QTest::keyClicks(edit, u"x"_s);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), u"Deep House"_s);
    QApplication::processEvents();
    // 64 is the label column of 56 plus a gap of 8, so the list starts where the input box does.
    // Both positions are mapped to the window to be comparable.
    EXPECT_EQ(row->suggestionList()->mapTo(&window, QPoint(0, 0)).x() - row->mapTo(&window, QPoint(0, 0)).x(), 64);
}

// A value typed past a moment with suggestions ("12" offers "120", "125") is kept when the focus
// moves on by Tab, and the last edit reported is the typed value.
TEST_F(SuggestingRowTest, TabKeepsATypedValueThatHadSuggestions)
{
    const QStringList bpms{u"120"_s, u"125"_s, u"128"_s};
    auto* row = new SuggestingInfoRow(u"BPM"_s, bpms, 56, {}, false);
    auto* next = new QLineEdit;
    layout->addWidget(row);
    layout->addWidget(next);
    window.resize(400, 300);
    ASSERT_TRUE(test::showActive(&window));
    row->setText(u"128"_s);
    QLineEdit* edit = row->lineEdit();
    edit->setFocus();
    QApplication::processEvents();
    // The old value 128 is selected so that typing replaces it instead of adding to it.
    edit->selectAll();
    QSignalSpy edited(row, &SuggestingInfoRow::textEdited);
    QTest::keyClicks(edit, u"12"_s);
    EXPECT_TRUE(row->suggestionList()->isVisible());
    // "123" is in none of the values, so the suggestions are gone by the time Tab is pressed. A
    // revert would show 128, and taking the first suggestion would show 120.
    QTest::keyClicks(edit, u"3.5"_s);
    QTest::keyClick(edit, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(row->text(), u"123.5"_s);
    EXPECT_EQ(edit->text(), u"123.5"_s);
    ASSERT_FALSE(edited.isEmpty());
    EXPECT_EQ(edited.last().at(0).toString(), u"123.5"_s);
}

// A field with a suggestion list inside a scroll area (the inspectors): a click on a suggestion
// takes it and leaves the keyboard focus in the field. The scroll area takes focus on a click, so
// a click that reached it would end the field's session and close the list under the pointer.
TEST_F(SuggestingRowTest, AClickOnASuggestionInAScrollAreaTakesIt)
{
    // What the shared steps need from each kind of field. `taken` reads the result in the widget's
    // own way: the row's text, or the raw string of the token field.
    struct Field {
        const char* name;
        QWidget* widget;
        QLineEdit* edit;
        SuggestionList* list;
        std::function<QString()> taken;
    };
    auto* row = new SuggestingInfoRow(u"Genre"_s, kGenres, 56, {}, false);
    auto* tokens = new GenreTokenField(kGenres, {}, u"Add genre…"_s);
    const Field fields[] = {
        {"SuggestingInfoRow", row, row->lineEdit(), row->suggestionList(), [row] { return row->text(); }},
        {"GenreTokenField", tokens, tokens->inputEdit(), tokens->suggestionList(),
         [tokens] { return tokens->rawString(); }},
    };
    auto* scroll = new QScrollArea;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    for (const Field& field : fields) {
        column->addWidget(field.widget);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll);
    window.resize(400, 500);
    ASSERT_TRUE(test::showActive(&window));
    ASSERT_TRUE(scroll->focusPolicy() & Qt::ClickFocus) << "the case this guards against";
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        field.edit->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field.edit, u"hou"_s);
        // Settles which entry row 1 is before the click, and stops here if the list is not as
        // expected.
        ASSERT_EQ(field.list->items(), (QStringList{u"House"_s, u"Deep House"_s, u"Tech House"_s}));
        QApplication::processEvents();  // the list is laid out before anyone can click it
        // Finds the widget that a real click at this point would hit. Sending the click there
        // matters, because Qt passes a mouse event that a widget does not accept on to its
        // parents, and so up to the scroll area.
        QWidget* target = field.list->childAt(field.list->rowRect(1).center());
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton);
        EXPECT_EQ(field.taken(), u"Deep House"_s);
        EXPECT_TRUE(field.edit->hasFocus());
    }
}

TEST_F(SuggestingRowTest, AccessibleNameFallsBackToPlaceholderThenTag)
{
    // The label wins even though a placeholder is set too; without a label the placeholder is
    // used, and without either the name is "Tag".
    SuggestingInfoRow labelled(u"Genre"_s, {}, 56, u"Add tag…"_s, true);
    SuggestingInfoRow tagBox({}, {}, 0, u"Add tag…"_s, true, [](const QString&) {});
    SuggestingInfoRow bare({}, {}, 0, {}, true, [](const QString&) {});
    EXPECT_EQ(labelled.lineEdit()->accessibleName(), u"Genre"_s);
    EXPECT_EQ(tagBox.lineEdit()->accessibleName(), u"Add tag…"_s);
    EXPECT_EQ(bare.lineEdit()->accessibleName(), u"Tag"_s);
}

TEST_F(SuggestingRowTest, InfoRowLaysOutItsColumnsAndReportsEdits)
{
    auto* plain = new InfoRow(u"Title"_s, 56);
    auto* button = new QWidget;
    // A plain QWidget has no size hint, so the fixed size tells the layout how much room to keep.
    button->setFixedSize(22, 22);
    auto* linked = new InfoRow(u"A very long label indeed"_s, 56, button);
    layout->addWidget(plain);
    layout->addWidget(linked);
    window.resize(400, 200);
    ASSERT_TRUE(test::showActive(&window));
    EXPECT_EQ(plain->inputBox()->x(), 64);
    EXPECT_EQ(linked->inputBox()->x(), 64) << "a long label does not move the field";
    EXPECT_EQ(plain->inputBox()->geometry().right(), plain->width() - 1);
    // geometry().right() is the last pixel inside the box, hence the extra 1: with the box ending
    // at pixel 361 and the button at 370, the gap is 370 - 361 - 1 = 8.
    EXPECT_EQ(button->x() - linked->inputBox()->geometry().right() - 1, 8);
    EXPECT_EQ(plain->lineEdit()->accessibleName(), u"Title"_s);

    QSignalSpy edited(plain, &InfoRow::textEdited);
    QTest::keyClicks(plain->lineEdit(), u"ab"_s);
    EXPECT_EQ(edited.count(), 2);
    // Text set from code is shown but not reported as an edit, so the count stays at the two typed
    // letters.
    plain->setText(u"from outside"_s);
    EXPECT_EQ(plain->lineEdit()->text(), u"from outside"_s);
    EXPECT_EQ(edited.count(), 2);
}

}  // namespace
}  // namespace quelto::ui
