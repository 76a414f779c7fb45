/*
 * Checks how the Settings window picks, lights, stores and rebuilds its panes. A factory in the
 * fixture makes bare named widgets and logs each id it is asked for, so the tests can see both
 * which pane is shown and how often one was built. The stored tab links the steps: the view reads
 * it when constructed and writes it when a row is clicked. Tests of a stored choice therefore set
 * it before they build the view.
 */
#include <QScrollArea>
#include <QSignalSpy>

#include "settings/keys.h"
#include "settings/views/settings_view.h"
#include "settings/views/settings_widgets.h"
#include "settings_test_support.h"

namespace quelto::settings::views {
namespace {

using namespace Qt::StringLiterals;

class SettingsViewTest : public test::SettingsPaneTest {
protected:
    // Ids in the order the view asked for them, repeats included.
    QList<int> built;
    SettingsView::PaneFactory factory = [this](int id) -> QWidget* {
        built.append(id);
        if (id == 5 || id == 6) {
            return nullptr;  // placeholders
        }
        auto* pane = new QWidget;
        pane->setObjectName(QStringLiteral("pane%1").arg(id));
        return pane;
    };

    // Returns a list instead of a single id, so that no lit row, or two at once, shows up in a
    // comparison.
    static QList<int> lit(const SettingsView& view)
    {
        QList<int> ids;
        for (SettingsSidebarRow* row : view.sidebarRows()) {
            if (row->isSelectedRow()) {
                ids.append(row->paneId());
            }
        }
        return ids;
    }
    // Gives null for an id without a row. The callers click the result unchecked, so they must
    // pass an id that exists.
    static SettingsSidebarRow* row(const SettingsView& view, int id)
    {
        for (SettingsSidebarRow* candidate : view.sidebarRows()) {
            if (candidate->paneId() == id) {
                return candidate;
            }
        }
        return nullptr;
    }
};

TEST_F(SettingsViewTest, EightRowsInOrderAndFixedSize)
{
    SettingsView view(prefs, factory);
    QStringList titles;
    for (SettingsSidebarRow* r : view.sidebarRows()) {
        titles.append(r->text());
    }
    EXPECT_EQ(titles, (QStringList{u"General"_s, u"Audio"_s, u"Playback"_s, u"Artist"_s, u"Tags"_s, u"Appearance"_s,
                                   u"Data"_s, u"Diagnostics"_s}));
    EXPECT_EQ(view.size(), QSize(680, 520));
    EXPECT_EQ(view.findChild<QScrollArea*>(QStringLiteral("settingsSidebar"))->width(), 168);
}

TEST_F(SettingsViewTest, FirstLaunchShowsGeneralLitAndWritesNothing)
{
    SettingsView view(prefs, factory);
    EXPECT_EQ(view.shownPane(), 0);
    EXPECT_EQ(lit(view), QList<int>{0});
    EXPECT_EQ(view.currentPane()->objectName(), QStringLiteral("pane0"));
    // General is only a default here: showing it must not turn it into a stored choice.
    EXPECT_FALSE(prefs.contains(kSelectedTab.toString()));
}

TEST_F(SettingsViewTest, UnknownStoredIdsShowGeneralWithNoRowLit)
{
    for (int stored : {9, 42, -1}) {
        SCOPED_TRACE(stored);
        prefs.setValue(kSelectedTab.toString(), stored);
        SettingsView view(prefs, factory);
        EXPECT_EQ(view.shownPane(), 0);
        EXPECT_TRUE(lit(view).isEmpty());
        EXPECT_EQ(prefs.intValue(kSelectedTab.toString()), stored);  // left as it was
        // General's pane is already showing, yet the click must still store 0 and light the row.
        row(view, 0)->click();
        EXPECT_EQ(prefs.intValue(kSelectedTab.toString()), 0);
        EXPECT_EQ(lit(view), QList<int>{0});
    }
}

TEST_F(SettingsViewTest, SelectionIsStoredAndKeptOnReopen)
{
    {
        // The inner scope destroys this view before the next one is built, so only the stored id
        // can carry the choice over.
        SettingsView view(prefs, factory);
        row(view, 6)->click();
        EXPECT_EQ(prefs.intValue(kSelectedTab.toString()), 6);
        EXPECT_EQ(lit(view), QList<int>{6});
        // Diagnostics is a placeholder until its pane exists.
        EXPECT_EQ(view.shownPane(), 6);
        EXPECT_TRUE(qobject_cast<SettingsPage*>(view.currentPane()));
    }
    SettingsView reopened(prefs, factory);
    EXPECT_EQ(reopened.shownPane(), 6);
    EXPECT_EQ(lit(reopened), QList<int>{6});
}

TEST_F(SettingsViewTest, EachSelectionAndEachShowingBuildsAFreshPane)
{
    SettingsView view(prefs, factory);
    view.show();
    // Construction and showing may already have asked for panes; from here on only the clicks
    // count.
    built.clear();
    row(view, 7)->click();
    row(view, 1)->click();
    row(view, 7)->click();
    EXPECT_EQ(built, (QList<int>{7, 1, 7}));
    row(view, 7)->click();  // the same row again: the pane stays
    EXPECT_EQ(built.size(), 3);
    // A QPointer turns null if the old pane is deleted, so a new pane that happens to get the same
    // address is not mistaken for it.
    QPointer<QWidget> before = view.currentPane();
    view.hide();
    view.show();
    // Three builds from the clicks plus one for the new showing.
    EXPECT_EQ(built.size(), 4);
    EXPECT_NE(view.currentPane(), before.data());
}

}  // namespace
}  // namespace quelto::settings::views
