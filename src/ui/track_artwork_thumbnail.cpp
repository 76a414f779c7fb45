/*
 * Paints a track's artwork, or a placeholder, clipped to a rounded square, and wraps that painting
 * in a widget that gets its image from a loader it does not own. Being shown, or given another
 * track while visible, makes the widget request the image and repaint with whatever the request
 * returns. A result that comes later arrives through the loader's signal, is matched against the
 * current track and path, and triggers another repaint.
 */
#include "ui/track_artwork_thumbnail.h"

#include <QPainter>
#include <QPainterPath>

#include "storage/artwork_cache.h"
#include "ui/symbols.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

namespace {
constexpr qreal kCornerRadius = 4;
}

void paintArtworkThumbnail(QPainter& painter, const QRectF& square, const QImage* image,
                           const theme::Scheme& scheme, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(square, kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);
    if (image != nullptr && !image->isNull()) {
        // Scale to fill, centred; the overflow of the longer side is clipped away.
        const QSizeF filled = QSizeF(image->size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        // A 200x100 image in a 28x28 square at the origin scales to 56x28 and lands at x = -14, y
        // = 0, so 14 units are clipped on either side.
        const QRectF target(square.center().x() - filled.width() / 2,
                            square.center().y() - filled.height() / 2, filled.width(),
                            filled.height());
        painter.drawImage(target, *image);
    } else {
        painter.fillRect(square, scheme.bgSurface2);
        const qreal glyph = square.width() * 0.4;
        symbols::draw(painter, square, u"music.note",
                      hierarchicalColor(palette, Hierarchy::Secondary), glyph);
    }
    painter.restore();
}

TrackArtworkThumbnail::TrackArtworkThumbnail(library::ArtworkLoader& loader, int side,
                                             QWidget* parent)
    : QWidget(parent), m_loader(loader), m_side(side)
{
    setFixedSize(side, side);
    connect(&m_loader, &library::ArtworkLoader::imageReady, this,
            [this](const QString& trackId, const QString& artworkPath) {
                // Only the result for what this thumbnail shows now is taken.
                if (trackId == m_trackId && artworkPath == m_artworkPath) {
                    // The signal names the track and path but carries no pixels, so the image is
                    // read from the cache.
                    m_image = m_loader.cache().find(trackId);
                    update();
                }
            });
}

void TrackArtworkThumbnail::setTrack(const QString& trackId,
                                     const std::optional<QString>& artworkPath)
{
    // For the same track, no path and an empty path compare equal, so switching between them
    // requests nothing.
    const QString path = artworkPath.value_or(QString());
    if (trackId == m_trackId && path == m_artworkPath) {
        return;
    }
    m_trackId = trackId;
    m_artworkPath = path;
    // While hidden, only the new track and path are stored; showEvent requests the image later.
    if (isVisible()) {
        startLoad();
    }
}

QSize TrackArtworkThumbnail::targetPixels() const
{
    // At a ratio of 1.5, a side of 28 asks for 42x42 device pixels.
    const qreal ratio = devicePixelRatioF();
    return {qRound(m_side * ratio), qRound(m_side * ratio)};
}

void TrackArtworkThumbnail::startLoad()
{
    m_image = m_loader.request(m_trackId, m_artworkPath, targetPixels(), /*retry=*/true);
    update();
}

void TrackArtworkThumbnail::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startLoad();
}

void TrackArtworkThumbnail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintArtworkThumbnail(painter, QRectF(rect()), m_image ? &*m_image : nullptr,
                          *schemeFor(this), palette());
}

}  // namespace quelto::ui
