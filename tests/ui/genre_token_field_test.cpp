/*
 * Checks how a comma-separated genre string is read, changed and matched, first through the plain
 * functions of genre_tokens, then through GenreTokenField driven by keys and clicks. The widget
 * tests share a shown window with the input focused, three suggestions and "house" locked. After a
 * step they compare the raw string with the chips or with the text left in the input, since a
 * commit has to move text from one to the other.
 */
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "labels/label_editing.h"
#include "support/name_pairs.h"
#include "ui/genre_token_field.h"
#include "ui/genre_tokens.h"
#include "ui/input_box.h"
#include "ui/tag_chip.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;
namespace gt = genre_tokens;

TEST(GenreTokens, ReadingAndWritingNormalise)
{
    // Reading trims the pieces and drops empty ones but leaves their spelling alone: "house" stays
    // in lower case.
    EXPECT_EQ(gt::tokens(u"Techno,house,, Deep House "_s),
              (QStringList{u"Techno"_s, u"house"_s, u"Deep House"_s}));
    // Adding rewrites the separators as a comma and a space, and only the new token gets title
    // case.
    EXPECT_EQ(gt::addToken(u"Techno,house,, Deep House "_s, u"minimal"_s, {}),
              u"Techno, house, Deep House, Minimal"_s);
    EXPECT_TRUE(gt::tokens(u" , ,"_s).isEmpty());
    EXPECT_EQ(gt::join({}), QString());
}

TEST(GenreTokens, TitleCaseAndSuggestionSpelling)
{
    struct Case { QString in, out; };
    // A letter is raised at the start, after a space or after a digit ("90S"), but not after a
    // hyphen or an ampersand ("Hip-hop", "R&b"). Runs of spaces are kept.
    const Case cases[] = {{u"deep house"_s, u"Deep House"_s}, {u"HIP-HOP"_s, u"Hip-hop"_s},
                          {u"r&b"_s, u"R&b"_s},              {u"uk garage"_s, u"Uk Garage"_s},
                          {u"90s house"_s, u"90S House"_s},  {u"a  b"_s, u"A  B"_s},
                          {u"DRUM & BASS"_s, u"Drum & Bass"_s},
                          // The final sigma where a Greek word ends, in any word of the text.
                          {u"ΤΕΧΝΟ ΟΔΟΣ"_s, u"Τεχνο Οδος"_s}, {u"ΟΔΟΣ-ΝΥΞ"_s, u"Οδος-νυξ"_s},
                          {u"ΣΑΣ  ΣΑΣ"_s, u"Σας  Σας"_s}};
    for (const Case& c : cases) EXPECT_EQ(gt::titleCased(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(gt::canonicalToken(u" drum & bass "_s, {u"Drum & Bass"_s}), u"Drum & Bass"_s);
    EXPECT_EQ(gt::canonicalToken(u"drum & bass"_s, {}), u"Drum & Bass"_s);
    // A suggestion that matches apart from case wins over title case, which would have given
    // "Dnb".
    EXPECT_EQ(gt::canonicalToken(u"dnb"_s, {u"DnB"_s}), u"DnB"_s);
    EXPECT_EQ(gt::canonicalToken(u"   "_s, {}), QString());
}

TEST(GenreTokens, AddRemoveAndLocks)
{
    // std::nullopt means that the edit was refused: here for a duplicate, then for blank text, and
    // below for a locked genre.
    EXPECT_EQ(gt::addToken(u"House"_s, u"house"_s, {}), std::nullopt) << "duplicate";
    EXPECT_EQ(gt::addToken(u"House"_s, u"  "_s, {}), std::nullopt);
    // Removal takes out both spellings of the genre, not just the first match.
    EXPECT_EQ(gt::removeToken(u"House, house, Techno"_s, u"house"_s, {}), u"Techno"_s);
    EXPECT_EQ(gt::removeToken(u"Techno, House"_s, u"House"_s, {u"house"_s}), std::nullopt);
}

// A genre is one genre however its letters' case is written, a Greek final sigma included: the
// table every comparison of names runs over.
TEST(GenreTokens, NamePairsAreOneGenreOrTwo)
{
    for (const testing_support::NamePair& p : testing_support::namePairs()) {
        // Both orders are tried, because the answer must not depend on which spelling was there
        // first.
        for (const auto& [x, y] : {std::pair{p.a, p.b}, std::pair{p.b, p.a}}) {
            SCOPED_TRACE(std::string(p.why) + ": " + x.toStdString() + " / " + y.toStdString());
            EXPECT_EQ(gt::addToken(x, y, {}).has_value(), !p.same);
            // For a match the spelling in the suggestion list is returned; otherwise y is only
            // title-cased.
            EXPECT_EQ(gt::canonicalToken(y, {x}), p.same ? x : gt::titleCased(y));
            EXPECT_EQ(gt::removeToken(x + u", Dub"_s, y, {}), p.same ? u"Dub"_s : x + u", Dub"_s);
            // Locked genres are the folded genres of the label's tracks.
            storage::Track onLabel;
            // The locks come from a real track through lockedGenresOfLabel, so its folding and
            // that of isLocked have to agree.
            onLabel.label = u"L"_s;
            onLabel.genre = x;
            const QSet<QString> locked = labels::lockedGenresOfLabel(std::vector{onLabel}, u"L"_s);
            EXPECT_EQ(gt::isLocked(y, locked), p.same);
            const QStringList suggestions{u"Dub "_s + y};
            // The typed "d" matches the suggestion either way, so the list is empty only if "Dub
            // x" in the raw string counts as the same genre.
            EXPECT_EQ(gt::filteredSuggestions(u"d"_s, true, suggestions, u"Dub "_s + x).isEmpty(),
                      p.same);
        }
    }
}

TEST(GenreTokens, SuggestionsAndCommas)
{
    const QStringList s{u"Deep House"_s, u"House"_s, u"Techno"_s};
    // The text may match anywhere in a name, so "hou" finds "Deep House" as well as "House".
    EXPECT_EQ(gt::filteredSuggestions(u"hou"_s, true, s, {}), (QStringList{u"Deep House"_s, u"House"_s}));
    EXPECT_EQ(gt::filteredSuggestions(u" HOU "_s, true, s, {}), (QStringList{u"Deep House"_s, u"House"_s}));
    // A genre already in the raw string is not offered again, whatever its case.
    EXPECT_EQ(gt::filteredSuggestions(u"hou"_s, true, s, u"house"_s), QStringList{u"Deep House"_s});
    EXPECT_TRUE(gt::filteredSuggestions(u"hou"_s, false, s, {}).isEmpty());
    EXPECT_TRUE(gt::filteredSuggestions(u"   "_s, true, s, {}).isEmpty());
    QStringList many;
    for (int i = 0; i < 12; ++i) many << u"Genre %1"_s.arg(i);
    // All twelve names match; the list stops at the first eight and keeps their order.
    EXPECT_EQ(gt::filteredSuggestions(u"genre"_s, true, many, {}), many.mid(0, 8));

    // Pieces followed by a comma become tokens. What comes after the last comma is handed back
    // untouched, leading space included, as text still being typed.
    auto r = gt::commitCommaPieces({}, u"techno, house, minimal"_s, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->raw, u"Techno, House"_s);
    EXPECT_EQ(r->remainder, u" minimal"_s);
    // A lone comma yields a result with nothing in it, so the comma is swallowed; text without a
    // comma yields no result at all, as checked last.
    r = gt::commitCommaPieces({}, u","_s, {});
    EXPECT_EQ(r->raw, QString());
    EXPECT_EQ(r->remainder, QString());
    r = gt::commitCommaPieces({}, u"rock,rock,"_s, {});
    EXPECT_EQ(r->raw, u"Rock"_s) << "a repeat within one paste is skipped";
    EXPECT_FALSE(gt::commitCommaPieces({}, u"rock"_s, {}));
}

class GenreTokenFieldTest : public test::UiTest {
protected:
    QWidget window;
    // The initialisers run in declaration order: the field needs the window, and the edit needs
    // the field.
    GenreTokenField* field =
        new GenreTokenField({u"Deep House"_s, u"House"_s, u"Techno"_s}, {u"house"_s},
                            u"Add genre…"_s, &window);
    QLineEdit* edit = field->inputEdit();

    void SetUp() override
    {
        test::UiTest::SetUp();
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addStretch();
        window.resize(360, 240);
        // The focus only reaches the input in an active window, and the suggestion list follows
        // that focus.
        ASSERT_TRUE(test::showActive(&window));
        edit->setFocus();
        QApplication::processEvents();
    }
    QStringList chipLabels() const
    {
        QStringList out;
        for (TagChip* chip : field->chips()) out << chip->label();
        return out;
    }
};

TEST_F(GenreTokenFieldTest, EnterCommaAndBackspace)
{
    QSignalSpy edited(field, &GenreTokenField::rawStringEdited);
    QTest::keyClicks(edit, u"rock,"_s);
    EXPECT_EQ(field->rawString(), u"Rock"_s);
    EXPECT_EQ(field->input(), QString());
    QTest::keyClicks(edit, u"drum & bass"_s);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(field->rawString(), u"Rock, Drum & Bass"_s);
    EXPECT_EQ(field->input(), QString());
    QTest::keyClicks(edit, u"ROCK"_s);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(field->rawString(), u"Rock, Drum & Bass"_s) << "a duplicate is dropped";
    EXPECT_EQ(field->input(), QString());
    // With the input empty, Backspace removes the last token instead of a character.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(field->rawString(), u"Rock"_s);
    // The three changes are "Rock", "Rock, Drum & Bass" and "Rock" again; the dropped duplicate
    // emits nothing.
    EXPECT_EQ(edited.count(), 3);
    EXPECT_EQ(edited.last().at(0).toString(), u"Rock"_s);
}

// Typed in capitals, each character a key press: a Greek genre commits in title case with the
// final sigma at each word's end, as a Greek writer spells it.
TEST_F(GenreTokenFieldTest, AGreekGenreTypedInCapitals)
{
    const auto type = [this](const QString& text) {
        for (const QChar c : text) {
            // QLineEdit inserts the text an event carries, so the key code can stay unknown for
            // letters outside the Latin alphabet.
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    };
    // The comma arrives with an unknown key code too and still commits, so committing must depend
    // on the text, not on the key.
    type(u"ΤΕΧΝΟ ΟΔΟΣ,"_s);
    EXPECT_EQ(field->rawString(), u"Τεχνο Οδος"_s);
    type(u"ΟΔΟΣ-ΝΥΞ"_s);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(field->rawString(), u"Τεχνο Οδος, Οδος-νυξ"_s);
    EXPECT_EQ(chipLabels(), (QStringList{u"Τεχνο Οδος"_s, u"Οδος-νυξ"_s}));
}

TEST_F(GenreTokenFieldTest, LockedGenresStay)
{
    field->setRawString(u"Techno, House"_s);
    EXPECT_EQ(chipLabels(), (QStringList{u"Techno"_s, u"House"_s}));
    EXPECT_FALSE(field->chips()[1]->isRemovable());
    EXPECT_EQ(field->chips()[1]->toolTip(), u"Auto-synced from a track on this label"_s);
    EXPECT_TRUE(field->chips()[0]->isRemovable());
    // "House" comes last but is locked, so Backspace passes over it and takes "Techno".
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(field->rawString(), u"House"_s);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(field->rawString(), u"House"_s) << "only locked genres are left";
}

TEST_F(GenreTokenFieldTest, SuggestionsFollowFocusAndAClickTakesOne)
{
    QTest::keyClicks(edit, u"hou"_s);
    EXPECT_EQ(field->suggestionList()->items(), (QStringList{u"Deep House"_s, u"House"_s}));
    EXPECT_TRUE(field->suggestionList()->isVisible());
    QApplication::processEvents();  // the list is laid out before anyone can click it
    QWidget* row = field->suggestionList()->childAt(field->suggestionList()->rowRect(0).center());
    ASSERT_NE(row, nullptr);
    // A row that took the focus on a click would pull it from the input, and the list hides when
    // the input loses it.
    EXPECT_EQ(row->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(field->rawString(), u"Deep House"_s);
    EXPECT_EQ(field->input(), QString());
    EXPECT_TRUE(edit->hasFocus());
    QTest::keyClicks(edit, u"hou"_s);
    // "Deep House" is now a token, which leaves only "House" to offer.
    EXPECT_EQ(field->suggestionList()->items(), QStringList{u"House"_s});
    // Gives the focus somewhere else to go within the same window.
    QWidget elsewhere(&window);
    elsewhere.setFocusPolicy(Qt::StrongFocus);
    elsewhere.show();
    elsewhere.setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(field->suggestionList()->isHidden());
}

TEST_F(GenreTokenFieldTest, RemovingAChipByItsButton)
{
    field->setRawString(u"Techno, Minimal"_s);
    QApplication::processEvents();
    QTest::mouseClick(field->chips()[0]->removeButton(), Qt::LeftButton);
    EXPECT_EQ(field->rawString(), u"Minimal"_s);
    QApplication::processEvents();  // the old chips go later
    EXPECT_EQ(chipLabels(), QStringList{u"Minimal"_s});
}

}  // namespace
}  // namespace quelto::ui
