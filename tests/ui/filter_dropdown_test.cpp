#include <QAccessible>
#include <QCursor>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "ui/filter_dropdown.h"
#include "ui/filter_face.h"
#include "ui/menu_list.h"
#include "ui/painting.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/text_elide.h"
#include "ui/theme.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

struct Entry {
    QString text;
    bool checked;
    bool operator==(const Entry&) const = default;
};

// The menu as it shows when opened: entries and separators, top to bottom.
QList<std::optional<Entry>> openMenu(FilterDropdownBase& dropdown)
{
    Q_EMIT dropdown.menu()->aboutToShow();
    QList<std::optional<Entry>> entries;
    for (QAction* a : dropdown.menu()->actions()) {
        if (a->isSeparator()) {
            entries.append(std::nullopt);
        } else {
            entries.append(Entry{a->text().replace(u"&&"_s, u"&"_s), a->isChecked()});
        }
    }
    return entries;
}

void pick(FilterDropdownBase& dropdown, const QString& text)
{
    Q_EMIT dropdown.menu()->aboutToShow();
    for (QAction* a : dropdown.menu()->actions()) {
        if (a->text().replace(u"&&"_s, u"&"_s) == text) {
            a->trigger();
            return;
        }
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
}

class FilterDropdownTest : public test::UiTest {
protected:
    FilterDropdown rating{u"Rating"_s, u"All Ratings"_s, u"star"_s};
    MultiSelectFilterDropdown genre{u"Genre"_s, u"music.note"_s};

    void SetUp() override
    {
        test::UiTest::SetUp();
        rating.setOptions(QList<int>{1, 2, 3}, [](int stars) { return u"%1+ stars"_s.arg(stars); });
        genre.setOptions(QStringList{u"House"_s, u"Drum & Bass"_s, u"Techno"_s},
                         [](const QString& g) { return g; });
    }
};

TEST_F(FilterDropdownTest, EmptyOptionsGiveOnlyTheAllEntry)
{
    FilterDropdown empty(u"Key"_s, u"All Keys"_s, u"music.note"_s);
    EXPECT_EQ(openMenu(empty), (QList<std::optional<Entry>>{Entry{u"All Keys"_s, true}}));
    MultiSelectFilterDropdown multi(u"Artist"_s, u"person"_s);
    EXPECT_EQ(openMenu(multi), (QList<std::optional<Entry>>{Entry{u"All"_s, true}}));
}

TEST_F(FilterDropdownTest, SingleChoicePicksAndOnlyTheAllEntryClears)
{
    EXPECT_EQ(rating.labelText(), u"Rating"_s);
    EXPECT_FALSE(rating.isActive());
    QSignalSpy edited(&rating, &FilterDropdownBase::selectionEdited);

    pick(rating, u"2+ stars"_s);
    EXPECT_EQ(rating.selectedAs<int>(), 2);
    EXPECT_EQ(rating.labelText(), u"2+ stars"_s);
    EXPECT_TRUE(rating.isActive());
    EXPECT_EQ(openMenu(rating),
              (QList<std::optional<Entry>>{Entry{u"All Ratings"_s, false}, std::nullopt,
                                           Entry{u"1+ stars"_s, false}, Entry{u"2+ stars"_s, true},
                                           Entry{u"3+ stars"_s, false}}));

    pick(rating, u"2+ stars"_s);
    EXPECT_EQ(rating.selectedAs<int>(), 2) << "picking the picked value keeps it";
    pick(rating, u"All Ratings"_s);
    EXPECT_FALSE(rating.selected().has_value());
    EXPECT_EQ(rating.labelText(), u"Rating"_s);
    EXPECT_EQ(edited.count(), 3);
}

TEST_F(FilterDropdownTest, AValueOutsideTheOptionsShowsButChecksNothing)
{
    QSignalSpy edited(&rating, &FilterDropdownBase::selectionEdited);
    rating.setSelected(QVariant(5));
    EXPECT_EQ(edited.count(), 0) << "only the user's picks are reported";
    EXPECT_EQ(rating.labelText(), u"5+ stars"_s);
    EXPECT_TRUE(rating.isActive());
    for (const auto& entry : openMenu(rating)) {
        if (entry) {
            EXPECT_FALSE(entry->checked) << entry->text.toStdString();
        }
    }
}

TEST_F(FilterDropdownTest, MultiChoiceTogglesAndCounts)
{
    pick(genre, u"Drum & Bass"_s);
    EXPECT_EQ(genre.labelText(), u"Drum & Bass"_s) << "one value shows its name";
    pick(genre, u"House"_s);
    EXPECT_EQ(genre.labelText(), u"Genre (2)"_s);
    EXPECT_EQ(openMenu(genre),
              (QList<std::optional<Entry>>{Entry{u"All"_s, false}, std::nullopt,
                                           Entry{u"House"_s, true},
                                           Entry{u"Drum & Bass"_s, true},
                                           Entry{u"Techno"_s, false}}));
    pick(genre, u"House"_s);
    pick(genre, u"Drum & Bass"_s);
    EXPECT_TRUE(genre.selected().isEmpty());
    EXPECT_FALSE(genre.isActive());
    EXPECT_EQ(genre.labelText(), u"Genre"_s);
    EXPECT_TRUE(openMenu(genre).first()->checked);
}

TEST_F(FilterDropdownTest, TheMenuKeepsItsEntriesUntilTheOptionsChange)
{
    openMenu(rating);
    QAction* three = rating.menu()->actions().last();
    rating.setSelected(3);
    EXPECT_EQ(openMenu(rating),
              (QList<std::optional<Entry>>{Entry{u"All Ratings"_s, false}, std::nullopt,
                                           Entry{u"1+ stars"_s, false},
                                           Entry{u"2+ stars"_s, false},
                                           Entry{u"3+ stars"_s, true}}))
        << "a selection made elsewhere shows on the kept entries";
    EXPECT_EQ(rating.menu()->actions().last(), three);
    pick(rating, u"1+ stars"_s);
    EXPECT_EQ(openMenu(rating)[4], (Entry{u"3+ stars"_s, false})) << "one mark at a time";

    rating.setOptions(QList<int>{4, 5}, [](int stars) { return u"%1+ stars"_s.arg(stars); });
    EXPECT_EQ(openMenu(rating),
              (QList<std::optional<Entry>>{Entry{u"All Ratings"_s, false}, std::nullopt,
                                           Entry{u"4+ stars"_s, false},
                                           Entry{u"5+ stars"_s, false}}));
    rating.setOptions(QList<int>{}, [](int stars) { return u"%1+ stars"_s.arg(stars); });
    EXPECT_EQ(openMenu(rating).size(), 1);
}

// Filter options are set again after every change of the library; while the entries stay the
// same, the menu (and the layout it measured for thousands of texts) stays too.
TEST_F(FilterDropdownTest, TheSameOptionsAgainKeepTheMenuUntilAValueOrNameChanges)
{
    const QStringList genres{u"House"_s, u"Drum & Bass"_s, u"Techno"_s};
    openMenu(genre);
    QMenu* menu = genre.menu();
    QAction* techno = menu->actions().last();
    genre.setSelected({u"Techno"_s});
    genre.setOptions(genres, [](const QString& g) { return g; });
    EXPECT_EQ(genre.menu(), menu);
    EXPECT_EQ(openMenu(genre).last(), (Entry{u"Techno"_s, true}));
    EXPECT_EQ(genre.menu()->actions().last(), techno);

    // The same values under other names (a renamed playlist) are new entries.
    genre.setOptions(genres, [](const QString& g) { return g.toUpper(); });
    EXPECT_EQ(openMenu(genre).last(), (Entry{u"TECHNO"_s, true}));
    EXPECT_EQ(genre.labelText(), u"TECHNO"_s);
    genre.setOptions(QStringList{u"House"_s, u"Techno"_s}, [](const QString& g) { return g.toUpper(); });
    EXPECT_EQ(openMenu(genre).size(), 4);
}

TEST_F(FilterDropdownTest, ValuesOutsideTheOptionsCountUntilAllClears)
{
    genre.setSelected({u"Ambient"_s, u"Dub"_s, u"Ambient"_s});
    EXPECT_EQ(genre.selected().size(), 2) << "a set";
    EXPECT_EQ(genre.labelText(), u"Genre (2)"_s);
    EXPECT_TRUE(genre.isActive());
    pick(genre, u"Techno"_s);
    EXPECT_EQ(genre.labelText(), u"Genre (3)"_s);
    pick(genre, u"All"_s);
    EXPECT_TRUE(genre.selected().isEmpty());
}

TEST_F(FilterDropdownTest, OnlyBorderSymbolAndTextChangeWithTheState)
{
    const theme::Scheme& s = theme::nocturne();
    const filter_face::Colors off = filter_face::colors(s, false);
    const filter_face::Colors on = filter_face::colors(s, true);
    EXPECT_EQ(off.fill, s.bgSurface);
    EXPECT_EQ(on.fill, s.bgSurface);
    EXPECT_EQ(on.chevron, s.textTertiary);
    EXPECT_EQ(off.chevron, s.textTertiary);
    EXPECT_EQ(on.border, s.borderStrong);
    EXPECT_EQ(off.border, s.borderDefault);
    EXPECT_EQ(on.symbol, s.accent);
    EXPECT_EQ(off.symbol, s.textTertiary);
    EXPECT_EQ(on.text, s.textPrimary);
    EXPECT_EQ(off.text, s.textSecondary);
}

// A name widens the face up to the bound the menus cut names at; past it the face and the
// menu's entry cut it with "…" and show it whole on hover. (A 204-character label made the
// Label menu about 1,310 px wide and its face about 1,280.)
TEST_F(FilterDropdownTest, NamesWidenTheFaceUpToTheBoundAndArePastItCutAndWholeOnHover)
{
    const QString longName =
        u"Northern Lights Recordings Midnight Harbour Sessions Extended Collector Edition "
        u"Remastered Midnight Harbour Sessions Extended Collector Edition Remastered Midnight "
        u"Harbour Sessions Extended Collector Edition & Friends"_s;
    ASSERT_GT(longName.size(), 200);
    genre.setOptions(QStringList{u"House"_s, u"Progressive Melodic Deep House"_s, longName},
                     [](const QString& g) { return g; });
    const int before = genre.sizeHint().width();
    const int bounded = before - painting::textWidth(theme::font12(), genre.title()) +
                        int(kNameWidth);
    struct Case {
        QString name;
        bool cut;
    };
    for (const Case& c : {Case{u"Progressive Melodic Deep House"_s, false}, Case{longName, true}}) {
        SCOPED_TRACE(c.name.left(30).toStdString());
        genre.setSelected({c.name});
        EXPECT_GT(genre.sizeHint().width(), before + 100);
        EXPECT_LE(genre.sizeHint().width(), bounded);
        EXPECT_EQ(genre.minimumSizeHint(), genre.sizeHint()) << "never squeezed";
        EXPECT_EQ(test::toolTipOneLine(genre.toolTip()).contains(c.name), c.cut);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&genre)->text(QAccessible::Name),
                  c.name) << "announced whole";

        Q_EMIT genre.menu()->aboutToShow();
        const QAction* entry = nullptr;
        for (const QAction* a : genre.menu()->actions()) {
            if (a->isChecked() && a != genre.menu()->actions().front()) entry = a;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text().endsWith(u'…'), c.cut);
        EXPECT_LE(QFontMetricsF(genre.menu()->font()).horizontalAdvance(entry->text()), kNameWidth);
        // (An action without a tooltip of its own answers its text.)
        EXPECT_EQ(entry->toolTip() != entry->text(), c.cut);
        if (c.cut) {
            EXPECT_TRUE(test::toolTipOneLine(entry->toolTip()).contains(c.name));
        }
    }
    EXPECT_TRUE(genre.menu()->toolTipsVisible());
    EXPECT_TRUE(hasPointingHandCursor(&genre));
}

// ---- Options too many for the screen: one scrolling list in the menu ----

QStringList artistNames(int count, const QString& prefix = u"Artist "_s)
{
    QStringList names;
    for (int i = 0; i < count; ++i) names << prefix + QString::number(i);
    return names;
}

// Entry texts and marks of a menu list, as in openMenu (the divider as nullopt).
QList<std::optional<Entry>> listEntries(const MenuList& list)
{
    QList<std::optional<Entry>> entries;
    for (qsizetype i = 0; i < list.entryCount(); ++i) {
        entries.append(Entry{list.entryText(i), list.isMarked(i)});
        if (i == 0 && list.entryCount() > 1) entries.append(std::nullopt);
    }
    return entries;
}

class LongFilterDropdownTest : public test::UiTest {
protected:
    static constexpr int kArtists = 2'000;  // far taller than any screen as plain entries
    QWidget window;
    MultiSelectFilterDropdown* artist = new MultiSelectFilterDropdown(u"Artist"_s, u"person"_s);
    FilterDropdown* single = new FilterDropdown(u"Artist"_s, u"All Artists"_s, u"person"_s);

    void SetUp() override
    {
        test::UiTest::SetUp();
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(artist);
        layout->addWidget(single);
        layout->addStretch();
        window.resize(300, 200);
        artist->setOptions(artistNames(kArtists), [](const QString& a) { return a; });
        single->setOptions(artistNames(kArtists), [](const QString& a) { return a; });
        ASSERT_TRUE(test::showActive(&window));
    }
    void TearDown() override
    {
        for (FilterDropdownBase* d : {static_cast<FilterDropdownBase*>(artist),
                                      static_cast<FilterDropdownBase*>(single)}) {
            d->menu()->hide();
        }
        test::UiTest::TearDown();
    }

    // Opens the menu as the button does, without its nested event loop.
    MenuList* open(FilterDropdownBase& dropdown)
    {
        QMenu* menu = dropdown.menu();
        menu->popup(dropdown.mapToGlobal(QPoint(0, dropdown.height())));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        EXPECT_NE(dropdown.menuList(), nullptr);
        return dropdown.menuList();
    }
    // Types into the open menu as the keyboard does: to the popup's focus widget.
    static void type(QMenu* menu, Qt::Key key)
    {
        QTest::keyClick(menu->windowHandle(), key);
    }
    static void type(QMenu* menu, const QString& text)
    {
        for (QChar c : text) QTest::keyClick(menu->windowHandle(), c.toLatin1());
    }
    static void click(MenuList* list, qsizetype entry)
    {
        const QPoint at = list->visualRect(list->indexOfEntry(entry)).center();
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }
};

// The list is made, and its texts measured, in idle time after the options change: the first
// opening after a change has nothing left to fill or measure.
TEST_F(LongFilterDropdownTest, TheEntriesAreReadyBeforeTheMenuFirstOpens)
{
    artist->setOptions(artistNames(kArtists, u"Band "_s), [](const QString& a) { return a; });
    MenuList* list = artist->menuList();
    ASSERT_NE(list, nullptr) << "made with the options, not on opening";
    EXPECT_EQ(artist->menu()->actions().size(), 1) << "one entry, the list";
    EXPECT_EQ(list->entryCount(), kArtists + 1);
    EXPECT_FALSE(list->isMeasured()) << "measured later, in slices";
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->isMeasured(); }, 5000));
    const QList<std::optional<Entry>> entries = listEntries(*list);
    EXPECT_EQ(entries.mid(0, 4),
              (QList<std::optional<Entry>>{Entry{u"All"_s, false}, std::nullopt,
                                           Entry{u"Band 0"_s, false},
                                           Entry{u"Band 1"_s, false}}));
    EXPECT_EQ(entries.last(), (Entry{u"Band 1999"_s, false}));

    // The same options again keep the list and what it measured.
    artist->setOptions(artistNames(kArtists, u"Band "_s), [](const QString& a) { return a; });
    EXPECT_EQ(artist->menuList(), list);
    EXPECT_TRUE(list->isMeasured());

    // Lists that fit on the screen stay plain entries.
    artist->setOptions(artistNames(3), [](const QString& a) { return a; });
    QTest::qWait(1);
    EXPECT_EQ(artist->menuList(), nullptr);
    EXPECT_EQ(openMenu(*artist).size(), 5);
}

// A layout of the closed menu before the slices are done (a render of the window sends every
// hidden menu its pending resize) takes the widths measured so far instead of measuring every
// text in that turn; the menu is laid out again at its full width once the slices are done,
// and an opening before then measures the rest first.
TEST_F(LongFilterDropdownTest, AClosedMenuLaidOutEarlyLeavesItsTextsToTheSlices)
{
    const QString longName = u"Closed Band With A Far Longer Name Than Any Other"_s;
    // Ten thousand names, far more than one slice measures.
    const auto withLongName = [&](const QString& prefix) {
        return artistNames(10'000, prefix) + QStringList{longName};
    };
    artist->setOptions(withLongName(u"Closed "_s), [](const QString& a) { return a; });
    MenuList* list = artist->menuList();
    ASSERT_NE(list, nullptr);
    const qreal longWidth = QFontMetricsF(list->font()).horizontalAdvance(longName);
    artist->menu()->adjustSize();
    EXPECT_FALSE(list->isMeasured()) << "left to the slices";
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isMeasured(); }, 20'000));
    EXPECT_GE(artist->menu()->sizeHint().width(), longWidth) << "laid out again when measured";

    artist->setOptions(withLongName(u"Opened "_s), [](const QString& a) { return a; });
    list = artist->menuList();
    ASSERT_NE(list, nullptr);
    artist->menu()->adjustSize();
    ASSERT_FALSE(list->isMeasured());
    openMenu(*artist);
    EXPECT_TRUE(list->isMeasured());
    EXPECT_GE(artist->menu()->sizeHint().width(), longWidth) << "measured whole as it opens";
}

// A layout of a closed menu asks its list for sizes several times, and a render of the window
// lays out every hidden menu in the same turn: those asks measure no text, which is the slices'
// work, and the menu takes its full width once the slices are done.
TEST_F(LongFilterDropdownTest, SizesAskedOfAClosedMenuMeasureNoText)
{
    const QString longName = u"Asked Band With A Far Longer Name Than Any Other"_s;
    artist->setOptions(artistNames(10'000, u"Asked "_s) + QStringList{longName},
                       [](const QString& a) { return a; });
    MenuList* list = artist->menuList();
    ASSERT_NE(list, nullptr);
    // More asks than the texts would take to measure a slice at a time.
    for (int ask = 0; ask < 500; ++ask) {
        (void)list->sizeHint();
        (void)list->minimumSizeHint();
    }
    EXPECT_FALSE(list->isMeasured()) << "measured in the turn that asked";
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isMeasured(); }, 20'000));
    EXPECT_GE(artist->menu()->sizeHint().width(),
              QFontMetricsF(list->font()).horizontalAdvance(longName));
}

// Each change of the options makes a new list, which takes the widths of texts measured before
// and measures only new ones: its width is still the widest of its own texts, at its font.
TEST_F(LongFilterDropdownTest, AListMadeAgainIsAsWideAsItsOwnTextsAtItsFont)
{
    const auto widthOf = [&](const QStringList& names) {
        artist->setOptions(names, [](const QString& a) { return a; });
        MenuList* list = artist->menuList();
        EXPECT_NE(list, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->isMeasured(); }, 5000));
        return list->sizeHint().width();
    };
    const QStringList names = artistNames(kArtists, u"Band "_s);
    const int plain = widthOf(names);
    const QString longName = u"Band With A Far Longer Name Than Any Other"_s;
    const int longer = widthOf(names + QStringList{longName});
    EXPECT_GT(longer, plain);

    // The same list at a bigger font measures its texts again, at that font.
    MenuList* list = artist->menuList();
    QFont bigger = list->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 2);
    list->setFont(bigger);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isMeasured(); }, 5000));
    // As wide as the name, up to the bound the menus cut names at.
    EXPECT_GE(list->sizeHint().width(),
              std::min(QFontMetricsF(bigger).horizontalAdvance(longName), kNameWidth));

    EXPECT_EQ(widthOf(names), plain) << "a text gone takes its width with it";
}

// A name past the bound the menus cut names at is cut in the list too, and whole on hover:
// the list stays as narrow as a menu.
TEST_F(LongFilterDropdownTest, ANamePastTheBoundIsCutInTheListAndWholeOnHover)
{
    const QString longName = u"Artist The Harbour Collective"_s.leftJustified(200, u'x');
    artist->setOptions(artistNames(kArtists) << longName, [](const QString& a) { return a; });
    MenuList* list = open(*artist);
    ASSERT_NE(list, nullptr);
    EXPECT_LE(artist->menu()->width(), int(kNameWidth) + 120);
    const QModelIndex last = list->indexOfEntry(kArtists + 1);
    EXPECT_EQ(list->entryText(kArtists + 1), longName) << "typing finds it whole";
    EXPECT_TRUE(test::toolTipOneLine(last.data(Qt::ToolTipRole).toString()).contains(longName));
    EXPECT_TRUE(list->indexOfEntry(1).data(Qt::ToolTipRole).toString().isEmpty());
}

// One column no taller than the screen, scrolling to every entry, with the first entry and
// the divider first.
TEST_F(LongFilterDropdownTest, TheListIsOneScrollingColumnThatFitsTheScreen)
{
    MenuList* list = open(*artist);
    ASSERT_NE(list, nullptr);
    QMenu* menu = artist->menu();
    const QRect screen = artist->screen()->availableGeometry();
    EXPECT_LE(menu->height(), screen.height());
    EXPECT_LT(menu->width(), screen.width() / 2) << "one column";
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_EQ(list->indexAt(QPoint(4, 2)), list->indexOfEntry(0));
    type(menu, Qt::Key_End);
    EXPECT_TRUE(list->viewport()->rect().contains(
        list->visualRect(list->indexOfEntry(kArtists)).center()))
        << "the last entry scrolled into view";
    type(menu, Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(LongFilterDropdownTest, ClicksAndKeysPickAndTheMarksFollow)
{
    QSignalSpy edited(single, &FilterDropdownBase::selectionEdited);
    MenuList* list = open(*single);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isMarked(0)) << "nothing picked: the all entry";
    click(list, 3);
    EXPECT_FALSE(single->menu()->isVisible()) << "a pick closes the menu";
    EXPECT_EQ(single->selectedAs<QString>(), u"Artist 2"_s);
    EXPECT_EQ(single->labelText(), u"Artist 2"_s);
    EXPECT_EQ(edited.count(), 1);

    list = open(*single);
    EXPECT_EQ(listEntries(*list).mid(0, 5),
              (QList<std::optional<Entry>>{Entry{u"All Artists"_s, false}, std::nullopt,
                                           Entry{u"Artist 0"_s, false},
                                           Entry{u"Artist 1"_s, false},
                                           Entry{u"Artist 2"_s, true}}));
    // Down: the all entry, then past the divider to the first option.
    type(single->menu(), Qt::Key_Down);
    type(single->menu(), Qt::Key_Down);
    type(single->menu(), Qt::Key_Return);
    EXPECT_FALSE(single->menu()->isVisible());
    EXPECT_EQ(single->selectedAs<QString>(), u"Artist 0"_s);

    // Typing a name finds it, spaces included; Escape picks nothing.
    list = open(*single);
    EXPECT_TRUE(list->isMarked(1));
    EXPECT_FALSE(list->isMarked(3)) << "one mark at a time";
    type(single->menu(), u"Artist 1234"_s);
    EXPECT_EQ(list->currentIndex(), list->indexOfEntry(1235));
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));
    type(single->menu(), Qt::Key_Escape);
    EXPECT_FALSE(single->menu()->isVisible());
    EXPECT_EQ(single->selectedAs<QString>(), u"Artist 0"_s);
    EXPECT_EQ(edited.count(), 2);

    open(*single);
    type(single->menu(), u"Artist 1234"_s);
    type(single->menu(), Qt::Key_Return);
    EXPECT_EQ(single->selectedAs<QString>(), u"Artist 1234"_s);

    // Home, Up past the top, and the all entry by Space.
    open(*single);
    type(single->menu(), Qt::Key_Home);
    type(single->menu(), Qt::Key_Up);
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    type(single->menu(), Qt::Key_Space);
    EXPECT_FALSE(single->selected().has_value());
    EXPECT_EQ(single->labelText(), u"Artist"_s);
    EXPECT_EQ(edited.count(), 4);
}

// A menu as tall as the screen covers its button: the release of the click that opened it
// lands on an entry and must not pick it. Once the pointer has moved, a release picks.
TEST_F(LongFilterDropdownTest, TheReleaseOfTheOpeningClickPicksNothing)
{
    QSignalSpy edited(single, &FilterDropdownBase::selectionEdited);
    QCursor::setPos(single->mapToGlobal(single->rect().center()));
    MenuList* list = open(*single);
    ASSERT_NE(list, nullptr);
    const QPoint onEntry = list->visualRect(list->indexOfEntry(4)).center();
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, onEntry);
    EXPECT_TRUE(single->menu()->isVisible());
    EXPECT_EQ(edited.count(), 0);

    QTest::mouseMove(list->viewport(), onEntry);
    EXPECT_EQ(list->currentIndex(), list->indexOfEntry(4)) << "the entry under the pointer";
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, onEntry);
    EXPECT_FALSE(single->menu()->isVisible());
    EXPECT_EQ(single->selectedAs<QString>(), u"Artist 3"_s);
    EXPECT_EQ(edited.count(), 1);
}

TEST_F(LongFilterDropdownTest, MultiChoiceTogglesFromTheList)
{
    click(open(*artist), 2);
    click(open(*artist), 11);
    EXPECT_EQ(artist->labelText(), u"Artist (2)"_s);
    MenuList* list = open(*artist);
    EXPECT_FALSE(list->isMarked(0));
    EXPECT_TRUE(list->isMarked(2));
    EXPECT_TRUE(list->isMarked(11));
    click(list, 2);
    EXPECT_EQ(artist->selected(), (QVariantList{u"Artist 10"_s}));
    click(open(*artist), 0);
    EXPECT_TRUE(artist->selected().isEmpty());
    EXPECT_TRUE(open(*artist)->isMarked(0));
}

// Rows change while the user reads the menu: the open list stays as it is, and a pick from it
// means what it showed; the next opening shows the new options.
TEST_F(LongFilterDropdownTest, AnOpenListStaysWhileTheOptionsChange)
{
    MenuList* list = open(*single);
    QMenu* menu = single->menu();
    single->setOptions(artistNames(kArtists, u"Band "_s), [](const QString& a) { return a; });
    QTest::qWait(20);
    EXPECT_EQ(single->menu(), menu);
    EXPECT_EQ(single->menuList(), list);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(list->entryText(5), u"Artist 4"_s);
    click(list, 5);
    EXPECT_EQ(single->selectedAs<QString>(), u"Artist 4"_s) << "the entry shown, not the new fifth";

    QTest::qWait(20);
    ASSERT_NE(single->menuList(), nullptr);
    EXPECT_NE(single->menuList(), list) << "made afresh once closed, before the next opening";
    EXPECT_EQ(single->menuList()->entryText(5), u"Band 4"_s);
    EXPECT_EQ(open(*single)->entryText(5), u"Band 4"_s);
}

// The list's entries have the sizes a plain menu gives the same entries.
TEST_F(LongFilterDropdownTest, EntriesAreSizedAsAPlainMenuSizesThem)
{
    QMenu plain;
    for (const QString& text :
         {u"All"_s, u"|"_s, u"Artist 0"_s, u"Drum & Bass"_s, u"Artist 10000"_s}) {
        if (text == u"|"_s) {
            plain.addSeparator();
        } else {
            plain.addAction(QString(text).replace(u"&"_s, u"&&"_s))->setCheckable(true);
        }
    }
    plain.adjustSize();
    const QList<QAction*> actions = plain.actions();
    EXPECT_EQ(MenuList::entryHeight(&plain), plain.actionGeometry(actions[0]).height());
    EXPECT_EQ(MenuList::dividerHeight(&plain), plain.actionGeometry(actions[1]).height());

    QMenu host;
    auto* list = new MenuList(&host);
    list->setEntries(u"All"_s, {u"Artist 0"_s, u"Drum & Bass"_s, u"Artist 10000"_s});
    EXPECT_EQ(list->sizeHint(),
              QSize(plain.actionGeometry(actions[4]).width(),
                    plain.actionGeometry(actions[4]).bottom() -
                        plain.actionGeometry(actions[0]).top() + 1))
        << "as wide as the widest entry, as tall as all of them: no scroll bar";
    EXPECT_TRUE(list->isMeasured());
}

}  // namespace
}  // namespace quelto::ui
