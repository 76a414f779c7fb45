#include "ui/artwork_preview.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "ui_test_support.h"

namespace quelto::ui {
namespace {

using test::UiTest;

// Records the clicks that reach it, as the player bar's block does.
class ClickCounter final : public QWidget {
public:
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

QImage solid(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

class ArtworkPreviewTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        parent.resize(200, 100);
        thumbnail = new QWidget(&parent);
        thumbnail->setGeometry(10, 10, 40, 40);
        preview = new ArtworkPreviewModifier(thumbnail);
    }

    ClickCounter parent;
    QWidget* thumbnail = nullptr;
    ArtworkPreviewModifier* preview = nullptr;
};

TEST_F(ArtworkPreviewTest, ClickOpensThePreviewAndTheNextClickOpensItAgain)
{
    preview->setImage(solid(100, 80));
    ASSERT_TRUE(test::showActive(&parent));
    QTest::mouseClick(thumbnail, Qt::LeftButton);
    ASSERT_TRUE(preview->isShowingPreview());
    EXPECT_EQ(parent.releases, 0) << "the click is the preview's";
    preview->popover()->close();  // as a click outside does
    QCoreApplication::processEvents();
    EXPECT_FALSE(preview->isShowingPreview());
    QTest::mouseClick(thumbnail, Qt::LeftButton);
    EXPECT_TRUE(preview->isShowingPreview());
    preview->popover()->close();
}

TEST_F(ArtworkPreviewTest, ImageFitsWithinTheFrameWholeAndNeverEnlarged)
{
    const struct {
        QSize image;
        QSize shown;
    } cases[] = {
        {{1000, 500}, {450, 225}},
        {{300, 1200}, {112, 450}},
        {{100, 80}, {100, 80}},
    };
    for (const auto& c : cases) {
        ArtworkPreviewPopover popover(solid(c.image.width(), c.image.height()));
        EXPECT_EQ(popover.imageSize(), c.shown) << c.image.width() << "x" << c.image.height();
        EXPECT_EQ(popover.sizeHint(), c.shown + QSize(16, 16));
    }
}

TEST_F(ArtworkPreviewTest, WithoutImageClicksPassOnAndTheCursorIsLeftAlone)
{
    thumbnail->setCursor(Qt::IBeamCursor);
    preview->setImage(solid(50, 50));
    EXPECT_EQ(thumbnail->cursor().shape(), Qt::PointingHandCursor);
    preview->setImage(std::nullopt);
    EXPECT_EQ(thumbnail->cursor().shape(), Qt::IBeamCursor) << "the earlier cursor comes back";
    QTest::mouseClick(thumbnail, Qt::LeftButton);
    EXPECT_FALSE(preview->isShowingPreview());
    EXPECT_EQ(parent.releases, 1);
}

}  // namespace
}  // namespace quelto::ui
