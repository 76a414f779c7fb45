/*
 * Drives a star rating control by mouse, by accessibility actions and by direct calls, then checks
 * the text and colours of the stars cell for a table row. The fixture shows an interactive control
 * that starts at 0; a test sets its own starting rating and reads back rating(), the ratingEdited
 * signal or a render. The StarsCell cases need no widget, as the stars_cell functions work from a
 * scheme, a rating and the row's state.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>

#include "ui/pointing_hand_cursor.h"
#include "ui/row_tint.h"
#include "ui/star_rating.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

class StarRatingTest : public test::UiTest {
protected:
    QWidget window;
    // Members are built in order of declaration, so the window has to come before the control that
    // takes it as parent. The window also deletes the control.
    StarRatingView* stars = new StarRatingView(0, true, theme::fontBody(), &window);
    void SetUp() override
    {
        test::UiTest::SetUp();
        // No layout sizes the control, so it gets its preferred size here, before it is shown and
        // before starRect is used to aim clicks.
        stars->resize(stars->sizeHint());
        ASSERT_TRUE(test::showActive(&window));
    }
    // Aims at the centre of star n, counted from 1, using the control's own geometry, so the tests
    // hold for any star size.
    void clickStar(int n) { QTest::mouseClick(stars, Qt::LeftButton, {}, stars->starRect(n).center()); }
    QAccessibleInterface* a11y() { return QAccessible::queryAccessibleInterface(stars); }
};

TEST_F(StarRatingTest, ClickRule)
{
    struct Case { int from, star, to; };
    // A click on another star sets the rating to that star, up (3 to 5) or down (4 to 2). A click
    // on the star that equals the rating takes one off: 3 becomes 2, and 1 becomes 0, which is how
    // a rating is cleared.
    const Case cases[] = {{3, 5, 5}, {3, 3, 2}, {4, 2, 2}, {1, 1, 0}, {0, 1, 1}, {5, 5, 4}};
    for (const Case& c : cases) {
        // The rule is checked as a plain function and again through a real click. Setting the
        // rating before each click keeps the cases independent.
        EXPECT_EQ(StarRatingView::ratingAfterClick(c.from, c.star), c.to);
        stars->setRating(c.from);
        clickStar(c.star);
        EXPECT_EQ(stars->rating(), c.to) << c.from << " click " << c.star;
    }
}

TEST_F(StarRatingTest, ClickingTheSameStarTwiceStepsDown)
{
    stars->setRating(4);
    // Created after setRating, so only the clicks are counted. The first takes 4 to 2; star 2 then
    // equals the rating, so the second takes it to 1.
    QSignalSpy edited(stars, &StarRatingView::ratingEdited);
    clickStar(2);
    clickStar(2);
    EXPECT_EQ(stars->rating(), 1);
    ASSERT_EQ(edited.count(), 2);
    EXPECT_EQ(edited.at(0).at(0).toInt(), 2);
    EXPECT_EQ(edited.at(1).at(0).toInt(), 1);
    // A press on one star and a release on another is no click.
    QTest::mousePress(stars, Qt::LeftButton, {}, stars->starRect(1).center());
    QTest::mouseRelease(stars, Qt::LeftButton, {}, stars->starRect(4).center());
    EXPECT_EQ(stars->rating(), 1);
    // The gap between two stars is no star.
    QTest::mouseClick(stars, Qt::LeftButton, {}, QPoint(stars->starRect(2).right() + 1, 5));
    EXPECT_EQ(stars->rating(), 1);
}

TEST_F(StarRatingTest, AnnouncedAsOneAdjustableElement)
{
    // The same interface is read again after each change, so its value text must follow the
    // control's current rating.
    QAccessibleInterface* a = a11y();
    EXPECT_EQ(a->text(QAccessible::Name), u"Rating"_s);
    EXPECT_EQ(a->text(QAccessible::Value), u"Not rated"_s);
    // The stars are not separate elements; the rating is changed by the increase and decrease
    // actions on the whole.
    EXPECT_EQ(a->childCount(), 0);
    a->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(stars->rating(), 0) << "no decrement below 0";
    a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(stars->rating(), 1);
    stars->setRating(3);
    EXPECT_EQ(a->text(QAccessible::Value), u"3 of 5 stars"_s);
    stars->setRating(5);
    // The upper end mirrors the lower one: the call reports false and the rating stays 5.
    EXPECT_FALSE(stars->increment());
    EXPECT_EQ(stars->rating(), 5);
}

TEST_F(StarRatingTest, NotInteractiveIgnoresClicksAndAdjustmentsButLooksTheSame)
{
    stars->setRating(2);
    // Both renders are taken at rating 2 and compared as whole images, so any dimming of the
    // control that is not interactive would fail.
    const QImage before = test::render(stars);
    stars->setInteractive(false);
    clickStar(4);
    EXPECT_FALSE(stars->increment());
    EXPECT_FALSE(stars->decrement());
    EXPECT_EQ(stars->rating(), 2);
    EXPECT_EQ(test::render(stars), before);
    EXPECT_TRUE(hasPointingHandCursor(stars));
}

TEST(StarsCell, TextColourAndLabelByState)
{
    const theme::Scheme& s = theme::nocturne();
    EXPECT_EQ(stars_cell::text(3), u"★★★"_s);
    EXPECT_EQ(stars_cell::text(0), u"–"_s);
    EXPECT_EQ(stars_cell::accessibilityLabel(3), u"Rating: 3 of 5 stars"_s);
    EXPECT_EQ(stars_cell::accessibilityLabel(0), u"Rating: not rated"_s);
    struct Case { int rating; bool selected, current; QColor colour; };
    // Selection decides first: stars on a selected row take textOnSelect, current or not. Off the
    // selection, stars use the accent, while the dash of an unrated track uses it only on the
    // current row and is tertiary otherwise. A selected dash gets a faded colour.
    const Case cases[] = {
        {4, true, false, s.textOnSelect},   {4, true, true, s.textOnSelect},
        {4, false, false, s.accent},        {4, false, true, s.accent},
        {0, false, true, s.accent},         {0, false, false, s.textTertiary},
        {0, true, true, fadedOnSelection(s, RowTint::kTertiaryOnSelection)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stars_cell::color(s, c.rating, c.selected, c.current), c.colour)
            << c.rating << c.selected << c.current;
    }
}

// On a selected row the stars and the dash stand out from the selection fill in every scheme
// (the fill stays whether or not the window is active): in the accent or the tertiary grey
// they all but vanished on it.
TEST(StarsCell, SelectedCellsStayReadableInEveryScheme)
{
    for (const theme::Scheme& s : theme::all()) {
        // Rating 0 stands for the dash and 3 for the stars, which take different inks on a
        // selected row.
        for (const int rating : {0, 3}) {
            SCOPED_TRACE(s.id.toStdString() + " rating " + std::to_string(rating));
            const QColor ink = stars_cell::color(s, rating, true, false);
            const double alpha = ink.alphaF();
            // The ink may be translucent, so it is blended over the selection fill before the
            // contrast is measured. A channel of 1.0 at alpha 0.6 over a fill of 0.2 gives 0.6 +
            // 0.08 = 0.68.
            const QColor painted = QColor::fromRgbF(
                float(ink.redF() * alpha + s.selectBg.redF() * (1 - alpha)),
                float(ink.greenF() * alpha + s.selectBg.greenF() * (1 - alpha)),
                float(ink.blueF() * alpha + s.selectBg.blueF() * (1 - alpha)));
            // (Unless the selection's text colour itself falls short: then it is that colour.)
            if (contrastRatio(s.textOnSelect, s.selectBg) >= kReadableOnSelection) {
                EXPECT_GE(contrastRatio(painted, s.selectBg), kReadableOnSelection);
            } else {
                // In such a scheme the dash is not faded either, as that would lower the contrast
                // further.
                EXPECT_EQ(ink, s.textOnSelect);
            }
        }
    }
}

}  // namespace
}  // namespace quelto::ui
