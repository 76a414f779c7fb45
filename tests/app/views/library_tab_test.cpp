#include "app/views/library_tab.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>

#include "import/import_session_store.h"
#include "library/views/library_table_pane.h"
#include "library/views/library_track_table.h"
#include "platform/preferences.h"
#include "support/fake_shell_models.h"
#include "ui/info_strip.h"
#include "ui/ui_test_support.h"

namespace quelto::app {
namespace {

using namespace Qt::StringLiterals;

using testing_support::FakeShellModels;

QAbstractButton* button(QWidget* strip, const QString& title)
{
    return ui::test::buttonTitled(strip, title);
}

class LibraryTabTest : public testing::Test {
protected:
    LibraryTab& tab()
    {
        if (!m_tab) {
            m_tab = std::make_unique<LibraryTab>(models, prefs, OnboardingPage::Actions{},
                                                 &sessions, LibraryTab::Links{});
            m_tab->setFolderChooser([this] { return folder; });
            m_tab->resize(1000, 700);
            m_tab->show();
        }
        return *m_tab;
    }

    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("settings.json"))};
    FakeShellModels models;
    import::ImportSessionStore sessions;
    QString folder = QStringLiteral("/music/new");
    std::unique_ptr<LibraryTab> m_tab;
};

TEST_F(LibraryTabTest, AnEmptyLibraryShowsTheOnboardingWhichImportsTheChosenFolder)
{
    ASSERT_TRUE(tab().isShowingOnboarding());
    EXPECT_TRUE(tab().onboarding()->isVisible());
    QTest::mouseClick(tab().onboarding()->chooseFolderButton(), Qt::LeftButton);
    EXPECT_EQ(models.calls, QStringList{QStringLiteral("importFolder(/music/new)")});

    folder.clear();  // the chooser was cancelled
    QTest::mouseClick(tab().onboarding()->chooseFolderButton(), Qt::LeftButton);
    EXPECT_EQ(models.calls.size(), 1);

    models.importWired = false;
    models.setLiveTracks({});
    EXPECT_FALSE(tab().isShowingOnboarding()) << "no first run without imports";
    EXPECT_EQ(tab().pane()->countText(), QStringLiteral("0 tracks"));
}

TEST_F(LibraryTabTest, ScanPromptsShowAsStripsAboveTheOnboarding)
{
    tab();
    EXPECT_FALSE(tab().newFilesStrip()->isVisible());
    const QStringList found{QStringLiteral("/music/w/a.wav"), QStringLiteral("/music/w/b.wav")};
    sessions.setWatchImportPrompt(import::WatchImportPrompt{found, QStringLiteral("2 new files")});
    ASSERT_TRUE(tab().newFilesStrip()->isVisible()) << "also above the first-run page";
    EXPECT_TRUE(tab().isShowingOnboarding());
    EXPECT_EQ(tab().newFilesStrip()->text(), QStringLiteral("New files have been found."));
    QTest::mouseClick(button(tab().newFilesStrip(), QStringLiteral("Import")), Qt::LeftButton);
    EXPECT_EQ(models.calls,
              QStringList{QStringLiteral("importPaths(/music/w/a.wav,/music/w/b.wav)")});
    EXPECT_FALSE(sessions.watchImportPrompt());
}

TEST_F(LibraryTabTest, LaterOnTheMissingFilesStripEndsItsNarrowing)
{
    tab();
    sessions.setWatchMissingPrompt(
        import::WatchMissingPrompt{QStringLiteral("1 missing"), {storage::TrackId{QStringLiteral("T1")}}});
    QTest::mouseClick(button(tab().missingFilesStrip(), QStringLiteral("Show")), Qt::LeftButton);
    ASSERT_TRUE(tab().missingScanIds().has_value());
    EXPECT_EQ(*tab().missingScanIds(), QSet<QString>{QStringLiteral("T1")});
    EXPECT_TRUE(tab().pane()->hasActiveFilters());

    QTest::mouseClick(button(tab().missingFilesStrip(), QStringLiteral("Later")), Qt::LeftButton);
    EXPECT_FALSE(sessions.watchMissingPrompt());
    EXPECT_FALSE(tab().missingScanIds().has_value());
    EXPECT_FALSE(tab().pane()->hasActiveFilters());
}

TEST_F(LibraryTabTest, TheColumnLayoutComesBackFromTheSettings)
{
    library::ColumnLayout layout = library::defaultColumnLayout();
    layout[3].visible = true;
    prefs.setValue(library::kColumnLayoutKey.toString(), library::encodeColumnLayout(layout));
    EXPECT_EQ(tab().pane()->table()->columnLayout(), layout);
}

}  // namespace
}  // namespace quelto::app
