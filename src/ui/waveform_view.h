#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QCache>
#include <QColor>
#include <QFuture>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

class QPainter;

namespace quelto::ui {

// The outline of stored waveform peaks (one byte 0-255 per slice, in time order) mirrored about
// the middle line of `rect`: a peak of 255 reaches the top and the bottom edge, 0 the middle.
// Empty for no bytes.
QPainterPath mirroredWaveformPath(const QByteArray& peaks, const QRectF& rect);
// Fills that outline with `color` at `opacity`; draws nothing for no bytes. For table delegates.
void paintWaveform(QPainter& painter, const QRectF& rect, const QByteArray& peaks,
                   const QColor& color, qreal opacity);
// What stands in for a track without peaks: `rect` filled with the palette's secondary
// foreground at opacity 0.15.
void paintWaveformPlaceholder(QPainter& painter, const QRectF& rect, const QPalette& palette);

// paintWaveform for the rows of a table, where the same waveforms are drawn again at every
// repaint of the rows (a row that moves, a card over them, a result): each one's outline is
// filled once into a picture kept for its peaks, size, place within a pixel, colour and
// pixel ratio, and drawn from it after that. At most `mostKiB` of pictures are kept.
class WaveformPictures {
public:
    explicit WaveformPictures(int mostKiB = 8 * 1024) : m_pictures(mostKiB) {}

    void paint(QPainter& painter, const QRectF& rect, const QByteArray& peaks, const QColor& color,
               qreal opacity);
    // How many pictures were made (the outline filled): for tests.
    int made() const { return m_made; }

private:
    QCache<QString, QPixmap> m_pictures;
    int m_made = 0;
};

// Draws given peaks in one colour, without interaction. Announced as "Waveform".
class WaveformView final : public QWidget {
    Q_OBJECT
public:
    explicit WaveformView(QWidget* parent = nullptr);

    void setPeaks(const std::optional<QByteArray>& peaks);
    std::optional<QByteArray> peaks() const { return m_peaks; }
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    void setInactiveOpacity(qreal opacity);
    qreal inactiveOpacity() const { return m_opacity; }

    bool hasPeaks() const { return m_peaks && !m_peaks->isEmpty(); }
    // "Audio peaks rendered" or "No waveform available".
    QString accessibleValue() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QByteArray> m_peaks;
    QColor m_color;
    qreal m_opacity = 1.0;
};

// The per-row waveform of the library table: loads a track's peaks through `load` (the peaks
// cache: off the GUI thread, absent when the track has none) and shows them at opacity 0.6, or
// a faint placeholder. The previous track's waveform stays until the new load returns; a
// result for a track no longer shown is dropped. Nothing is read while the widget is hidden:
// the id set last loads when it shows.
class WaveformThumbnail final : public QWidget {
    Q_OBJECT
public:
    using Loader = std::function<QFuture<std::optional<QByteArray>>(const QString& trackId)>;

    WaveformThumbnail(Loader load, const QColor& color, QWidget* parent = nullptr);

    void setTrackId(const QString& trackId);
    QString trackId() const { return m_trackId; }
    void setColor(const QColor& color);
    WaveformView* waveform() const { return m_view; }
    bool showsPlaceholder() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startLoad();

    Loader m_load;
    QString m_trackId;
    quint64 m_generation = 0;
    std::optional<QString> m_loadedTrackId;  // the id of the load started last
    WaveformView* m_view;
};

}  // namespace quelto::ui
