#include <QAccessible>
#include <QMenu>
#include <QSignalSpy>

#include "ui/filter_dropdown.h"
#include "ui/filter_face.h"
#include "ui/pointing_hand_cursor.h"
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

TEST_F(FilterDropdownTest, LongNamesWidenTheControlAndAreAnnounced)
{
    const int before = genre.sizeHint().width();
    genre.setSelected({u"Progressive Melodic Deep House"_s});
    EXPECT_GT(genre.sizeHint().width(), before + 100);
    EXPECT_EQ(genre.minimumSizeHint(), genre.sizeHint()) << "never squeezed";
    EXPECT_TRUE(hasPointingHandCursor(&genre));
    genre.setSelected({u"Drum & Bass"_s});
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&genre)->text(QAccessible::Name),
              u"Drum & Bass"_s);
}

}  // namespace
}  // namespace quelto::ui
