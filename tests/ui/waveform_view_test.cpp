/*
 * Checks how audio peaks, one byte each, become a mirrored waveform: first the shape of the path,
 * then kept pictures against painting in place, then the two widgets that show peaks. The
 * thumbnail gets its peaks through a loader that hands out unfinished futures, and the test ends
 * each one by track id, so it chooses when and in which order loads return. The widget tests need
 * a window that is really shown, because a hidden thumbnail starts no load.
 */
#include <QAccessible>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPromise>

#include "ui/waveform_view.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

// Gives the path's elements in order, the starting move first. The line that closes the path is an
// element too, so it adds a point of its own.
QList<QPointF> pointsOf(const QPainterPath& path)
{
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) points.append(path.elementAt(i));
    return points;
}

TEST(WaveformPath, OneFullPeakIsATrianglePointingRight)
{
    // The middle is at y = 10 and a full peak reaches 10 either way: from (0, 10) up to (0, 0),
    // across to (100, 10) on the right edge, and back to (0, 20).
    const QPainterPath path = mirroredWaveformPath(QByteArray(1, char(255)), QRectF(0, 0, 100, 20));
    const QList<QPointF> points = pointsOf(path);
    ASSERT_GE(points.size(), 4);
    EXPECT_EQ(points.mid(0, 4),
              (QList<QPointF>{{0, 10}, {0, 0}, {100, 10}, {0, 20}}));
    // An assertion, since points[4] must exist before it is read.
    ASSERT_EQ(points.size(), 5);
    EXPECT_EQ(points[4], QPointF(0, 10)) << "closed back to the start";
}

TEST(WaveformPath, LevelsSpanFromTheMiddleToTheEdges)
{
    EXPECT_TRUE(mirroredWaveformPath({}, QRectF(0, 0, 100, 20)).isEmpty());
    const QRectF rect(10, 5, 200, 40);
    EXPECT_EQ(mirroredWaveformPath(QByteArray(4, char(255)), rect).boundingRect(), rect);
    // Silence still gives a path, a flat one on the middle line: 5 + 40 / 2 = 25. Only missing
    // peaks give an empty path.
    const QRectF flat = mirroredWaveformPath(QByteArray(4, char(0)), rect).boundingRect();
    EXPECT_EQ(flat.height(), 0);
    EXPECT_EQ(flat.top(), 25);
}

TEST(WaveformPath, AThousandPeaksStepAcrossTheWidth)
{
    QByteArray peaks(1000, char(128));
    const QList<QPointF> points = pointsOf(mirroredWaveformPath(peaks, QRectF(0, 0, 500, 48)));
    // points[0] lies on the middle line, so points[1] and points[2] are the first two upper
    // points, 500 / 1000 = 0.5 apart.
    EXPECT_EQ(points[2].x() - points[1].x(), 0.5);
    // 1000 upper and 1000 lower points, the start and the right end on the middle line, and the
    // closing point: 2003. One peak gives 2 + 2 + 1 = 5 by the same sum.
    EXPECT_EQ(points.size(), 2 * 1000 + 2 + 1);
}

// A table's rows draw the same waveforms again at every repaint. Drawn from their kept
// pictures, they look as when filled in place (at a half pixel too, and on a selected row's
// colour), and a picture is made once per peaks, size, place and colour.
TEST(WaveformPictures, DrawAsFilledInPlaceAndAreMadeOncePerLook)
{
    QByteArray peaks(1000, '\0');
    for (int i = 0; i < peaks.size(); ++i) {
        // 37 and 256 share no factor, so the peaks run through all 256 levels with jumps between
        // neighbours: 0, 37, ... 222, then 259 % 256 = 3.
        peaks[i] = char((i * 37) % 256);
    }
    const QColor accent(40, 120, 220);
    // Each drawing gets a fresh image with the same opaque background, so translucent colour is
    // compared after blending.
    const auto drawn = [&](const std::function<void(QPainter&)>& draw) {
        QImage image(220, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(250, 248, 240));
        QPainter painter(&image);
        draw(painter);
        return image;
    };
    // The widest gap in red, green or blue at one pixel. Both images must have the same size, as b
    // is read at a's coordinates; alpha is left out because the background is opaque.
    const auto largestDifference = [](const QImage& a, const QImage& b) {
        int most = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                 std::abs(qBlue(p) - qBlue(q))});
            }
        }
        return most;
    };
    WaveformPictures pictures;
    for (const QRectF& rect : {QRectF(10, 8, 200, 22), QRectF(10, 8.5, 200, 22)}) {
        for (const qreal opacity : {0.6, 1.0}) {
            // Tells the four rounds apart in a failure: 80.6, 81, 85.6 and 86.
            SCOPED_TRACE(rect.top() * 10 + opacity);
            const QImage inPlace = drawn([&](QPainter& p) { paintWaveform(p, rect, peaks, accent, opacity); });
            const QImage fromPicture =
                drawn([&](QPainter& p) { pictures.paint(p, rect, peaks, accent, opacity); });
            EXPECT_LE(largestDifference(inPlace, fromPicture), 2);
        }
    }
    // Two places times two opacities. The half pixel makes a look of its own, since the edges fall
    // differently on the pixel grid.
    EXPECT_EQ(pictures.made(), 4);
    drawn([&](QPainter& p) { pictures.paint(p, QRectF(10, 8, 200, 22), peaks, accent, 0.6); });
    // Moved by whole pixels, from (10, 8) to (40, 90), so the same picture fits. It lies below the
    // 40 pixel high image, which does not matter: only the count is checked.
    drawn([&](QPainter& p) { pictures.paint(p, QRectF(40, 90, 200, 22), peaks, accent, 0.6); });
    EXPECT_EQ(pictures.made(), 4) << "the same look elsewhere in the table";
    QByteArray other = peaks;
    // One changed byte in 1000, from 68 to 255, has to be enough for a new picture.
    other[500] = char(255);
    drawn([&](QPainter& p) { pictures.paint(p, QRectF(10, 8, 200, 22), other, accent, 0.6); });
    drawn([&](QPainter& p) { pictures.paint(p, QRectF(10, 8, 180, 22), peaks, accent, 0.6); });
    EXPECT_EQ(pictures.made(), 6) << "new peaks, another width";
}

class WaveformViewTest : public test::UiTest {};

TEST_F(WaveformViewTest, DrawsOnlyWithPeaksAndSaysSo)
{
    QWidget window;
    auto* view = new WaveformView(&window);
    view->setColor(Qt::red);
    view->setInactiveOpacity(1.0);
    view->resize(100, 20);
    ASSERT_TRUE(test::showActive(&window));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(view);
    EXPECT_EQ(a->text(QAccessible::Name), u"Waveform"_s);
    EXPECT_EQ(a->text(QAccessible::Value), u"No waveform available"_s);
    view->setPeaks(QByteArray());
    EXPECT_EQ(a->text(QAccessible::Value), u"No waveform available"_s) << "empty is none";
    // The centre of the 100 by 20 view stays fully transparent, so the view paints no background
    // of its own.
    EXPECT_EQ(test::render(view).pixelColor(50, 10).alpha(), 0);

    view->setPeaks(QByteArray(10, char(255)));
    EXPECT_TRUE(test::near(test::render(view).pixelColor(50, 10), Qt::red));
    // At opacity 0 nothing can be seen, yet the accessible value still tells of the peaks: it
    // follows the data, not the pixels.
    view->setInactiveOpacity(0);
    EXPECT_EQ(test::render(view).pixelColor(50, 10).alpha(), 0);
    EXPECT_EQ(a->text(QAccessible::Value), u"Audio peaks rendered"_s);
}

// A thumbnail whose loads the test answers by hand, in any order.
class WaveformThumbnailTest : public WaveformViewTest {
protected:
    // `pending` shares ownership of the promise, because a QPromise destroyed before it finishes
    // cancels its future. Asking again for the same id replaces the earlier promise. The lambda
    // keeps `this`, so it must not be called after the fixture is gone.
    WaveformThumbnail::Loader loader()
    {
        return [this](const QString& id) {
            asked.append(id);
            auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
            promise->start();
            pending.insert(id, promise);
            return promise->future();
        };
    }
    // Call it only for an id the loader was asked for, as `pending[id]` is a null pointer for any
    // other. A nullopt stands for a track without peaks.
    void finish(const QString& id, std::optional<QByteArray> peaks)
    {
        pending[id]->addResult(peaks);
        pending[id]->finish();
        // Lets whatever the result queued for this thread run before the test looks.
        QApplication::processEvents();
    }

    // A thumbnail of `trackId` in the shown `window`; null when the window could not show.
    WaveformThumbnail* shownThumbnail(QWidget& window, const QString& trackId)
    {
        auto* thumb = new WaveformThumbnail(loader(), Qt::blue, &window);
        thumb->resize(120, 24);
        thumb->setTrackId(trackId);
        return test::showActive(&window) ? thumb : nullptr;
    }

    QHash<QString, std::shared_ptr<QPromise<std::optional<QByteArray>>>> pending;
    QStringList asked;  // every id a load was started for, in order
};

TEST_F(WaveformThumbnailTest, KeepsTheOldWaveformUntilTheNewLoadReturns)
{
    QWidget window;
    WaveformThumbnail* thumb = shownThumbnail(window, u"A"_s);
    ASSERT_TRUE(thumb);
    EXPECT_TRUE(thumb->showsPlaceholder());
    finish(u"A"_s, QByteArray(1000, char(200)));
    EXPECT_FALSE(thumb->showsPlaceholder());
    EXPECT_EQ(thumb->waveform()->inactiveOpacity(), 0.6);

    thumb->setTrackId(u"B"_s);
    EXPECT_FALSE(thumb->showsPlaceholder()) << "A's waveform stays meanwhile";
    thumb->setTrackId(u"C"_s);
    // B and C are both open here and C is the current id, so B's late answer must leave A's level
    // of 200 in place.
    finish(u"B"_s, QByteArray(1000, char(10)));  // superseded: dropped
    EXPECT_EQ(thumb->waveform()->peaks()->at(0), char(200));
    // An empty answer for the current id does clear the old waveform, unlike a load that is still
    // open.
    finish(u"C"_s, std::nullopt);
    EXPECT_TRUE(thumb->showsPlaceholder());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(thumb)->text(QAccessible::Value),
              u"No waveform available"_s);
}

TEST_F(WaveformThumbnailTest, LoadsATrackSetWhileHiddenWhenShown)
{
    QWidget window;
    WaveformThumbnail* thumb = shownThumbnail(window, u"A"_s);
    ASSERT_TRUE(thumb);
    finish(u"A"_s, QByteArray(1000, char(200)));

    // A row reused while its table is hidden (another tab in front): only the last id set
    // is read, once it shows.
    thumb->hide();
    thumb->setTrackId(u"Z"_s);
    thumb->setTrackId(u"B"_s);
    EXPECT_EQ(asked, QStringList{u"A"_s}) << "nothing is read while hidden";
    thumb->show();
    QApplication::processEvents();
    ASSERT_EQ(asked, (QStringList{u"A"_s, u"B"_s}));
    finish(u"B"_s, QByteArray(1000, char(10)));
    EXPECT_EQ(thumb->waveform()->peaks()->at(0), char(10));

    // Shown again with the same id: nothing is read again.
    thumb->hide();
    thumb->setTrackId(u"B"_s);
    thumb->show();
    QApplication::processEvents();
    // Still A and B only: hiding and showing alone must not start a load.
    EXPECT_EQ(asked.size(), 2);
}

}  // namespace
}  // namespace quelto::ui
