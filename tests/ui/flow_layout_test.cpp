/*
 * Pins down how FlowLayout wraps children into rows, hugs its content and trades width for height.
 * The fixture gives a host widget a layout with gaps of 6, and add() fills it with boxes. Sizes
 * and rows are asked for under a width limit, or under std::nullopt for none; where placement
 * matters, setGeometry runs first and the boxes' rectangles are then read in host coordinates.
 */
#include "ui/flow_layout.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

// A child with a fixed ideal size; asked for a narrower width it grows taller.
class Box final : public QWidget {
public:
    Box(int w, int h, QWidget* parent = nullptr) : QWidget(parent), m_hint(w, h)
    {
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // QWidget::hasHeightForWidth() reads this flag when the widget has no layout; without it
        // heightForWidth() would not be asked for.
        p.setHeightForWidth(true);
        setSizePolicy(p);
        setMinimumSize(1, 1);
    }
    QSize sizeHint() const override { return m_hint; }
    int heightForWidth(int w) const override
    {
        return w >= m_hint.width() ? m_hint.height() : m_hint.height() * 2;
    }

private:
    QSize m_hint;
};

class FlowLayoutTest : public test::UiTest {
protected:
    QWidget host;
    // Needs the host built first, so the order of these two members matters. The host owns the
    // layout and the boxes.
    FlowLayout* flow = new FlowLayout(6, &host);
    Box* add(int w, int h)
    {
        auto* b = new Box(w, h, &host);
        flow->addWidget(b);
        return b;
    }
};

TEST_F(FlowLayoutTest, NoChildrenTakeNoSpace)
{
    EXPECT_EQ(flow->sizeThatFits(std::nullopt), QSize(0, 0));
    EXPECT_EQ(flow->sizeThatFits(100), QSize(0, 0));
    EXPECT_TRUE(flow->computeRows(100).isEmpty());
    flow->setGeometry(QRect(0, 0, 100, 100));
}

TEST_F(FlowLayoutTest, WithoutAWidthEverythingSharesOneRow)
{
    add(40, 20);
    add(50, 30);
    add(10, 10);
    EXPECT_EQ(flow->computeRows(std::nullopt).size(), 1);
    // The three widths plus two gaps of 6 make 112; the height is that of the tallest box.
    EXPECT_EQ(flow->sizeThatFits(std::nullopt), QSize(40 + 50 + 10 + 12, 30));
    EXPECT_EQ(flow->sizeHint(), QSize(112, 30));
}

TEST_F(FlowLayoutTest, BreaksWhenTheNextChildWouldPassTheLimit)
{
    add(40, 20);
    add(40, 20);
    add(40, 24);
    const auto rows = flow->computeRows(100);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].sizes.size(), 2);
    // 40 + 6 + 40 = 86; a third box would need 132, over the limit of 100.
    EXPECT_EQ(rows[0].width, 86);
    EXPECT_EQ(flow->sizeThatFits(100), QSize(86, 20 + 6 + 24));
    EXPECT_EQ(flow->heightForWidth(100), 50);
    EXPECT_EQ(flow->computeRows(86).size(), 2) << "exactly 86 still fits two";
    EXPECT_EQ(flow->computeRows(86)[0].sizes.size(), 2);
    EXPECT_EQ(flow->computeRows(85)[0].sizes.size(), 1);
}

TEST_F(FlowLayoutTest, AChildWiderThanTheLimitIsAskedAgainAndGetsItsOwnRow)
{
    add(30, 20);
    Box* wide = add(150, 20);
    add(30, 20);
    const auto rows = flow->computeRows(100);
    ASSERT_EQ(rows.size(), 3);
    // Asked again at 100, under its ideal 150, the box doubles its height from 20 to 40.
    EXPECT_EQ(rows[1].sizes.first(), QSize(100, 40)) << "cut to the limit, taller";
    flow->setGeometry(QRect(0, 0, 100, 200));
    EXPECT_LE(wide->width(), 100);
    EXPECT_EQ(wide->geometry(), QRect(0, 26, 100, 40));
}

TEST_F(FlowLayoutTest, HugsItsContentAndPlacesRowsTopLeft)
{
    Box* a = add(50, 20);
    Box* b = add(64, 30);
    Box* c = add(120, 10);
    EXPECT_EQ(flow->sizeThatFits(300).width(), 246) << "the widest row, not the proposal";
    EXPECT_EQ(flow->sizeThatFits(130).width(), 120);
    // The rows start at the rectangle's corner, not at zero: b lies at x = 10 + 50 + 6 = 66, and c
    // at y = 5 + 30 + 6 = 41, below the taller box of the first row.
    flow->setGeometry(QRect(10, 5, 130, 100));
    EXPECT_EQ(a->geometry(), QRect(10, 5, 50, 20));
    EXPECT_EQ(b->geometry(), QRect(66, 5, 64, 30)) << "same top as its shorter neighbour";
    EXPECT_EQ(c->geometry(), QRect(10, 41, 120, 10));
}

TEST_F(FlowLayoutTest, HiddenChildrenTakeNoPlace)
{
    add(40, 20);
    Box* hidden = add(40, 20);
    add(40, 20);
    host.show();
    hidden->hide();
    // A hidden box gives up its gap too: 40 + 6 + 40 = 86, not 92.
    EXPECT_EQ(flow->sizeThatFits(std::nullopt), QSize(86, 20));
}

TEST_F(FlowLayoutTest, DrivesItsWidgetsHeightForWidth)
{
    for (int i = 0; i < 5; ++i) add(40, 20);
    EXPECT_TRUE(host.hasHeightForWidth());
    // Two boxes fit in 100, so five make rows of 2, 2 and 1: three heights of 20 and two gaps of
    // 6.
    EXPECT_EQ(host.heightForWidth(100), 20 * 3 + 12);
    EXPECT_EQ(host.heightForWidth(1000), 20);
}

}  // namespace
}  // namespace quelto::ui
