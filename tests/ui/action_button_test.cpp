/*
 * Checks how the four kinds of action button behave when their action is switched off, and when a
 * widget around them is disabled. The tests put buttons into a shown window, click them and count
 * the triggered signals, then compare look() with the colours of a scheme. Size tests use buttons
 * that are not shown and measure against the same fonts. Primary and neutral buttons follow the
 * enclosing state in their look, while secondary and destructive ones fade for their own state
 * alone.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "ui/action_button.h"
#include "ui/painting.h"
#include "ui/pointing_hand_cursor.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

class ActionButtonTest : public test::UiTest {
protected:
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    // Expected colours come from this scheme, so the tests count on it being in force when they
    // start.
    const theme::Scheme& s = theme::nocturne();

    template <class B, class... Args>
    B* add(Args&&... args)
    {
        auto* b = new B(std::forward<Args>(args)...);
        // The layout makes the window the button's parent, which then deletes it; a test must not
        // delete it itself.
        layout->addWidget(b);
        return b;
    }
    static bool accessibleDisabled(QWidget* w)
    {
        return QAccessible::queryAccessibleInterface(w)->state().disabled;
    }
};

TEST_F(ActionButtonTest, PrimaryTakesAndIgnoresClicksWhileDisabled)
{
    auto* b = add<PrimaryActionButton>(u"Save"_s);
    ASSERT_TRUE(test::showActive(&window));
    QSignalSpy triggered(b, &ActionButton::triggered);

    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 1);
    ActionButton::Look look = b->look();
    EXPECT_EQ(look.foreground, s.textOnAccent);
    EXPECT_EQ(look.fill, s.accent);
    EXPECT_FALSE(look.outline.has_value()) << "no outline while enabled";

    // This switches off the action and not the widget, so the button itself has to hold back the
    // clicks that still reach it.
    b->setActionEnabled(false);
    EXPECT_TRUE(b->isEnabled()) << "still enabled for Qt: the click is taken";
    QTest::mouseClick(b, Qt::LeftButton);
    b->click();  // what a keyboard shortcut does
    // Still the one click from before: neither the mouse nor click() got through.
    EXPECT_EQ(triggered.count(), 1);
    look = b->look();
    EXPECT_EQ(look.foreground, s.textSecondary);
    EXPECT_EQ(look.fill, s.bgSurface2);
    EXPECT_EQ(look.outline, s.borderDefault);
    EXPECT_EQ(look.opacity, 1.0);
    EXPECT_TRUE(hasPointingHandCursor(b));
    EXPECT_TRUE(accessibleDisabled(b));
}

TEST_F(ActionButtonTest, PrimaryAndNeutralReadTheEnclosingEnabledState)
{
    auto* primary = add<PrimaryActionButton>(u"Create"_s);
    auto* neutral = add<NeutralActionButton>(u"Cancel"_s);
    ASSERT_TRUE(test::showActive(&window));
    // Disabling the window disables its children for Qt, though setActionEnabled was not called on
    // either button.
    window.setEnabled(false);
    QSignalSpy triggered(primary, &ActionButton::triggered);
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_FALSE(primary->enabledState());
    EXPECT_EQ(primary->look().fill, s.bgSurface2);
    EXPECT_EQ(neutral->look().foreground, s.textSecondary);
    EXPECT_TRUE(accessibleDisabled(primary));

    // With the window enabled again, what greys the neutral button can only be its own action
    // state.
    window.setEnabled(true);
    neutral->setActionEnabled(false);
    const ActionButton::Look look = neutral->look();
    EXPECT_EQ(look.foreground, s.textSecondary) << "only the text greys";
    EXPECT_EQ(look.fill, s.bgSurface2);
    EXPECT_EQ(look.outline, s.borderDefault);
    EXPECT_EQ(look.opacity, 1.0);
    neutral->setActionEnabled(true);
    EXPECT_EQ(neutral->look().foreground, s.textPrimary);
}

TEST_F(ActionButtonTest, SecondaryFadesAndIgnoresTheEnclosingState)
{
    auto* b = add<SecondaryActionButton>(u"Export"_s, u"square.and.arrow.up"_s);
    ASSERT_TRUE(test::showActive(&window));
    QSignalSpy triggered(b, &ActionButton::triggered);
    b->setActionEnabled(false);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 0);
    ActionButton::Look look = b->look();
    EXPECT_EQ(look.foreground, s.accent) << "keeps its colours";
    EXPECT_EQ(look.fill, theme::withOpacity(s.accent, 0.1));
    EXPECT_EQ(look.outline, theme::withOpacity(s.accent, 0.3));
    EXPECT_EQ(look.opacity, 0.5);
    EXPECT_TRUE(accessibleDisabled(b));

    // Now the other way round: the action is on and the window is off, which separates the
    // button's own state from the enclosing one.
    b->setActionEnabled(true);
    window.setEnabled(false);
    EXPECT_EQ(b->look().opacity, 1.0) << "drawn enabled inside a disabled view";
    EXPECT_FALSE(accessibleDisabled(b));
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 0) << "the disabled view still keeps the click away";
}

TEST_F(ActionButtonTest, DestructiveIsDisabledForQtAndFillsTheWidth)
{
    window.resize(320, 200);
    auto* b = add<DestructiveActionButton>(u"Reset Library…"_s);
    ASSERT_TRUE(test::showActive(&window));
    // The button gets all the width between the margins: with margins of 9, 320 - 18 = 302.
    EXPECT_EQ(b->width(), 320 - layout->contentsMargins().left() - layout->contentsMargins().right());
    QSignalSpy triggered(b, &ActionButton::triggered);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 1);

    b->setActionEnabled(false);
    // Unlike the primary button, this one is disabled for Qt as well when its action is off.
    EXPECT_FALSE(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_EQ(b->look().opacity, 0.5);
    EXPECT_EQ(b->look().foreground, s.error);
    EXPECT_TRUE(accessibleDisabled(b));

    b->setActionEnabled(true);
    window.setEnabled(false);
    // Disabled through the window this time, so isEnabled() is false as before, yet the opacity
    // stays full because the action itself is on.
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(b->look().opacity, 1.0) << "full opacity inside a disabled view";
}

TEST_F(ActionButtonTest, PaddingFontsAndTheSymbolGap)
{
    PrimaryActionButton compact(u"Done"_s, std::nullopt, ActionButton::Size::Compact);
    PrimaryActionButton regular(u"Done"_s);
    EXPECT_EQ(compact.look().paddingHorizontal, 12);
    EXPECT_EQ(regular.look().paddingHorizontal, 16);
    EXPECT_EQ(compact.look().paddingVertical, 8);
    EXPECT_EQ(regular.look().paddingVertical, 8);
    // The padding counts on both sides, 2 * 12 = 24 here and 2 * 16 = 32 below. The sizes also
    // differ in font, so each title is measured in its own.
    EXPECT_EQ(compact.sizeHint().width(), painting::textWidth(theme::font12(), u"Done"_s) + 24);
    EXPECT_EQ(regular.sizeHint().width(), painting::textWidth(theme::font13Semibold(), u"Done"_s) + 32);
    EXPECT_EQ(regular.look().font.weight(), QFont::DemiBold);

    SecondaryActionButton plain(u"Import"_s);
    SecondaryActionButton withSymbol(u"Import"_s, u"square.and.arrow.down"_s);
    const int symbol = qRound(symbols::pixelSizeFor(theme::font12()));
    // The symbol adds its own width and a gap of 4: a symbol 14 wide makes the button 18 wider.
    EXPECT_EQ(withSymbol.sizeHint().width() - plain.sizeHint().width(), symbol + 4);

    DestructiveActionButton destructive(u""_s);
    EXPECT_EQ(destructive.sizeHint().height(), 24 + painting::textBlockSize(theme::font13(), {}, std::nullopt).height())
        << "an empty title still has its padding";
}

TEST_F(ActionButtonTest, LongTitlesWrapInsteadOfBeingCut)
{
    DestructiveActionButton b(u"Remove Missing Files from the library and forget them (12)"_s);
    // 2000 is wide enough for the title on one line, which gives the height to compare the others
    // with.
    const int oneLine = b.heightForWidth(2000);
    EXPECT_GT(b.heightForWidth(160), oneLine);
    // A minimum narrower than the preferred width lets a layout squeeze the button until its title
    // wraps.
    EXPECT_LT(b.minimumSizeHint().width(), b.sizeHint().width());

    // A new title is measured anew at a width asked before.
    b.setTitle(u"Remove"_s);
    // 160 was asked with the long title above, so a height remembered by width alone would still
    // be the wrapped one.
    EXPECT_EQ(b.heightForWidth(160), oneLine);
    // Back to the long title, so that the one-line height just measured must not stick either.
    b.setTitle(u"Remove Missing Files from the library and forget them (12)"_s);
    EXPECT_GT(b.heightForWidth(160), oneLine);
}

TEST_F(ActionButtonTest, AnnouncedByTitleWithAPressAction)
{
    auto* b = add<NeutralActionButton>(u"Discard"_s);
    ASSERT_TRUE(test::showActive(&window));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), u"Discard"_s);
    EXPECT_EQ(a->role(), QAccessible::Button);
    QSignalSpy triggered(b, &ActionButton::triggered);
    // Goes through the accessibility interface with no mouse event, and has to end in the same
    // signal as a click.
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(triggered.count(), 1);
}

TEST_F(ActionButtonTest, DrawsTheFillOfTheSchemeInForce)
{
    auto* b = add<PrimaryActionButton>(u"Save"_s);
    ASSERT_TRUE(test::showActive(&window));
    // 4 pixels in at half height lies within the horizontal padding of 16, so the pixel shows the
    // fill and not the title.
    const QPoint inside(4, b->height() / 2);
    EXPECT_TRUE(test::near(test::render(b).pixelColor(inside), s.accent));
    // The same button is drawn again after the switch, so a colour kept from its construction
    // would fail. s still refers to the first scheme, hence the new one is named directly.
    setApplicationScheme(theme::pulse());
    EXPECT_TRUE(test::near(test::render(b).pixelColor(inside), theme::pulse().accent));
}

}  // namespace
}  // namespace quelto::ui
