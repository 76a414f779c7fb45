/*
 * Checks a chip made of a label button and an optional remove button: which click runs which
 * action, what each style decides, how the chip gives way when narrow, and how it follows a scheme
 * change. The fixture's actions only count their calls, so a test clicks and then reads taps and
 * removals. An action left empty has an effect of its own: no tap action makes the label inert,
 * and no remove action means no remove button.
 */
#include <QHBoxLayout>

#include "ui/pointing_hand_cursor.h"
#include "ui/tag_chip.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

class TagChipTest : public test::UiTest {
protected:
    int taps = 0;
    int removals = 0;
    // The closures write to the fixture's counters through `this`, which stays valid because the
    // fixture outlives the chips made in a test body.
    TagChip::Action tap() { return [this] { ++taps; }; }
    TagChip::Action remove() { return [this] { ++removals; }; }
};

TEST_F(TagChipTest, WithoutATapActionTheLabelDoesNothingButShowsTheHand)
{
    QWidget window;
    // The fourth argument, the tap action, is empty while the remove action is set, so a click on
    // the label that reached the remove action would show in the counter.
    auto* chip = new TagChip(u"Deep House"_s, TagChip::Style::Neutral, {}, {}, remove(), &window);
    chip->resize(chip->sizeHint());
    ASSERT_TRUE(test::showActive(&window));
    QTest::mouseClick(chip->labelButton(), Qt::LeftButton);
    EXPECT_EQ(removals, 0);
    EXPECT_FALSE(chip->isTappable());
    EXPECT_EQ(chip->labelButton()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(chip->removeButton()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(TagChipTest, LabelAndRemoveAreSeparateTargets)
{
    QWidget window;
    auto* chip = new TagChip(u"Techno"_s, TagChip::Style::Selected, {}, tap(), remove(), &window);
    chip->resize(chip->sizeHint());
    ASSERT_TRUE(test::showActive(&window));
    // Remove goes first, while both counters are 0, to show that it does not run the tap action as
    // well.
    QTest::mouseClick(chip->removeButton(), Qt::LeftButton);
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(taps, 0);
    QTest::mouseClick(chip->labelButton(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(removals, 1);
    // The padding and the gap between the two run neither.
    QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(3, chip->height() / 2));
    // right() is the label's last pixel, so this is the third pixel past it, in the gap before the
    // remove button.
    const int gapX = chip->labelButton()->geometry().right() + 3;
    QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(gapX, chip->height() / 2));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(removals, 1);
}

TEST_F(TagChipTest, StylesDecideSymbolsPaddingAndColours)
{
    const theme::Scheme& s = theme::nocturne();
    TagChip active(u"Genre: House"_s, TagChip::Style::ActiveFilter, u"tag"_s, tap(), remove());
    EXPECT_TRUE(active.showsSymbol());
    EXPECT_EQ(active.removeSymbol(), u"xmark"_s);
    // Only an active-filter chip with a remove button narrows its trailing padding to 8; the other
    // cases below keep 12.
    EXPECT_EQ(active.trailingPadding(), 8);
    // Colours follow from the scheme and the style alone, so they are checked without showing a
    // chip.
    const TagChip::Colors a = TagChip::colorsFor(s, TagChip::Style::ActiveFilter);
    EXPECT_EQ(a.fill, s.accentMuted);
    EXPECT_EQ(a.text, s.textPrimary);
    EXPECT_EQ(a.border, theme::withOpacity(s.accent, 0.45));
    EXPECT_EQ(a.removeTint, s.accent);
    EXPECT_EQ(a.symbolTint, s.accent);

    // The same symbol name is passed as above, yet this style does not show it.
    TagChip neutral(u"House"_s, TagChip::Style::Neutral, u"tag"_s, {}, remove());
    EXPECT_FALSE(neutral.showsSymbol()) << "the icon is for the active-filter style only";
    EXPECT_EQ(neutral.trailingPadding(), 12);
    const TagChip::Colors n = TagChip::colorsFor(s, TagChip::Style::Neutral);
    EXPECT_EQ(n.fill, s.bgSurface2);
    EXPECT_EQ(n.text, s.textSecondary);
    EXPECT_EQ(n.border, s.borderDefault);
    EXPECT_EQ(n.removeTint, s.textSecondary);

    TagChip selected(u"House"_s, TagChip::Style::Selected, {}, tap(), remove());
    EXPECT_EQ(selected.removeSymbol(), u"xmark.circle.fill"_s);
    EXPECT_EQ(selected.trailingPadding(), 12);
    const TagChip::Colors sel = TagChip::colorsFor(s, TagChip::Style::Selected);
    EXPECT_EQ(sel.fill, theme::withOpacity(s.accent, 0.1));
    EXPECT_EQ(sel.text, s.accent);
    EXPECT_EQ(sel.border, theme::withOpacity(s.accent, 0.3));

    TagChip plainActive(u"All"_s, TagChip::Style::ActiveFilter);
    EXPECT_EQ(plainActive.trailingPadding(), 12) << "8 only with a remove button";
    // Without a remove action there is no button at all, so a caller has to check the pointer
    // before using it.
    EXPECT_EQ(plainActive.removeButton(), nullptr);
}

TEST_F(TagChipTest, ANarrowChipCutsTheLabelNotTheRemoveSymbol)
{
    QWidget window;
    auto* chip = new TagChip(u"An extremely long genre name that will not fit"_s,
                             TagChip::Style::Neutral, {}, tap(), remove(), &window);
    // Taken before the chip is narrowed, as the size the button must keep.
    const QSize removeSize = chip->removeButton()->size();
    chip->resize(120, chip->sizeHint().height());
    ASSERT_TRUE(test::showActive(&window));
    EXPECT_EQ(chip->removeButton()->size(), removeSize);
    // The chip is 120 wide and this style keeps 12 of trailing padding, so the button may reach
    // pixel 108 at most.
    EXPECT_LE(chip->removeButton()->geometry().right(), 120 - 12);
    // The label is the part that gives way: it is narrower than its text asks for.
    EXPECT_LT(chip->labelButton()->width(), chip->labelButton()->sizeHint().width());
    // A layout could give the chip this width too, since its own minimum lies below 120.
    EXPECT_LT(chip->minimumSizeHint().width(), 120);
}

TEST_F(TagChipTest, ASchemeChangeRecoloursTheFill)
{
    QWidget window;
    auto* chip = new TagChip(u"House"_s, TagChip::Style::Neutral, {}, {}, {}, &window);
    chip->resize(chip->sizeHint());
    ASSERT_TRUE(test::showActive(&window));
    // The sampled point has to hit bare fill, neither the border nor the label's text.
    const QPoint inFill(7, chip->height() / 2);
    EXPECT_TRUE(test::near(test::render(chip).pixelColor(inFill), theme::nocturne().bgSurface2));
    // The override is set on the window, not on the chip: the chip takes its scheme from the
    // window and has to use the new one at its next render.
    setSchemeOverride(&window, theme::openAir());
    EXPECT_TRUE(test::near(test::render(chip).pixelColor(inFill), theme::openAir().bgSurface2));
}

}  // namespace
}  // namespace quelto::ui
