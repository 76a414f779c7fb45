/*
 * Tests the onboarding page against a real preferences file in a temporary directory. The fixture
 * builds the page with three counting actions, so a test can see both what a control wrote to the
 * preferences and which host action it ran. Tests that need a certain starting state set the
 * preferences before building the page. The watch checkbox and the minimum duration picker follow
 * later preference changes at once, whereas the loudness picker catches up only when the page is
 * shown again.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/onboarding_texts.h"
#include "app/views/onboarding_page.h"
#include "import/import_minimum_duration.h"
#include "platform/preferences.h"
#include "settings/keys.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/ui_test_support.h"
#include "watch/watch_texts.h"

namespace quelto::app {
namespace {

using namespace Qt::StringLiterals;

// Chooses the picker's entry at `index` as a user does: through its popup.
void pick(QComboBox* picker, int index)
{
    // Setting the index from code does not make QComboBox emit activated, so the signal is sent by
    // hand. It goes out even when the index stays the same, as it does when a user picks the
    // current entry again.
    picker->setCurrentIndex(index);
    Q_EMIT picker->activated(index);
}

QStringList entries(const QComboBox* picker)
{
    QStringList titles;
    for (int i = 0; i < picker->count(); ++i) {
        titles << picker->itemText(i);
    }
    return titles;
}

class OnboardingPageTest : public ui::test::UiTest {
protected:
    OnboardingPageTest() : prefs(dir.filePath(u"settings.json"_s)) {}

    // The actions capture the fixture and count into its members, so the page must not outlive the
    // test. Each test holds it in a local, which is destroyed first.
    std::unique_ptr<OnboardingPage> makePage()
    {
        OnboardingPage::Actions actions;
        actions.importFolder = [this] { ++imports; };
        actions.applyLoudnessMatching = [this] { ++loudnessApplied; };
        actions.openUserGuide = [this] { ++guides; };
        auto page = std::make_unique<OnboardingPage>(prefs, actions);
        page->resize(800, 700);
        return page;
    }

    QVariant stored(QStringView key) const { return prefs.value(key.toString()); }

    // Must stay declared before prefs: members are built in this order, and the constructor takes
    // the settings path from dir. Destruction runs in reverse, so the directory is removed after
    // prefs is gone.
    QTemporaryDir dir;
    Preferences prefs;
    int imports = 0;
    int loudnessApplied = 0;
    int guides = 0;
};

TEST_F(OnboardingPageTest, ButtonsRunTheHostsActions)
{
    auto page = makePage();
    ASSERT_TRUE(ui::test::showActive(page.get()));
    QTest::mouseClick(page->chooseFolderButton(), Qt::LeftButton);
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(page->chooseFolderButton()->toolTip(), texts::kChooseMusicFolderTip);
    QTest::mouseClick(page->helpButton(), Qt::LeftButton);
    EXPECT_EQ(guides, 1);
    EXPECT_EQ(page->helpButton()->toolTip(), texts::kOpenHelpTip);
    // Still 1 after the second click: opening the guide must not start an import as well.
    EXPECT_EQ(imports, 1);
    for (QWidget* w : {static_cast<QWidget*>(page->chooseFolderButton()),
                       static_cast<QWidget*>(page->helpButton()),
                       static_cast<QWidget*>(page->watchCheckBox())}) {
        EXPECT_TRUE(ui::hasPointingHandCursor(w));
    }
}

TEST_F(OnboardingPageTest, WatchCheckboxIsOnWhenUnsetAndFollowsTheSetting)
{
    auto page = makePage();
    EXPECT_TRUE(page->watchCheckBox()->isChecked());
    ASSERT_TRUE(ui::test::showActive(page.get()));
    // Clicks near the left edge, where the indicator is drawn. The default position is the
    // widget's centre, which can miss the indicator and label when the box is wider than its text.
    QTest::mouseClick(page->watchCheckBox(), Qt::LeftButton, {},
                      QPoint(8, page->watchCheckBox()->height() / 2));
    EXPECT_EQ(stored(watch::texts::kWatchOnImportKey), QVariant(false));

    prefs.setValue(watch::texts::kWatchOnImportKey.toString(), true);  // from the Settings window
    EXPECT_TRUE(page->watchCheckBox()->isChecked());
}

TEST_F(OnboardingPageTest, MinimumDurationPickerWritesAndFollowsTheSetting)
{
    auto page = makePage();
    QComboBox* picker = page->minimumDurationPicker();
    EXPECT_EQ(entries(picker), (QStringList{u"60 seconds"_s, u"30 seconds"_s, u"Off"_s}));
    EXPECT_EQ(picker->currentText(), u"60 seconds"_s);  // absent

    pick(picker, 1);
    EXPECT_EQ(stored(import::kMinimumDurationKey), QVariant(u"30"_s));
    pick(picker, 2);
    EXPECT_EQ(stored(import::kMinimumDurationKey), QVariant(u"off"_s));

    prefs.setValue(import::kMinimumDurationKey.toString(), u"30"_s);
    EXPECT_EQ(picker->currentText(), u"30 seconds"_s);
    // An unrecognised value is shown the same way as an absent one, as 60 seconds.
    prefs.setValue(import::kMinimumDurationKey.toString(), u"nonsense"_s);
    EXPECT_EQ(picker->currentText(), u"60 seconds"_s);
}

TEST_F(OnboardingPageTest, LoudnessPickWritesTheSettingsAndReappliesMatching)
{
    // With matching off the picker must show Off, even though a listed target is stored.
    prefs.setValue(settings::kMatchLoudness.toString(), false);
    prefs.setValue(settings::kLoudnessTarget.toString(), u"-16"_s);
    auto page = makePage();
    QComboBox* picker = page->loudnessPicker();
    EXPECT_EQ(entries(picker), (QStringList{u"Off"_s, u"\u221212 LUFS"_s, u"\u221214 LUFS"_s,
                                            u"\u221216 LUFS"_s, u"\u221218 LUFS"_s}));
    EXPECT_EQ(picker->currentText(), u"Off"_s);

    // Index 3 is the −16 entry, counting Off as 0. The label uses the U+2212 minus sign, but the
    // stored target has a plain hyphen.
    pick(picker, 3);
    EXPECT_EQ(stored(settings::kMatchLoudness), QVariant(true));
    EXPECT_EQ(stored(settings::kLoudnessTarget), QVariant(u"-16"_s));
    EXPECT_EQ(loudnessApplied, 1);

    pick(picker, 0);
    EXPECT_EQ(stored(settings::kMatchLoudness), QVariant(false));
    EXPECT_EQ(stored(settings::kLoudnessTarget), QVariant(u"-16"_s));  // kept
    EXPECT_EQ(loudnessApplied, 2);

    pick(picker, 0);  // every pick re-applies, also one that changes nothing
    EXPECT_EQ(loudnessApplied, 3);
}

TEST_F(OnboardingPageTest, LoudnessPickerRereadsOnlyWhenShownAndWritesNothingByItself)
{
    prefs.setValue(settings::kMatchLoudness.toString(), true);
    prefs.setValue(settings::kLoudnessTarget.toString(), u"-10.5"_s);  // a custom target
    auto page = makePage();
    ASSERT_TRUE(ui::test::showActive(page.get()));
    // No entry matches -10.5, so the picker falls back to Off although matching is on. The checks
    // below make sure that showing this fallback does not overwrite the user's settings.
    EXPECT_EQ(page->loudnessPicker()->currentText(), u"Off"_s);
    EXPECT_EQ(stored(settings::kMatchLoudness), QVariant(true));
    EXPECT_EQ(stored(settings::kLoudnessTarget), QVariant(u"-10.5"_s));
    EXPECT_EQ(loudnessApplied, 0);

    // A change made elsewhere shows when the page comes on screen again, not before.
    prefs.setValue(settings::kLoudnessTarget.toString(), u"-14"_s);
    EXPECT_EQ(page->loudnessPicker()->currentText(), u"Off"_s);
    page->hide();
    ASSERT_TRUE(ui::test::showActive(page.get()));
    EXPECT_EQ(page->loudnessPicker()->currentText(), u"\u221214 LUFS"_s);
    EXPECT_EQ(loudnessApplied, 0);
}

TEST_F(OnboardingPageTest, ColumnFollowsTheWidthAndAnimationsRunOnlyOnScreen)
{
    auto page = makePage();
    EXPECT_FALSE(page->isAnimating());
    ASSERT_TRUE(ui::test::showActive(page.get()));
    EXPECT_TRUE(page->isAnimating());
    page->resize(1000, 700);
    EXPECT_EQ(page->column()->width(), 520);
    page->resize(400, 700);
    // Lets pending layout events run, so that the column is measured at its new width.
    QCoreApplication::processEvents();
    // The column is 48 narrower than the 400 wide page, while on the 1000 wide page it stayed at
    // 520 instead of filling the space.
    EXPECT_EQ(page->column()->width(), 352);
    page->hide();
    EXPECT_FALSE(page->isAnimating());
}

}  // namespace
}  // namespace quelto::app
