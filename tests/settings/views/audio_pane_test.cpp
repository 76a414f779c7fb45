/*
 * Checks the pane that chooses the reference curve, the scoring strictness and the number of label
 * matches. The curves come from a vector in the fixture through futures that are already finished,
 * and tests let pending events run before they read the pickers. Deleting a curve changes both the
 * vector and, if that curve was chosen, the stored preference; the pane has to follow both. Stored
 * values that match no choice are shown as no selection and are not overwritten until the user
 * picks something.
 */
#include <QButtonGroup>
#include <QAbstractItemView>
#include <QComboBox>
#include <QScreen>
#include <QTest>
#include <QtConcurrent>

#include "settings/keys.h"
#include "settings/views/audio_pane.h"
#include "ui/menu_names.h"
#include "settings_test_support.h"
#include "ui/ui_test_support.h"

namespace quelto::settings::views {
namespace {

using namespace Qt::StringLiterals;

using labels::CustomReferenceCurve;

class AudioPaneTest : public test::SettingsPaneTest {
protected:
    QList<CustomReferenceCurve> curves;
    int posts = 0;
    QObject context;

    AudioPaneLinks links()
    {
        AudioPaneLinks l;
        l.fetchCurves = [this] { return QtFuture::makeReadyFuture(curves); };
        // Does the whole deletion as the pane sees it: the curve leaves the vector, and a
        // preference that named it falls back to "electronic". Deleting "id-new" while
        // "custom:id-new" is stored changes the preference; with another curve stored it stays.
        l.deleteCurve = [this](const QString& id) {
            curves.removeIf([&id](const CustomReferenceCurve& c) { return c.id == id; });
            if (prefs.stringValue(kFrequencyReferenceCurve.toString()) == QStringLiteral("custom:") + id) {
                prefs.setValue(kFrequencyReferenceCurve.toString(), QStringLiteral("electronic"));
            }
            return QtFuture::makeReadyFuture();
        };
        l.postCurveChanged = [this] { ++posts; };
        l.workContext = &context;
        return l;
    }

    // Handling one event can post another, such as a continuation that then refreshes the pane, so
    // a single pass might stop too early.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }
    // Lists every entry, including the headings "Built-in" and "Custom", so a picker index is not
    // the same as a position among the curves.
    static QStringList rows(QComboBox* picker)
    {
        QStringList out;
        for (int i = 0; i < picker->count(); ++i) {
            out.append(picker->itemText(i));
        }
        return out;
    }
};

TEST_F(AudioPaneTest, NothingStoredShowsTheDefaults)
{
    AudioPane pane(prefs, links());
    settle();
    EXPECT_EQ(pane.curvePicker()->currentText(), QStringLiteral("Electronic"));
    ASSERT_NE(pane.strictnessGroup()->checkedButton(), nullptr);
    EXPECT_EQ(pane.strictnessGroup()->checkedButton()->text(), QStringLiteral("Balanced"));
    EXPECT_EQ(pane.strictnessText()->text(),
              QStringLiteral("Default balance between tonal fit, loudness, BPM, and genre."));
    EXPECT_EQ(pane.matchesPicker()->currentText(), QStringLiteral("5"));
    // The choices run from 3 to 10, which makes 2 and 11 the nearest values outside them.
    EXPECT_EQ(rows(pane.matchesPicker()), (QStringList{u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s}));
    // With no custom curve the heading for them is left out too.
    EXPECT_FALSE(rows(pane.curvePicker()).contains(QStringLiteral("Custom")));
    EXPECT_FALSE(pane.deleteButton()->isVisibleTo(&pane));
    // Showing the defaults must not store them: no key exists after the pane has been built and
    // has settled.
    EXPECT_TRUE(prefs.keys().isEmpty());
}

TEST_F(AudioPaneTest, CustomCurvesFollowTheBuiltInsAndOneCanBeDeleted)
{
    curves = {{u"id-old"_s, u"Old Curve"_s, u"[]"_s, std::nullopt, 3, u"2025-01-01T00:00:00Z"_s},
              {u"id-new"_s, u"New Curve"_s, u"[]"_s, std::nullopt, 3, u"2025-02-01T00:00:00Z"_s}};
    AudioPane pane(prefs, links());
    settle();
    EXPECT_EQ(rows(pane.curvePicker()),
              (QStringList{u"Built-in"_s, u"Electronic"_s, u"Hip-Hop"_s, u"Pop/Rock"_s, u"Acoustic"_s, u"Orchestral"_s,
                           u"Pink Noise (reference)"_s, u"Custom"_s, u"Old Curve"_s, u"New Curve"_s}));
    const int index = pane.curvePicker()->findText(QStringLiteral("New Curve"));
    pane.curvePicker()->setCurrentIndex(index);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the test emits it itself.
    Q_EMIT pane.curvePicker()->activated(index);
    EXPECT_EQ(prefs.stringValue(kFrequencyReferenceCurve.toString()), QStringLiteral("custom:id-new"));
    EXPECT_TRUE(pane.deleteButton()->isVisibleTo(&pane));
    EXPECT_EQ(pane.deleteButton()->text(), QStringLiteral("Delete 'New Curve'…"));

    pane.deleteButton()->click();
    ASSERT_TRUE(pane.pendingConfirmation());
    EXPECT_EQ(pane.pendingConfirmation()->text(), QStringLiteral("Delete 'New Curve'?"));
    test::pressBoxButton(pane.pendingConfirmation(), QStringLiteral("Delete"));
    settle();
    // The fixture's deleteCurve wrote this fallback. The pane's part is to show it, drop the
    // deleted entry and hide the button, which the next checks cover.
    EXPECT_EQ(prefs.stringValue(kFrequencyReferenceCurve.toString()), QStringLiteral("electronic"));
    EXPECT_EQ(pane.curvePicker()->currentText(), QStringLiteral("Electronic"));
    EXPECT_FALSE(pane.deleteButton()->isVisibleTo(&pane));
    EXPECT_FALSE(rows(pane.curvePicker()).contains(QStringLiteral("New Curve")));
    // One deletion announces one change, and the earlier selection added none.
    EXPECT_EQ(posts, 1);
}

TEST_F(AudioPaneTest, CancelKeepsTheCurve)
{
    curves = {{u"id-1"_s, u"Mine"_s, u"[]"_s, std::nullopt, 3, u"2025-01-01T00:00:00Z"_s}};
    // Stored before the pane is built, so the curve is already chosen and its delete button can be
    // pressed at once.
    prefs.setValue(kFrequencyReferenceCurve.toString(), QStringLiteral("custom:id-1"));
    AudioPane pane(prefs, links());
    settle();
    pane.deleteButton()->click();
    test::pressBoxButton(pane.pendingConfirmation(), QStringLiteral("Cancel"));
    settle();
    EXPECT_EQ(curves.size(), 1);
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(prefs.stringValue(kFrequencyReferenceCurve.toString()), QStringLiteral("custom:id-1"));
}

// A 200-character curve name opens a list no wider than a menu lets a name run (the list was
// as wide as the screen); the entry ends in an ellipsis and its tooltip holds the whole name.
// The short names stand as they are.
TEST_F(AudioPaneTest, ALongCurveNameKeepsTheListNarrow)
{
    QString name;
    // The phrase has 35 characters, so six rounds give 210 and the cut below leaves exactly 200.
    while (name.size() < 200) {
        name += u"Warm Analogue Deep House Reference "_s;
    }
    name.truncate(200);
    curves = {{u"id-long"_s, name, u"[]"_s, std::nullopt, 3, u"2025-01-01T00:00:00Z"_s},
              {u"id-short"_s, u"Mine"_s, u"[]"_s, std::nullopt, 3, u"2025-02-01T00:00:00Z"_s}};
    prefs.setValue(kFrequencyReferenceCurve.toString(), QStringLiteral("custom:id-long"));
    AudioPane pane(prefs, links());
    pane.resize(640, 700);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    settle();
    QComboBox* picker = pane.curvePicker();
    // Found by its data, because the visible text is shortened and no longer equals the name.
    const int entry = picker->findData(u"custom:id-long"_s);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(picker->currentIndex(), entry);
    EXPECT_TRUE(picker->itemText(entry).endsWith(u'…')) << picker->itemText(entry).toStdString();
    // Without its last character, the ellipsis, the entry has to be the beginning of the real
    // name.
    EXPECT_TRUE(name.startsWith(picker->itemText(entry).chopped(1)));
    EXPECT_EQ(ui::test::toolTipOneLine(picker->itemData(entry, Qt::ToolTipRole).toString()), name);
    const int mine = picker->findData(u"custom:id-short"_s);
    EXPECT_EQ(picker->itemText(mine), u"Mine"_s);
    // A name that fits gets no tooltip, so the role holds no value at all.
    EXPECT_FALSE(picker->itemData(mine, Qt::ToolTipRole).isValid());

    picker->showPopup();
    // The popup is a window of its own, and its width is the one that could grow with the name.
    QWidget* list = picker->view()->window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 2000));
    // Allows 120 pixels beyond the width of a name for the rest of the list.
    EXPECT_LE(list->width(), int(ui::kNameWidth) + 120) << "as wide as the screen allows: "
                                                          << list->screen()->availableGeometry().width();
    picker->hidePopup();
}

TEST_F(AudioPaneTest, UnmatchedStoredValuesSelectNothingAndStayStored)
{
    // Differs from the stored ids, such as "lenient", which are in lower case, so it matches no
    // choice.
    prefs.setValue(kFitScoringStrictness.toString(), QStringLiteral("Strict"));
    prefs.setValue(kLabelMatchesShown.toString(), 2);
    prefs.setValue(kFrequencyReferenceCurve.toString(), QStringLiteral("custom:gone"));
    AudioPane pane(prefs, links());
    settle();
    EXPECT_EQ(pane.strictnessGroup()->checkedButton(), nullptr);
    // With no button checked, the description still falls back to the text for Balanced.
    EXPECT_EQ(pane.strictnessText()->text(),
              QStringLiteral("Default balance between tonal fit, loudness, BPM, and genre."));
    EXPECT_EQ(pane.matchesPicker()->currentIndex(), -1);
    EXPECT_EQ(pane.curvePicker()->currentIndex(), -1);
    // Changed while the pane is open: 11 lies just above the range, as 2 lies just below it, and
    // it too must select nothing.
    prefs.setValue(kLabelMatchesShown.toString(), 11);
    EXPECT_EQ(pane.matchesPicker()->currentIndex(), -1);
    EXPECT_EQ(prefs.stringValue(kFitScoringStrictness.toString()), QStringLiteral("Strict"));

    pane.strictnessGroup()->button(0)->click();
    EXPECT_EQ(prefs.stringValue(kFitScoringStrictness.toString()), QStringLiteral("lenient"));
    EXPECT_EQ(pane.strictnessText()->text(),
              QStringLiteral("Shows more label matches and is more forgiving on tonal differences."));
    const int seven = pane.matchesPicker()->findText(QStringLiteral("7"));
    // Emitting activated stands for the user's choice; looking the entry up does not select or
    // store it.
    Q_EMIT pane.matchesPicker()->activated(seven);
    EXPECT_EQ(prefs.intValue(kLabelMatchesShown.toString()), 7);
}

}  // namespace
}  // namespace quelto::settings::views
