#include "ui/artwork_preview.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPromise>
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

// A thumbnail with a source: the enlarged image is decoded when the preview is asked for, at the
// preview's size, and the popover opens when it is ready. A click while it decodes starts no
// second decode; a decode that finishes after the artwork changed, or without an image, opens
// nothing, and the next click asks again.
TEST_F(ArtworkPreviewTest, SourceDecodesThePreviewWhenItOpens)
{
    QList<QSize> asked;
    std::shared_ptr<QPromise<QImage>> pending;
    const auto source = [&](const QSize& pixels) {
        asked.append(pixels);
        pending = std::make_shared<QPromise<QImage>>();
        pending->start();
        return pending->future();
    };
    const auto answer = [&](const QImage& image) {
        pending->addResult(image);
        pending->finish();
        QTest::qWait(20);  // the result arrives through the event loop
    };
    preview->setImage(solid(40, 40), source);
    ASSERT_TRUE(test::showActive(&parent));
    EXPECT_TRUE(asked.isEmpty()) << "nothing is decoded before the preview is asked for";

    QTest::mouseClick(thumbnail, Qt::LeftButton);
    QTest::mouseClick(thumbnail, Qt::LeftButton);
    EXPECT_EQ(parent.releases, 0) << "the clicks are the preview's";
    ASSERT_EQ(asked, QList<QSize>{ArtworkPreviewModifier::sourcePixels(thumbnail)});
    EXPECT_GE(asked.front().width(), ArtworkPreviewPopover::kMaxSide);
    EXPECT_TRUE(preview->isLoadingPreview());
    EXPECT_FALSE(preview->isShowingPreview());
    answer(solid(900, 900));
    ASSERT_TRUE(preview->isShowingPreview());
    EXPECT_EQ(preview->popover()->imageSize(), QSize(450, 450)) << "the decoded image, not the thumbnail";
    preview->popover()->close();
    QCoreApplication::processEvents();

    preview->showPreview();
    answer(QImage());
    EXPECT_FALSE(preview->isShowingPreview()) << "a file that no longer decodes opens nothing";
    EXPECT_FALSE(preview->isLoadingPreview());

    preview->showPreview();
    preview->setImage(solid(40, 40), source);  // another track's artwork meanwhile
    answer(solid(900, 900));
    EXPECT_FALSE(preview->isShowingPreview()) << "the earlier artwork's image is dropped";
    EXPECT_EQ(asked.size(), 3);

    preview->showPreview();
    answer(solid(900, 900));
    EXPECT_TRUE(preview->isShowingPreview());
    preview->popover()->close();
}

// The preview opens beside its thumbnail, on the trailing side where the screen has room for it
// and on the leading side where only that side has, vertically centred and inside the screen's
// available area. (The inspector's artwork, at the window's right edge, opened its preview
// 19 px past the right edge of the screen and 9 px past the bottom.)
TEST_F(ArtworkPreviewTest, OpensBesideItsThumbnailInsideTheScreen)
{
    const QRect area = parent.screen()->availableGeometry();
    struct Case {
        const char* name;
        QPoint thumbnail;  // in screen coordinates
        bool trailing;
    };
    const Case cases[] = {
        {"room on the trailing side", area.topLeft() + QPoint(20, area.height() / 2), true},
        {"at the right edge", area.topRight() + QPoint(-60, area.height() / 2), false},
        {"in the bottom right corner", area.bottomRight() - QPoint(60, 60), false},
    };
    preview->setImage(solid(1000, 1000));
    parent.setWindowFlags(Qt::FramelessWindowHint);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parent.setGeometry(QRect(c.thumbnail - QPoint(10, 10), QSize(60, 60)));
        ASSERT_TRUE(test::showActive(&parent));
        preview->showPreview();
        ArtworkPreviewPopover* popover = preview->popover();
        ASSERT_NE(popover, nullptr);
        const QRect shown = popover->frameGeometry();
        const QRect anchor(thumbnail->mapToGlobal(QPoint(0, 0)), thumbnail->size());
        EXPECT_EQ(shown.size(), QSize(466, 466));
        EXPECT_TRUE(area.contains(shown)) << shown.x() << "," << shown.y();
        if (c.trailing) {
            EXPECT_GT(shown.left(), anchor.right());
            EXPECT_EQ(shown.center().y(), anchor.center().y());
        } else {
            EXPECT_LT(shown.right(), anchor.left());
        }
        popover->close();
        QCoreApplication::processEvents();
    }
}

}  // namespace
}  // namespace quelto::ui
