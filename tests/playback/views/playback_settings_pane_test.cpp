/*
 * Drives the playback settings pane through its own widgets and checks three things together: the
 * text shown, the values in the preferences, and how often the pane called back. The band edges
 * report through one callback and the loudness controls through the other, and the fixture counts
 * each separately. Edits are made by setting text and emitting the signal a user action would
 * cause, so most tests need no visible window; those about focus, hiding or the pop-up show the
 * pane first. The locale is part of the input, since it decides how numbers are read and written.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "platform/preferences.h"
#include "playback/playback_values.h"
#include "playback/views/playback_settings_pane.h"
#include "settings/keys.h"
#include "support/process_locale.h"
#include "ui/application_look.h"
#include "ui/menu_mark_style.h"
#include "ui/action_button.h"
#include "ui/theme_environment.h"
#include "ui/ui_test_support.h"

namespace quelto::playback::views {
namespace {

using namespace Qt::StringLiterals;

// Each test gets a fresh instance, so preferences and counters never carry over. The default
// locale is process-wide, though, which is why it is set before and put back after every test.
class PlaybackPaneTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Built from dir's path, so dir has to stay declared above it.
    Preferences prefs{dir.filePath(QStringLiteral("settings.json"))};
    int applied = 0;
    int announced = 0;

    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    PlaybackPaneLinks links()
    {
        // The order matters: the first callback counts loudness changes to re-apply, the second
        // counts saved bands.
        return {[this] { ++applied; }, [this] { ++announced; }};
    }

    static void typeAndReturn(QLineEdit* field, const QString& text)
    {
        // Setting the text alone saves nothing; the emitted signal is what makes the pane read the
        // field, with no key event or focus needed.
        field->setText(text);
        Q_EMIT field->returnPressed();
    }
    // The bands are stored as one flat list, low then high, so band i sits at 2*i and 2*i + 1.
    QList<double> storedBands() const
    {
        QList<double> out;
        for (const QVariant& v : prefs.value(settings::kPlaybackSoloBands.toString()).toList()) {
            out.append(v.toDouble());
        }
        return out;
    }
};

TEST_F(PlaybackPaneTest, ShowingTheFirstTimeSavesNothing)
{
    {
        // The inner block destroys the pane before the last check, while prefs and the counters it
        // refers to are still alive.
        PlaybackSettingsPane pane(prefs, links());
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        EXPECT_EQ(pane.lowField(3)->text(), QStringLiteral("320"));
        EXPECT_EQ(pane.highField(3)->text(), QStringLiteral("1300"));
        EXPECT_EQ(pane.phoneHighField()->text(), QStringLiteral("4000"));
        // The edges shown above are defaults; displaying them must not write them to the
        // preferences.
        EXPECT_FALSE(prefs.contains(settings::kPlaybackSoloBands.toString()));
        EXPECT_EQ(announced, 0);
    }
    EXPECT_EQ(announced, 1);  // hiding (closing) the pane saves once
}

TEST_F(PlaybackPaneTest, ReturnCleansStoresAndAnnouncesTheRanges)
{
    PlaybackSettingsPane pane(prefs, links());
    // No Return here: the one in the high field has to take up both edges of the row, and swap
    // them because 500 is above 200.
    pane.lowField(2)->setText(QStringLiteral("500"));
    typeAndReturn(pane.highField(2), QStringLiteral("200"));
    EXPECT_EQ(pane.lowField(2)->text(), QStringLiteral("200"));
    EXPECT_EQ(pane.highField(2)->text(), QStringLiteral("500"));
    const QList<double> stored = storedBands();
    // Six bands with two edges each; band 2 is therefore at indexes 4 and 5.
    ASSERT_EQ(stored.size(), 12);
    EXPECT_EQ(stored[4], 200.0);
    EXPECT_EQ(stored[5], 500.0);
    EXPECT_EQ(announced, 1);

    struct Case {
        const char* low;
        const char* high;
        const char* shownLow;
        const char* shownHigh;
    };
    // A band keeps at least 10 Hz between its edges and stays within 0 to 20000. Equal edges push
    // the high one up, 1000 to 1010, except at the top, where the low one moves down to 19990. The
    // cases share one pane, so each starts from the edges the previous one saved; before "abc" the
    // low edge is already 0.
    for (const Case& c : {Case{"1000", "1000", "1000", "1010"}, Case{"20000", "20000", "19990", "20000"},
                          Case{"-5", "30000", "0", "20000"}, Case{"abc", "800", "0", "800"}}) {
        SCOPED_TRACE(c.low);
        pane.lowField(0)->setText(QString::fromLatin1(c.low));
        typeAndReturn(pane.highField(0), QString::fromLatin1(c.high));
        EXPECT_EQ(pane.lowField(0)->text(), QString::fromLatin1(c.shownLow));
        EXPECT_EQ(pane.highField(0)->text(), QString::fromLatin1(c.shownHigh));
    }
}

// The fields show whole numbers; saving after one edit must not round the edges nobody touched.
TEST_F(PlaybackPaneTest, SavingOneEdgeKeepsTheOthersAsStored)
{
    QList<PlaybackBand> stored = defaultSoloBands();
    // These fractions cannot survive a trip through whole-number fields, yet are exact in binary,
    // so the comparisons below can demand equality.
    stored[0] = {20.5, 62.5};
    stored[4] = {1300.25, 4999.75};
    saveSoloBands(stored, prefs);
    savePhoneBand(prefs, 300.5, 3400.5);

    PlaybackSettingsPane pane(prefs, links());
    typeAndReturn(pane.lowField(2), QStringLiteral("180"));

    QList<PlaybackBand> expected = stored;
    // Only the edited edge differs; the high edge of the same band must also stay as it was.
    expected[2].low = 180;
    const QList<PlaybackBand> saved = loadSoloBands(prefs);
    ASSERT_EQ(saved.size(), expected.size());
    for (int i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(saved[i].low, expected[i].low);
        EXPECT_EQ(saved[i].high, expected[i].high);
    }
    const PlaybackBand phone = loadPhoneBand(prefs);
    EXPECT_EQ(phone.low, 300.5);
    EXPECT_EQ(phone.high, 3400.5);
    EXPECT_EQ(announced, 1);
}

TEST_F(PlaybackPaneTest, FocusLeavingAnEdgeSaves)
{
    PlaybackSettingsPane pane(prefs, links());
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    // Focus events need an active window, and each processEvents call lets one focus change arrive
    // before the next step.
    QApplication::setActiveWindow(&pane);
    pane.lowField(0)->setFocus();
    QCoreApplication::processEvents();
    pane.lowField(0)->setText(QStringLiteral("40"));
    pane.highField(0)->setFocus();
    QCoreApplication::processEvents();
    // A lower bound, because the test fixes that leaving the field saves, not how many times.
    EXPECT_GE(announced, 1);
    // value(0) gives 0.0 for an empty list, so a missing save fails the comparison instead of
    // reading out of range.
    EXPECT_EQ(storedBands().value(0), 40.0);
}

TEST_F(PlaybackPaneTest, ResetRestoresBandsAndPhoneWithOneAnnouncement)
{
    // Stored before the pane is built, so that it loads a phone band other than the default.
    savePhoneBand(prefs, 200, 6000);
    PlaybackSettingsPane pane(prefs, links());
    EXPECT_EQ(pane.phoneLowField()->text(), QStringLiteral("200"));
    // An edit that was never committed; the reset must discard it as well and show 5000 again.
    pane.lowField(5)->setText(QStringLiteral("9000"));
    // Cleared so that the count below covers the reset alone.
    announced = 0;
    // The cast is unchecked and holds only while the reset button really is an ActionButton.
    Q_EMIT static_cast<ui::ActionButton*>(pane.resetButton())->triggered();
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(loadPhoneBand(prefs), (PlaybackBand{300, 4000}));
    EXPECT_EQ(loadSoloBands(prefs), defaultSoloBands());
    EXPECT_EQ(pane.phoneLowField()->text(), QStringLiteral("300"));
    EXPECT_EQ(pane.lowField(5)->text(), QStringLiteral("5000"));
}

TEST_F(PlaybackPaneTest, TargetRowsFollowMatchingAndEachChangeReapplies)
{
    PlaybackSettingsPane pane(prefs, links());
    // isHidden reads the row's own flag; isVisible would be false for every row here, because the
    // pane itself is never shown.
    EXPECT_TRUE(pane.targetRow()->isHidden());
    EXPECT_TRUE(pane.customRow()->isHidden());
    // Entry 4 is the custom target; it carries a plain name until a custom value is stored, then
    // shows that value.
    EXPECT_EQ(pane.targetPicker()->itemText(4), QStringLiteral("Custom"));
    EXPECT_EQ(pane.targetPicker()->currentText(), QStringLiteral("\u221214 LUFS"));

    pane.matchSwitch()->click();
    EXPECT_EQ(prefs.boolValue(settings::kMatchLoudness.toString()), true);
    EXPECT_FALSE(pane.targetRow()->isHidden());
    EXPECT_EQ(applied, 1);

    pane.targetPicker()->setCurrentIndex(4);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test sends it
    // itself.
    Q_EMIT pane.targetPicker()->activated(4);
    EXPECT_EQ(prefs.stringValue(settings::kLoudnessTarget.toString()), QStringLiteral("custom"));
    EXPECT_FALSE(pane.customRow()->isHidden());
    EXPECT_EQ(pane.customTargetField()->text(), QStringLiteral("-14"));
    EXPECT_EQ(applied, 2);

    typeAndReturn(pane.customTargetField(), QStringLiteral("-16"));
    EXPECT_EQ(prefs.doubleValue(settings::kLoudnessTargetCustom.toString()), -16.0);
    EXPECT_EQ(pane.targetPicker()->itemText(4), QStringLiteral("\u221216 LUFS"));
    EXPECT_EQ(applied, 3);

    pane.matchSwitch()->click();
    EXPECT_TRUE(pane.targetRow()->isHidden());
    EXPECT_TRUE(pane.customRow()->isHidden());
    // Switching matching off hides the rows but keeps the chosen target for the next time it is
    // switched on.
    EXPECT_EQ(prefs.stringValue(settings::kLoudnessTarget.toString()), QStringLiteral("custom"));
    // The menu writes the same keys: the pane follows without writing or re-applying.
    prefs.setValue(settings::kMatchLoudness.toString(), true);
    EXPECT_TRUE(pane.matchSwitch()->isChecked());
    // The fourth call came from switching matching off; the write to the preferences added none.
    EXPECT_EQ(applied, 4);
}

// Under a comma-decimal locale the custom target takes the locale's form and the C form; text
// that is neither gives way to the stored target, even while the field keeps the focus.
TEST_F(PlaybackPaneTest, CustomTargetReadsBothDecimalFormsAndShowsTheStoredValueOtherwise)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        const char* typed;
        double stored;
        const char* shown;
        int reapplied;
    };
    // Every case starts from a stored -13.5. Surrounding spaces are accepted, but a unit after the
    // number is not. Rejected text leaves the stored value alone, brings back "-13,5" and does not
    // re-apply.
    const Case cases[] = {
        {"-12.5", -12.5, "-12,5", 1},
        {"-12,5", -12.5, "-12,5", 1},
        {" -11 ", -11.0, "-11", 1},
        {"-12.5 LUFS", -13.5, "-13,5", 0},
        {"abc", -13.5, "-13,5", 0},
        {"", -13.5, "-13,5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        prefs.setValue(settings::kMatchLoudness.toString(), true);
        prefs.setValue(settings::kLoudnessTarget.toString(), u"custom"_s);
        prefs.setValue(settings::kLoudnessTargetCustom.toString(), -13.5);
        // Reset after the three writes and before the pane exists, so only the typed entry is
        // counted.
        applied = 0;
        PlaybackSettingsPane pane(prefs, links());
        ASSERT_TRUE(ui::test::showActive(&pane));
        QLineEdit* field = pane.customTargetField();
        EXPECT_EQ(field->text(), u"-13,5"_s);
        field->setFocus();
        // The field must really hold the focus, otherwise the replacement of rejected text would
        // not be tested under that condition.
        ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }, 2000));

        typeAndReturn(field, QString::fromUtf8(c.typed));
        EXPECT_EQ(prefs.doubleValue(settings::kLoudnessTargetCustom.toString()), c.stored);
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(applied, c.reapplied);
    }
}

// On a German desktop the Target pop-up shows every entry whole beside its check mark (they
// read "−14 LU…"), and the custom entry writes its number as the field beside it does, with
// the locale's decimal comma ("−13.5 LUFS" stood beside "-13,5").
TEST_F(PlaybackPaneTest, TargetPopupShowsEachEntryWholeInTheLocalesForm)
{
    QUELTO_WITH_COMMA_LOCALE(processLocale);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ui::setUpApplicationLook();
    prefs.setValue(settings::kMatchLoudness.toString(), true);
    prefs.setValue(settings::kLoudnessTarget.toString(), u"custom"_s);
    prefs.setValue(settings::kLoudnessTargetCustom.toString(), -13.5);
    PlaybackSettingsPane pane(prefs, links());
    pane.resize(680, 520);
    ASSERT_TRUE(ui::test::showActive(&pane));
    QComboBox* target = pane.targetPicker();
    EXPECT_EQ(target->itemText(4), u"\u221213,5 LUFS"_s);
    EXPECT_EQ(pane.customTargetField()->text(), u"-13,5"_s);
    EXPECT_EQ(target->currentText(), target->itemText(4));

    target->showPopup();
    QAbstractItemView* list = target->view();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 2000));
    // Whether a label fits depends on the font: one set explicitly on the combo box wins,
    // otherwise the application's font for combo pop-up items applies.
    const QFont font = target->testAttribute(Qt::WA_SetFont)
                           ? target->font()
                           : QApplication::font("QComboMenuItem");
    const QFontMetrics metrics(font);
    for (int row = 0; row < target->count(); ++row) {
        const QString text = target->itemText(row);
        SCOPED_TRACE(text.toStdString());
        const QRect entry = list->visualRect(target->model()->index(row, 0));
        const QRect room = ui::MenuMarkStyle::popupTextRect(entry);
        // elidedText returns its input unchanged when it fits, so equality means that nothing was
        // cut.
        EXPECT_EQ(metrics.elidedText(text, Qt::ElideRight, room.width()), text)
            << "room " << room.width() << " for " << metrics.horizontalAdvance(text);
    }
    // A picture is saved only when the variable names a folder; it has to be taken before the
    // pop-up is hidden.
    if (const QString folder = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !folder.isEmpty()) {
        EXPECT_TRUE(list->window()->grab().save(folder + u"/playback_target_popup_de.png"_s));
    }
    target->hidePopup();

    // Another stored target writes its label again, in the same form.
    typeAndReturn(pane.customTargetField(), u"-9,25"_s);
    // One decimal is shown, with halves rounded away from zero: -9.25 becomes -9,3 in the field
    // and in the label.
    EXPECT_EQ(pane.customTargetField()->text(), u"-9,3"_s);
    EXPECT_EQ(target->itemText(4), u"\u22129,3 LUFS"_s);
    EXPECT_EQ(formatTargetLabel(-14.0, QLocale(QLocale::German, QLocale::Germany)), u"\u221214 LUFS"_s);
    // -0.04 rounds to zero at one decimal, and the label must then drop the minus sign.
    EXPECT_EQ(formatTargetLabel(-0.04, QLocale::c()), u"0 LUFS"_s);
}

TEST_F(PlaybackPaneTest, EdgeFieldsReadTheCurrentLocale)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(readLocaleNumber(QStringLiteral("1234,5"), german), 1234.5);
    EXPECT_EQ(readLocaleNumber(QStringLiteral("abc"), german), std::nullopt);
    // German would group this as 12.000; the edge is written without a separator.
    EXPECT_EQ(formatBandEdge(12000, german), QStringLiteral("12000"));
}

}  // namespace
}  // namespace quelto::playback::views
