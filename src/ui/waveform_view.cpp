/*
 * Turns one-byte peaks into a mirrored outline and fills it, either directly or through a cache of
 * ready pictures for rows that are repainted often. The view paints the peaks it is given; the
 * thumbnail owns a view and fetches peaks for a track id. Setting an id or showing the thumbnail
 * can start a load, whose result goes into the view and decides whether the view or the
 * placeholder is seen. Both widgets answer assistive technology through the same accessible class.
 */
#include "ui/waveform_view.h"

#include <cmath>
#include <memory>
#include <mutex>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include "platform/context_await.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

namespace {

class WaveformAccessible final : public QAccessibleWidget {
public:
    WaveformAccessible(QWidget* w, std::function<QString()> value)
        : QAccessibleWidget(w, QAccessible::Graphic), m_value(std::move(value))
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return WaveformView::tr("Waveform");
        if (t == QAccessible::Value) return m_value();
        return QAccessibleWidget::text(t);
    }
    // No children are reported, so the view inside a thumbnail is not announced as a second
    // waveform.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }

private:
    // Asked at each query rather than stored as text, so the answer follows the peaks as they
    // load.
    std::function<QString()> m_value;
};

QString valueFor(bool hasPeaks)
{
    return hasPeaks ? WaveformView::tr("Audio peaks rendered")
                    : WaveformView::tr("No waveform available");
}

QAccessibleInterface* accessibleFactory(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<WaveformView*>(object)) {
        return new WaveformAccessible(view, [view] { return view->accessibleValue(); });
    }
    if (auto* thumb = qobject_cast<WaveformThumbnail*>(object)) {
        return new WaveformAccessible(
            thumb, [thumb] { return valueFor(!thumb->showsPlaceholder()); });
    }
    // Null for other classes leaves them to Qt's remaining factories.
    return nullptr;
}

void installAccessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(accessibleFactory); });
}

}  // namespace

// Runs along the upper edge from left to right and back along the lower one. Peaks 255 and 0 in a
// 100 by 20 rectangle at the origin give (0,10), (0,0), (50,10), (100,10), (50,10), (0,20), then
// close.
QPainterPath mirroredWaveformPath(const QByteArray& peaks, const QRectF& rect)
{
    QPainterPath path;
    if (peaks.isEmpty()) {
        return path;
    }
    const qreal mid = rect.top() + rect.height() / 2;
    const qreal amplitude = rect.height() / 2;
    const qsizetype n = peaks.size();
    const qreal step = rect.width() / qreal(n);
    // The cast matters where char is signed: a byte above 127 would turn negative and land on the
    // wrong side of the middle.
    auto level = [&](qsizetype i) { return quint8(peaks[i]) / 255.0 * amplitude; };
    path.moveTo(rect.left(), mid);
    for (qsizetype i = 0; i < n; ++i) {
        path.lineTo(rect.left() + qreal(i) * step, mid - level(i));
    }
    path.lineTo(rect.left() + rect.width(), mid);
    for (qsizetype i = n - 1; i >= 0; --i) {
        path.lineTo(rect.left() + qreal(i) * step, mid + level(i));
    }
    path.closeSubpath();
    return path;
}

void paintWaveform(QPainter& painter, const QRectF& rect, const QByteArray& peaks,
                   const QColor& color, qreal opacity)
{
    if (peaks.isEmpty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::withOpacity(color, opacity));
    painter.drawPath(mirroredWaveformPath(peaks, rect));
    painter.restore();
}

void WaveformPictures::paint(QPainter& painter, const QRectF& rect, const QByteArray& peaks,
                             const QColor& color, qreal opacity)
{
    if (peaks.isEmpty() || rect.isEmpty()) {
        return;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The picture starts on the device pixel at or before the rectangle, and the outline sits
    // in it as far into that pixel as the rectangle does: its edges are smoothed as when filled
    // in place.
    const QPointF origin(std::floor(rect.left() * ratio) / ratio, std::floor(rect.top() * ratio) / ratio);
    // At ratio 2 a left edge of 10.3 is device pixel 20.6, so the origin is 10 and this offset
    // 0.3.
    const QPointF within = rect.topLeft() - origin;
    const QColor fill = theme::withOpacity(color, opacity);
    // The key leaves out the rectangle's absolute position, so a row moved by whole device pixels
    // finds its picture again. A new size, colour or ratio makes another one.
    const QString key = QStringLiteral("%1/%2/%3x%4+%5+%6/%7/%8")
                            .arg(qHash(peaks))
                            .arg(peaks.size())
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(within.x())
                            .arg(within.y())
                            .arg(quint64(fill.rgba64()))
                            .arg(ratio);
    const QPixmap* picture = m_pictures.object(key);
    if (!picture) {
        // Rounded up so that a partly covered last pixel is kept: an offset of 0.3 and a width of
        // 100 at ratio 2 need 201 pixels, not 200.
        const QSize pixels(int(std::ceil((within.x() + rect.width()) * ratio)),
                           int(std::ceil((within.y() + rect.height()) * ratio)));
        auto made = std::make_unique<QPixmap>(pixels);
        made->setDevicePixelRatio(ratio);
        // A new pixmap's contents are undefined, and the row's background has to show around the
        // outline.
        made->fill(Qt::transparent);
        {
            // The inner block ends this painter before the pixmap goes to the cache, which may
            // delete it at once.
            QPainter outline(made.get());
            paintWaveform(outline, QRectF(within, rect.size()), peaks, color, opacity);
        }
        ++m_made;
        // The cost is in KiB, like the cache's limit, at 4 bytes a pixel: 201 by 41 pixels cost
        // 32. A tiny picture still costs 1.
        const int kib = std::max(1, int(qint64(pixels.width()) * pixels.height() * 4 / 1024));
        picture = made.get();
        // The cache takes ownership here. When the cost exceeds its limit it deletes the pixmap
        // and returns false, which leaves `picture` dangling, so this branch must return without
        // using it.
        if (!m_pictures.insert(key, made.release(), kib)) {
            // Larger than every picture kept together: drawn this once.
            paintWaveform(painter, rect, peaks, color, opacity);
            return;
        }
    }
    painter.drawPixmap(origin, *picture);
}

void paintWaveformPlaceholder(QPainter& painter, const QRectF& rect, const QPalette& palette)
{
    painter.fillRect(rect, theme::withOpacity(hierarchicalColor(palette, Hierarchy::Secondary), 0.15));
}

WaveformView::WaveformView(QWidget* parent) : QWidget(parent)
{
    installAccessibility();
}

void WaveformView::setPeaks(const std::optional<QByteArray>& peaks)
{
    m_peaks = peaks;
    update();
}

void WaveformView::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void WaveformView::setInactiveOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

QString WaveformView::accessibleValue() const
{
    return valueFor(hasPeaks());
}

void WaveformView::paintEvent(QPaintEvent*)
{
    if (!hasPeaks()) {
        return;
    }
    QPainter painter(this);
    paintWaveform(painter, QRectF(rect()), *m_peaks, m_color, m_opacity);
}

WaveformThumbnail::WaveformThumbnail(Loader load, const QColor& color, QWidget* parent)
    : QWidget(parent), m_load(std::move(load)), m_view(new WaveformView(this))
{
    installAccessibility();
    m_view->setColor(color);
    m_view->setInactiveOpacity(0.6);
    // Hidden explicitly, the view stays hidden when the thumbnail is first shown, until a load
    // brings peaks.
    m_view->hide();
}

void WaveformThumbnail::setTrackId(const QString& trackId)
{
    m_trackId = trackId;
    if (isVisible() && m_loadedTrackId != m_trackId) {
        startLoad();
    }
}

void WaveformThumbnail::setColor(const QColor& color)
{
    m_view->setColor(color);
}

bool WaveformThumbnail::showsPlaceholder() const
{
    return !m_view->hasPeaks();
}

void WaveformThumbnail::startLoad()
{
    // Recorded when the load starts, not when it ends, so that showing the widget again meanwhile
    // does not start another for the same id.
    m_loadedTrackId = m_trackId;
    // If track A's load is number 1 and B's is number 2, a late result for A finds 2 here and is
    // dropped.
    const quint64 generation = ++m_generation;
    thenOn(this, m_load(m_trackId), [this, generation](const std::optional<QByteArray>& peaks) {
        if (generation != m_generation) {
            return;  // a later track id took over
        }
        m_view->setPeaks(peaks);
        // Must follow setPeaks(), since the placeholder test reads the view's peaks.
        m_view->setVisible(!showsPlaceholder());
        update();
    });
}

void WaveformThumbnail::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // m_loadedTrackId holds no value before the first load, so the first show starts one even for
    // an empty id.
    if (m_loadedTrackId != m_trackId) {
        startLoad();
    }
}

void WaveformThumbnail::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the view, so it is stretched over the thumbnail by hand.
    m_view->setGeometry(rect());
}

void WaveformThumbnail::paintEvent(QPaintEvent*)
{
    if (!showsPlaceholder()) {
        return;
    }
    QPainter painter(this);
    paintWaveformPlaceholder(painter, rect(), palette());
}

}  // namespace quelto::ui
