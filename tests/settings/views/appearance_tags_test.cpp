/*
 * Drives the appearance and tags panes with clicks and key presses, then checks what reaches the
 * preferences or the link callbacks. The appearance tests build a theme manager and a pane over
 * the fixture's preferences, click an option row and read back the stored value and the marked
 * row. The tags tests feed the pane from a vector in the fixture. Editing that vector is not
 * enough: the test must also call the observer captured from the pane. Deleting a tag only records
 * its id, so a test takes the row out of the vector itself.
 */
#include <QMouseEvent>

#include "platform/preferences.h"
#include "settings/keys.h"
#include "settings/views/appearance_pane.h"
#include "settings/views/tags_pane.h"
#include "settings_test_support.h"
#include "ui/system_colors.h"
#include "ui/theme_manager.h"

namespace quelto::settings::views {
namespace {

using namespace Qt::StringLiterals;


class AppearancePaneTest : public test::SettingsPaneTest {
protected:
    // The theme managers are locals built from this object, so as a fixture member it outlives
    // them.
    test::FixedSystemColors colors;
    void TearDown() override
    {
        test::SettingsPaneTest::TearDown();
        // The palette belongs to the application and not to one test, so a scheme applied here
        // would carry over into the next test. Setting a default-constructed palette drops it.
        QApplication::setPalette(QPalette());
    }
    // Collects every selected index instead of stopping at the first, so comparing with a
    // one-element list also proves that no other row is marked. If rows 0 and 3 were both marked,
    // the result would be {0, 3} and the check against {3} would fail.
    static QList<int> marked(const QList<AppearanceOption*>& rows)
    {
        QList<int> out;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i]->isSelectedOption()) {
                out.append(i);
            }
        }
        return out;
    }
};

TEST_F(AppearancePaneTest, SchemesWithTheirOwnAccentsAndOneMark)
{
    ui::ThemeManager themes(prefs, colors);
    AppearancePane pane(prefs, themes);
    // Stops the test on a wrong count, because the loop below indexes rows 0 to 5 directly.
    ASSERT_EQ(pane.themeRows().size(), 6);
    QStringList titles;
    for (int i = 0; i < 6; ++i) {
        titles.append(pane.themeRows()[i]->text());
        // Row i is compared with scheme i, so the rows have to stand in the order of
        // ui::theme::all().
        EXPECT_EQ(pane.themeRows()[i]->swatch(), ui::theme::all()[i].accent);
    }
    EXPECT_EQ(titles.front(), ui::theme::all().front().displayName);
    EXPECT_EQ(titles[1], QStringLiteral("Pulse (Dark)"));
    // The test has stored no scheme yet, so the first row carries the mark.
    EXPECT_EQ(marked(pane.themeRows()), QList<int>{0});

    pane.themeRows()[3]->click();  // Open Air
    EXPECT_EQ(prefs.stringValue(kThemeId.toString()), QStringLiteral("openair"));
    EXPECT_EQ(marked(pane.themeRows()), QList<int>{3});
    EXPECT_EQ(ui::applicationScheme()->id, QStringLiteral("openair"));
    // The swatches keep their schemes' accents under the new scheme.
    EXPECT_EQ(pane.themeRows()[0]->swatch(), ui::theme::nocturne().accent);
}

TEST_F(AppearancePaneTest, UnknownWidthReadsNarrowUntilAWidthIsPicked)
{
    // Matches neither row. The pane falls back to marking Narrow but must leave the stored text
    // alone, so "huge" is still there until a click replaces it with "wide".
    prefs.setValue(kInspectorWidth.toString(), QStringLiteral("huge"));
    ui::ThemeManager themes(prefs, colors);
    AppearancePane pane(prefs, themes);
    ASSERT_EQ(pane.widthRows().size(), 2);
    EXPECT_EQ(pane.widthRows()[0]->text(), QStringLiteral("Narrow"));
    EXPECT_EQ(marked(pane.widthRows()), QList<int>{0});
    EXPECT_EQ(prefs.stringValue(kInspectorWidth.toString()), QStringLiteral("huge"));
    pane.widthRows()[1]->click();
    EXPECT_EQ(prefs.stringValue(kInspectorWidth.toString()), QStringLiteral("wide"));
    EXPECT_EQ(marked(pane.widthRows()), QList<int>{1});
}

class TagsPaneTest : public test::SettingsPaneTest {
protected:
    std::vector<TagListEntry> tags;
    QStringList deleted;
    // Empty until a pane has registered through observe, so a test builds its pane before calling
    // this; calling an empty std::function throws.
    std::function<void()> changed;

    // The callbacks capture the fixture, which therefore has to outlive the pane. deleteTag leaves
    // the vector as it is, so the row stays until the test edits the vector and calls the
    // observer.
    TagsPaneLinks links()
    {
        TagsPaneLinks l;
        l.tags = [this] { return tags; };
        l.deleteTag = [this](const QString& id) { deleted.append(id); };
        l.observe = [this](QObject*, std::function<void()> onChange) { changed = std::move(onChange); };
        return l;
    }

    // A click where the row's Delete sits, delivered to whatever widget is there.
    static void clickDelete(TagListView* list, int row)
    {
        // QTest delivers the press straight to the widget it is given, without looking for a child
        // under the point. The child is therefore looked up first and the point mapped into its
        // coordinates; with no child there, the list itself gets the press at the unmapped point.
        const QPoint at = list->deleteRect(row).center();
        QWidget* target = list->childAt(at);
        QTest::mouseClick(target ? target : list, Qt::LeftButton, {},
                          target ? target->mapFrom(list, at) : at);
    }
};

TEST_F(TagsPaneTest, EmptyLibraryShowsTheHint)
{
    TagsPane pane(links());
    // isVisibleTo tells whether the widget would show if the pane did, so the pane itself need not
    // be shown.
    EXPECT_TRUE(pane.emptyText()->isVisibleTo(&pane));
    EXPECT_EQ(pane.emptyText()->text(), QStringLiteral("No tags yet. Add a tag on a track in the Inspector."));
    EXPECT_FALSE(pane.list()->isVisibleTo(&pane));
}

TEST_F(TagsPaneTest, CountsConfirmationAndDeletion)
{
    EXPECT_EQ(trackCountPhrase(1), QStringLiteral("1 track"));
    EXPECT_EQ(trackCountPhrase(0), QStringLiteral("0 tracks"));
    EXPECT_EQ(trackCountPhrase(3), QStringLiteral("3 tracks"));

    // The blanks around the first name must survive: "Delete ", the name and "?" join to three
    // blanks before "odd" and one before the question mark. The counts 1 and 0 cover the singular
    // and the plural wording.
    tags = {{u"a"_s, u"  odd, name! "_s, 1}, {u"b"_s, u"unused"_s, 0}};
    TagsPane pane(links());
    pane.resize(600, 400);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    EXPECT_EQ(pane.list()->height(), 2 * TagListView::kRowHeight + 1);

    clickDelete(pane.list(), 0);
    ASSERT_TRUE(pane.pendingConfirmation());
    EXPECT_EQ(pane.pendingConfirmation()->text(), QStringLiteral("Delete   odd, name! ?"));
    EXPECT_EQ(pane.pendingConfirmation()->informativeText(),
              QStringLiteral("This removes it from 1 track. Your audio files are not changed."));
    test::pressBoxButton(pane.pendingConfirmation(), QStringLiteral("Cancel"));
    // No event loop is running around the test body, so anything the cancel released with
    // deleteLater is destroyed here, before the second question opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(deleted.isEmpty());

    clickDelete(pane.list(), 1);
    ASSERT_TRUE(pane.pendingConfirmation());
    EXPECT_EQ(pane.pendingConfirmation()->informativeText(),
              QStringLiteral("This removes it from 0 tracks. Your audio files are not changed."));
    test::pressBoxButton(pane.pendingConfirmation(), QStringLiteral("Delete"));
    // Only the second tag's id is recorded, as the first question was cancelled.
    EXPECT_EQ(deleted, QStringList{u"b"_s});

    // The model republishes: the row goes; the last one leaves the hint.
    tags = {{u"a"_s, u"  odd, name! "_s, 1}};
    changed();
    EXPECT_EQ(pane.list()->entries().size(), 1u);
    tags.clear();
    changed();
    EXPECT_TRUE(pane.emptyText()->isVisibleTo(&pane));
}

// "Delete" is a real button: Tab reaches each row's in turn, Space asks about that row's tag.
TEST_F(TagsPaneTest, DeleteIsReachedWithTabAndPressedWithSpace)
{
    tags = {{u"a"_s, u"acid"_s, 12}, {u"b"_s, u"warm-up"_s, 1}};
    TagsPane pane(links());
    pane.resize(600, 400);
    pane.show();
    pane.activateWindow();
    // QApplication::focusWidget() reports a widget only while one of the application's windows is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    // The window may open with the focus on the first Delete already; Tab then walks on.
    QStringList reached;  // the tag of each Delete the focus reached, in order
    // If the focus starts on the first Delete, step 0 records "acid" and presses Tab, and step 1
    // records "warm-up" and ends the loop. The limit of ten steps keeps a broken tab order from
    // looping forever.
    for (int step = 0; step < 10 && reached.size() < 2; ++step) {
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (button && button->text() == u"Delete"_s) {
            // Both buttons read "Delete", so the accessible description is what tells their tags
            // apart.
            reached.append(button->accessibleDescription());
        }
        // No Tab follows the second find, which leaves the focus on that button for the Space
        // below.
        if (reached.size() < 2) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &pane, Qt::Key_Tab);
        }
    }
    ASSERT_EQ(reached, (QStringList{u"acid"_s, u"warm-up"_s}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(pane.pendingConfirmation());
    EXPECT_EQ(pane.pendingConfirmation()->text(), QStringLiteral("Delete warm-up?"));
    test::pressBoxButton(pane.pendingConfirmation(), QStringLiteral("Cancel"));
    EXPECT_TRUE(deleted.isEmpty());
}

// The last row's Delete, pressed from the keyboard: once the tag is gone its button goes too,
// and the keyboard goes to the row above's Delete; with no row left, on along the focus chain
// (in the Settings window, its list of panes), never nowhere.
TEST_F(TagsPaneTest, DeletingTheLastRowLeavesTheKeyboardOnTheRowAbove)
{
    tags = {{u"a"_s, u"acid"_s, 12}, {u"b"_s, u"warm-up"_s, 1}};
    TagsPane pane(links());
    auto* next = new QPushButton(u"General"_s, &pane);  // what follows in the window's chain
    pane.resize(600, 400);
    ASSERT_TRUE(ui::test::showActive(&pane));
    // Searches again on each call, since a republish can remove buttons and a kept pointer could
    // dangle. Hidden buttons are left out, and the position in the result is taken as the row.
    const auto deletes = [&] {
        QList<QAbstractButton*> buttons;
        for (QAbstractButton* button : pane.list()->findChildren<QAbstractButton*>()) {
            if (button->isVisible()) buttons << button;
        }
        return buttons;
    };
    ASSERT_EQ(deletes().size(), 2);
    deletes()[1]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(deletes()[1], Qt::Key_Space);
    ASSERT_TRUE(pane.pendingConfirmation());
    test::pressBoxButton(pane.pendingConfirmation(), QStringLiteral("Delete"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The confirmation was a window of its own, so the pane is made active again before the row
    // goes; otherwise the focus check below could not name a widget in it.
    ASSERT_TRUE(ui::test::showActive(&pane));
    tags = {{u"a"_s, u"acid"_s, 12}};
    changed();
    ASSERT_EQ(deletes().size(), 1);
    EXPECT_EQ(QApplication::focusWidget(), deletes()[0]) << "the row above";

    QTest::keyClick(deletes()[0], Qt::Key_Space);
    ASSERT_TRUE(pane.pendingConfirmation());
    test::pressBoxButton(pane.pendingConfirmation(), QStringLiteral("Delete"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(ui::test::showActive(&pane));
    tags.clear();
    changed();
    EXPECT_EQ(QApplication::focusWidget(), next) << "on along the chain";
    // The lower row was deleted first, hence "b" before "a".
    EXPECT_EQ(deleted, (QStringList{u"b"_s, u"a"_s}));
}

}  // namespace
}  // namespace quelto::settings::views
