/*
 * Checks how the library tab switches between the onboarding page and the placeholder, and how
 * prompts from the import sessions appear as strips above the page. The tests change the fake
 * models or the session store, click the resulting buttons, and read back both the recorded model
 * calls and the prompts left in the store. The tab is built on the first call to tab(), and later
 * changes have to reach that same instance.
 */
#include "app/views/library_tab_stand_in.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/views/placeholder_view.h"
#include "import/import_session_store.h"
#include "platform/preferences.h"
#include "support/fake_shell_models.h"

namespace quelto::app {
namespace {

using testing_support::FakeShellModels;

class LibraryTabStandInTest : public testing::Test {
protected:
    LibraryTabStandIn& tab()
    {
        if (!m_tab) {
            m_tab = std::make_unique<LibraryTabStandIn>(models, prefs, OnboardingPage::Actions{},
                                                        &sessions);
            // The lambda reads the folder at each call, so a test can change the answer after the
            // tab has been built.
            m_tab->setFolderChooser([this] { return folder; });
            m_tab->resize(1000, 700);
            m_tab->show();
        }
        return *m_tab;
    }

    // Must stay above the preferences, whose initializer takes its path from this directory.
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("settings.json"))};
    FakeShellModels models;
    import::ImportSessionStore sessions;
    QString folder = QStringLiteral("/music/new");
    // Last member, so the tab is destroyed before the models, preferences and sessions it was
    // given.
    std::unique_ptr<LibraryTabStandIn> m_tab;
};

TEST_F(LibraryTabStandInTest, AnEmptyLibraryShowsTheOnboardingWhichImportsTheChosenFolder)
{
    ASSERT_TRUE(tab().isShowingOnboarding());
    QTest::mouseClick(tab().onboarding()->chooseFolderButton(), Qt::LeftButton);
    EXPECT_EQ(models.calls, QStringList{QStringLiteral("importFolder(/music/new)")});

    folder.clear();  // the chooser was cancelled
    QTest::mouseClick(tab().onboarding()->chooseFolderButton(), Qt::LeftButton);
    // An empty folder stands for a cancelled choice, so the count stays at the one call made
    // before.
    EXPECT_EQ(models.calls.size(), 1);
}

TEST_F(LibraryTabStandInTest, TracksOrNoImportShowThePlaceholder)
{
    tab();
    models.setLiveTracks({QStringLiteral("T1")});
    EXPECT_EQ(tab().currentWidget(), tab().placeholder());
    models.setLiveTracks({});
    EXPECT_TRUE(tab().isShowingOnboarding()) << "back when the library is emptied";

    models.importWired = false;
    // importWired is a plain field; setting the tracks again, though still empty, prompts the tab
    // to choose its page anew.
    models.setLiveTracks({});
    EXPECT_EQ(tab().currentWidget(), tab().placeholder()) << "no first run without imports";
}

// The button of `strip` with that title.
QAbstractButton* button(QWidget* strip, const QString& title)
{
    for (QAbstractButton* candidate : strip->findChildren<QAbstractButton*>()) {
        if (candidate->text() == title) {
            return candidate;
        }
    }
    // Records the failure but does not stop the test; the caller then receives nullptr.
    ADD_FAILURE() << "no button " << title.toStdString();
    return nullptr;
}

TEST_F(LibraryTabStandInTest, ScanPromptsShowAsStripsAboveTheOnboarding)
{
    tab();
    EXPECT_FALSE(tab().newFilesStrip()->isVisible());
    EXPECT_FALSE(tab().missingFilesStrip()->isVisible());

    // Both prompts are set together, so that closing one strip can be seen to leave the other
    // alone.
    const QStringList found{QStringLiteral("/music/w/a.wav"), QStringLiteral("/music/w/b.wav")};
    sessions.setWatchImportPrompt(import::WatchImportPrompt{found, QStringLiteral("2 new files")});
    sessions.setWatchMissingPrompt(
        import::WatchMissingPrompt{QStringLiteral("1 missing"), {storage::TrackId{QStringLiteral("T1")}}});
    ASSERT_TRUE(tab().newFilesStrip()->isVisible()) << "also above the first-run page";
    ASSERT_TRUE(tab().missingFilesStrip()->isVisible());
    EXPECT_TRUE(tab().isShowingOnboarding());
    EXPECT_EQ(tab().newFilesStrip()->text(), QStringLiteral("New files have been found."));
    EXPECT_EQ(tab().missingFilesStrip()->text(), QStringLiteral("Some files are missing."));

    QTest::mouseClick(button(tab().missingFilesStrip(), QStringLiteral("Later")), Qt::LeftButton);
    EXPECT_FALSE(sessions.watchMissingPrompt());
    EXPECT_FALSE(tab().missingFilesStrip()->isVisible());
    EXPECT_TRUE(tab().newFilesStrip()->isVisible()) << "each strip goes on its own";

    QTest::mouseClick(button(tab().newFilesStrip(), QStringLiteral("Import")), Qt::LeftButton);
    // Exactly one call, with the paths in the order found; it also shows that Later on the missing
    // files strip called nothing.
    EXPECT_EQ(models.calls,
              QStringList{QStringLiteral("importPaths(/music/w/a.wav,/music/w/b.wav)")});
    EXPECT_FALSE(sessions.watchImportPrompt()) << "the prompt goes when its files are imported";
    EXPECT_FALSE(tab().newFilesStrip()->isVisible());

    // The same files under a new prompt bring the strip back, this time to be put off instead of
    // imported.
    sessions.setWatchImportPrompt(import::WatchImportPrompt{found, QStringLiteral("again")});
    QTest::mouseClick(button(tab().newFilesStrip(), QStringLiteral("Later")), Qt::LeftButton);
    EXPECT_FALSE(sessions.watchImportPrompt());
    EXPECT_EQ(models.calls.size(), 1) << "Later imports nothing";
}

}  // namespace
}  // namespace quelto::app
