#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace quelto::analysis {

class ScrubberTimeLabel;

// The seek strip of the player bar: the shown track's waveform from its stored peak bytes, the
// played part in the accent colour, the playhead, the time under a hovering pointer, and the
// section loop as a band with two draggable markers. It keeps no playback state: its owner sets
// the values and hears the user's seeks and loop edits through the callbacks.
//
// The waveform is 48 high; the 12 below hold the markers' handles. The widget is wider than the
// waveform by kSideMargin on each side, so that a marker at either end is drawn whole; W below
// is the waveform's width. The hover label floats 22 above the strip, over whatever sits there,
// so it lives in the widget given by setHoverLabelParent (the bar), not in the strip.
//
// Drawing: the waveform's outline is built once per (peaks, width) and rasterised once into a
// mask (a spiky outline of 2,000 points takes the raster engine over 10 ms to fill); the
// unplayed and played layers are that mask in their colours, and a paint draws the unplayed
// layer and the played one clipped at the playhead. A new progress repaints only the strip
// between the old and the new playhead.
class WaveformScrubber final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWaveHeight = 48;
    static constexpr int kHeight = 60;
    static constexpr int kSideMargin = 8;
    // The step of an accessibility increment or decrement, in seconds.
    static constexpr double kAdjustStep = 5.0;

    struct Loop {
        double start = 0;
        double end = 0;
        friend bool operator==(const Loop&, const Loop&) = default;
    };

    // All called on the GUI thread with a time in seconds.
    struct Callbacks {
        std::function<void(double)> onScrub;   // each change of a drag on the waveform
        std::function<void(double)> onCommit;  // the end of that drag; an accessibility step
        std::function<void(double)> onLoopStartChanged;  // each change of a start-marker drag
        std::function<void(double)> onLoopEndChanged;    // each change of an end-marker drag
    };

    explicit WaveformScrubber(QWidget* parent = nullptr);
    ~WaveformScrubber() override;

    void setCallbacks(Callbacks callbacks);
    // Absent or empty peaks draw a flat line.
    void setPeaks(const std::optional<QByteArray>& peaks);
    // The position as a fraction of the track; clamped to 0...1 where it is used.
    void setProgress(double progress);
    // 0 or less: no track is loaded.
    void setDuration(double seconds);
    // Whether the strip may be used; when not, it is drawn at half opacity and ignores the pointer.
    void setScrubEnabled(bool enabled);
    // The section loop, and whether it is in force (drawn emphasised).
    void setLoop(const std::optional<Loop>& loop, bool armed);
    // Where the hover label lives; it is kept above the strip in that widget's coordinates.
    void setHoverLabelParent(QWidget* host);

    const std::optional<QByteArray>& peaks() const { return m_peaks; }
    double progress() const { return m_progress; }
    double duration() const { return m_duration; }
    bool isScrubEnabled() const { return m_enabled; }
    const std::optional<Loop>& loop() const { return m_loop; }
    bool isLoopArmed() const { return m_armed; }
    std::optional<double> hoverX() const { return m_hoverX; }

    // --- geometry, in the waveform's own coordinates (x 0 at its left edge) ---
    qreal waveformWidth() const;
    // The played width: clamp(progress, 0, 1) x W.
    qreal playedWidth() const;
    // The playhead's left edge, when it is shown.
    std::optional<qreal> playheadLeft() const;
    // The hover label's box, when it is shown (its top at -22).
    std::optional<QRectF> hoverLabelRect() const;
    bool showsLoopOverlay() const;
    // Marker x positions (sx, ex) while the overlay shows.
    std::optional<std::pair<qreal, qreal>> loopMarkerPositions() const;
    // The outline the waveform is filled with (cached per peaks and width).
    const QPainterPath& waveformPath() const;
    // round(v x s) / s with s = max(device pixel ratio, 1), halves away from zero.
    qreal snap(qreal v) const;

    // "No track loaded", or "0:50 of 3:20".
    QString accessibleValueText() const;
    // An accessibility step: commits the position moved by `steps` x 5 s, within the track.
    void adjustBy(int steps);
    double currentSeconds() const;
    // The hover label widget (null until first needed).
    ScrubberTimeLabel* hoverLabel() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    enum class Drag { None, Waveform, StartMarker, EndMarker };

    qreal waveX(const QPointF& widgetPos) const { return widgetPos.x() - kSideMargin; }
    double timeAt(qreal x) const;
    bool canScrub() const;
    QRectF markerFrame(qreal x) const;  // widget coordinates
    void setHover(std::optional<double> x);
    void placeHoverLabel();
    void updatePlayedStrip(qreal oldPx, qreal newPx);
    void paintMarker(QPainter& painter, qreal x, qreal opacity) const;
    // The two layers for the scheme's colours at the present width and pixel ratio.
    void ensureLayers(const QColor& unplayed, const QColor& played, const QColor& dots) const;

    Callbacks m_callbacks;
    std::optional<QByteArray> m_peaks;
    double m_progress = 0;
    double m_duration = 0;
    bool m_enabled = true;
    std::optional<Loop> m_loop;
    bool m_armed = false;
    std::optional<double> m_hoverX;
    Drag m_drag = Drag::None;
    double m_lastDragTime = 0;

    mutable QPainterPath m_path;
    mutable bool m_pathValid = false;
    mutable qreal m_pathWidth = -1;
    // The outline's rasterised layers and what they were made for.
    mutable QImage m_unplayedLayer;
    mutable QImage m_playedLayer;
    struct LayerKey {
        quint64 peaks = 0;
        qreal width = -1;
        qreal ratio = 0;
        QRgb unplayed = 0;
        QRgb played = 0;
        QRgb dots = 0;
        friend bool operator==(const LayerKey&, const LayerKey&) = default;
    };
    mutable LayerKey m_layerKey;
    quint64 m_peaksGeneration = 1;

    QPointer<QWidget> m_labelHost;
    QPointer<ScrubberTimeLabel> m_label;
};

// The time under the pointer, 44 x 18, in a rounded box; takes no pointer input. It comes and
// goes with an opacity transition: appear() fades it in, disappear() fades it out and then hides
// it; either one takes over from the other where it stands.
class ScrubberTimeLabel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 200;

    explicit ScrubberTimeLabel(QWidget* parent);
    void setText(const QString& text);
    QString text() const { return m_text; }

    void appear();
    void disappear();
    // The opacity it is drawn with now, 0...1.
    qreal opacity() const { return m_opacity; }
    // Fading out (or faded out and hidden).
    bool isDisappearing() const { return m_target == 0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fadeTo(qreal target);

    QString m_text;
    QVariantAnimation* m_fade;
    qreal m_opacity = 0;
    qreal m_target = 0;
};

}  // namespace quelto::analysis
