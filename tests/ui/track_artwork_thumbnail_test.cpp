/*
 * Tests the artwork loader, its cache and the thumbnail painting that uses them, with real JPEGs
 * in a temporary folder. A decoder wrapped around the real one counts its calls and those made on
 * the GUI thread. The list test drives it by painting: each paint requests an image, and an
 * arrival triggers another paint. The widget test holds the decoder back to see the state before
 * an image arrives. The last test paints straight onto a canvas without loader or files.
 */
#include <atomic>

#include <QAbstractListModel>
#include <QDir>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QThread>

#include "storage/artwork_cache.h"
#include "ui/track_artwork_thumbnail.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

constexpr int kRows = 50000;

// Rows "T0".."T49999", every one with artwork; eight files serve them all.
class TrackRows final : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kRows; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::UserRole) return u"T%1"_s.arg(index.row());
        // Row 49999 maps to A7.jpg, since 49999 % 8 = 7; the divisor must match the number of
        // files SetUp writes.
        if (role == Qt::UserRole + 1) return u"artwork/A%1.jpg"_s.arg(index.row() % 8);
        return {};
    }
};

// What a table's artwork column does: ask the loader, draw what is there, repaint on arrival.
class ArtworkDelegate final : public QStyledItemDelegate {
public:
    explicit ArtworkDelegate(library::ArtworkLoader& loader) : m_loader(loader) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // Asks for twice the side of the 28-unit square drawn below. An empty result is normal
        // here: the row gets the placeholder until a later repaint.
        const std::optional<QImage> image =
            m_loader.request(index.data(Qt::UserRole).toString(),
                             index.data(Qt::UserRole + 1).toString(), {56, 56});
        const QRectF square(option.rect.topLeft(), QSizeF(28, 28));
        paintArtworkThumbnail(*painter, square, image ? &*image : nullptr, theme::nocturne(),
                              option.palette);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {200, 28};
    }

private:
    library::ArtworkLoader& m_loader;
};

class ArtworkThumbnailTest : public test::UiTest {
protected:
    QTemporaryDir library;
    library::ArtworkCache cache;
    // Atomic because the loader may run the decoder on other threads while the test body reads the
    // counts.
    std::atomic<int> decodes{0};
    std::atomic<int> decodesOnGuiThread{0};
    QThread* gui = QThread::currentThread();

    void SetUp() override
    {
        test::UiTest::SetUp();
        QDir(library.path()).mkpath(u"artwork"_s);
        for (int i = 0; i < 8; ++i) {
            QImage img(120, 80, QImage::Format_RGB32);
            // Hues run from 0 to 280, below the wrap at 360, so the eight covers differ in colour.
            img.fill(QColor::fromHsv(i * 40, 200, 220));
            ASSERT_TRUE(img.save(library.filePath(u"artwork/A%1.jpg"_s.arg(i)), "JPG"));
        }
    }
    // The decoder captures the fixture, so a loader using it must go first; the tests keep theirs
    // local to the test body.
    library::ArtworkLoader::Decoder countingDecoder()
    {
        return [this](const QString& path, const QSize& target) {
            ++decodes;
            if (QThread::currentThread() == gui) ++decodesOnGuiThread;
            return library::decodeArtworkFile(path, target);
        };
    }
};

TEST_F(ArtworkThumbnailTest, ScrollingFiftyThousandRowsNeverDecodesOnTheGuiThread)
{
    library::ArtworkLoader loader(cache, library.path(), countingDecoder());
    TrackRows rows;
    QListView view;
    ArtworkDelegate delegate(loader);
    // Lets the view take one row's size for all instead of asking for 50000 size hints.
    view.setUniformItemSizes(true);
    view.setModel(&rows);
    view.setItemDelegate(&delegate);
    QObject::connect(&loader, &library::ArtworkLoader::imageReady, view.viewport(),
                     qOverload<>(&QWidget::update));
    view.resize(240, 28 * 12);
    ASSERT_TRUE(test::showActive(&view));

    QScrollBar* bar = view.verticalScrollBar();
    for (int step = 0; step <= 20; ++step) {
        // Multiplying before dividing makes step 20 land exactly on the maximum; dividing first
        // would drop the remainder.
        bar->setValue(bar->maximum() * step / 20);
        QApplication::processEvents();
    }
    loader.waitForIdle();
    // QTRY_VERIFY runs the event loop while it polls, so results posted to this thread can still
    // land.
    QTRY_VERIFY(cache.count() > 0);
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    loader.waitForIdle();
    QTRY_VERIFY(cache.find(u"T%1"_s.arg(kRows - 1)).has_value());
    // Without this, zero decodes on the GUI thread could simply mean that nothing was decoded.
    EXPECT_GT(decodes, 0);
    EXPECT_EQ(decodesOnGuiThread, 0);
    EXPECT_LE(cache.count(), library::ArtworkCache::kCountLimit);
}

TEST_F(ArtworkThumbnailTest, ShowsThePlaceholderUntilItsOwnImageArrives)
{
    std::atomic<bool> release{false};
    const library::ArtworkLoader::Decoder counting = countingDecoder();
    // Blocks whichever thread decodes. On the GUI thread this would hang, as that thread is the
    // one that sets the flag.
    library::ArtworkLoader loader(cache, library.path(), [&](const QString& p, const QSize& t) {
        while (!release) QThread::msleep(1);  // held until the placeholder was looked at
        return counting(p, t);
    });
    QWidget window;
    auto* thumb = new TrackArtworkThumbnail(loader, 28, &window);
    thumb->setTrack(u"T1"_s, u"artwork/A1.jpg"_s);
    ASSERT_TRUE(test::showActive(&window));
    EXPECT_FALSE(thumb->hasImage());
    const QColor placeholder = test::render(thumb).pixelColor(3, 3);
    EXPECT_TRUE(test::near(placeholder, theme::nocturne().bgSurface2));
    release = true;
    QTRY_VERIFY(thumb->hasImage());
    EXPECT_FALSE(test::near(test::render(thumb).pixelColor(14, 14), theme::nocturne().bgSurface2));

    // A track without artwork: placeholder, no disk.
    const int before = decodes;
    thumb->setTrack(u"T2"_s, std::nullopt);
    EXPECT_FALSE(thumb->hasImage());
    // A slow result for a track no longer shown is not taken.
    thumb->setTrack(u"T3"_s, u"artwork/A3.jpg"_s);
    thumb->setTrack(u"T4"_s, std::nullopt);
    loader.waitForIdle();
    // Lets a late T3 result be delivered; otherwise the check below could pass merely because
    // nothing had arrived yet.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(thumb->hasImage());
    // The one extra decode is T3's, which runs although T4 replaced it; T2 and T4 have no artwork
    // to decode.
    EXPECT_EQ(decodes, before + 1);
}

TEST_F(ArtworkThumbnailTest, AWideCoverFillsTheSquareCentred)
{
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::black);
    // The temporary painter ends with this statement, before the image is read.
    QPainter(&wide).fillRect(QRect(50, 0, 100, 100), Qt::white);  // the middle square is white
    QImage canvas(28, 28, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        paintArtworkThumbnail(p, QRectF(0, 0, 28, 28), &wide, theme::nocturne(), QPalette());
    }
    // Filling the square scales 200x100 to 56x28 and cuts 14 from each side, so x = 2 samples
    // source column 57, in the white. Squeezing the whole cover in would sample about column 14,
    // which is black.
    EXPECT_TRUE(test::near(canvas.pixelColor(2, 14), Qt::white, 40)) << "left edge cut off";
    EXPECT_TRUE(test::near(canvas.pixelColor(25, 14), Qt::white, 40));
    EXPECT_EQ(canvas.pixelColor(0, 0).alpha(), 0) << "rounded corner";
}

}  // namespace
}  // namespace quelto::ui
