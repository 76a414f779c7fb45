#pragma once

#include <optional>

#include <QImage>
#include <QWidget>

#include "ui/theme.h"

class QPainter;

namespace quelto::library {
class ArtworkLoader;
}

namespace quelto::ui {

// Draws a track's artwork filling a rounded square (radius 4), the longer side cut off, or the
// placeholder: a "music.note" symbol at 0.4 of the side on bgSurface2. For table delegates.
void paintArtworkThumbnail(QPainter& painter, const QRectF& square, const QImage* image,
                           const theme::Scheme& scheme, const QPalette& palette);

// One track's artwork at `side` x `side` pixels. It asks the loader when it is shown and again
// whenever its track or artwork path changes; until the image arrives, and for a track without
// artwork or with unreadable artwork, it shows the placeholder.
class TrackArtworkThumbnail final : public QWidget {
    Q_OBJECT
public:
    TrackArtworkThumbnail(library::ArtworkLoader& loader, int side = 28, QWidget* parent = nullptr);

    void setTrack(const QString& trackId, const std::optional<QString>& artworkPath);
    QString trackId() const { return m_trackId; }
    bool hasImage() const { return m_image.has_value(); }

    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void startLoad();
    QSize targetPixels() const;

    library::ArtworkLoader& m_loader;
    int m_side;
    QString m_trackId;
    QString m_artworkPath;
    std::optional<QImage> m_image;
};

}  // namespace quelto::ui
