#include "app/views/library_tab_stand_in.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/views/placeholder_view.h"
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
            m_tab = std::make_unique<LibraryTabStandIn>(models, prefs, OnboardingPage::Actions{});
            m_tab->setFolderChooser([this] { return folder; });
            m_tab->resize(1000, 700);
            m_tab->show();
        }
        return *m_tab;
    }

    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("settings.json"))};
    FakeShellModels models;
    QString folder = QStringLiteral("/music/new");
    std::unique_ptr<LibraryTabStandIn> m_tab;
};

TEST_F(LibraryTabStandInTest, AnEmptyLibraryShowsTheOnboardingWhichImportsTheChosenFolder)
{
    ASSERT_TRUE(tab().isShowingOnboarding());
    QTest::mouseClick(tab().onboarding()->chooseFolderButton(), Qt::LeftButton);
    EXPECT_EQ(models.calls, QStringList{QStringLiteral("importFolder(/music/new)")});

    folder.clear();  // the chooser was cancelled
    QTest::mouseClick(tab().onboarding()->chooseFolderButton(), Qt::LeftButton);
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
    models.setLiveTracks({});
    EXPECT_EQ(tab().currentWidget(), tab().placeholder()) << "no first run without imports";
}

}  // namespace
}  // namespace quelto::app
