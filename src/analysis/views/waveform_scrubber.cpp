/*
 * Draws a waveform strip with its played part, playhead and loop markers, and turns mouse and
 * accessibility input into times in seconds. Input goes out through the callbacks and does not
 * move the playhead or the loop itself: the strip goes on drawing what setProgress() and setLoop()
 * last gave it. Horizontal positions run from 0 to waveformWidth() and start kSideMargin inside
 * the widget, so mouse and label code has to convert. Painting combines two cached images, which
 * keeps a change of progress cheap. The hover time is a separate label widget, created on first
 * use, that may live in another host widget.
 */
#include "analysis/views/waveform_scrubber.h"

#include <algorithm>
#include <cmath>

#include <QtMath>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "platform/time_text.h"
#include "ui/accessibility.h"
#include "ui/painting.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/waveform_view.h"

namespace quelto::analysis {

namespace {

constexpr qreal kMid = WaveformScrubber::kWaveHeight / 2.0;
constexpr int kLabelWidth = 44;
constexpr int kLabelHeight = 18;
constexpr int kLabelRise = 22;  // the label's top above the strip's top
constexpr qreal kMarkerWidth = 16;
constexpr qreal kDotStep = 3.5;
constexpr qreal kDotSide = 0.5;

// The strip as assistive technology sees it: one adjustable slider, "0:50 of 3:20", whose
// increase and decrease move the position by five seconds.
class ScrubberAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ScrubberAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Slider)
    {
    }

    // The cast relies on the factory being installed for WaveformScrubber, so that the widget is
    // one.
    WaveformScrubber* scrubber() const { return static_cast<WaveformScrubber*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            return WaveformScrubber::tr("Waveform scrubber");
        }
        if (t == QAccessible::Value) {
            return scrubber()->accessibleValueText();
        }
        return QAccessibleWidget::text(t);
    }
    // The hover label can be a child widget of the strip; reporting no children keeps the slider a
    // single element.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) {
            // With two base classes the value interface sits at another address than the object,
            // so the cast has to come before the conversion to void*.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override
    {
        return {increaseAction(), decreaseAction()};
    }
    void doAction(const QString& name) override
    {
        if (name == increaseAction()) {
            scrubber()->adjustBy(1);
        } else if (name == decreaseAction()) {
            scrubber()->adjustBy(-1);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QVariant currentValue() const override { return scrubber()->currentSeconds(); }
    // The requested value gives only the direction: at 50 s a request for 120 moves one step, to
    // 55, and a request for the present value does nothing.
    void setCurrentValue(const QVariant& value) override
    {
        const double target = value.toDouble();
        const double now = scrubber()->currentSeconds();
        if (target > now) {
            scrubber()->adjustBy(1);
        } else if (target < now) {
            scrubber()->adjustBy(-1);
        }
    }
    // A negative duration would put the maximum below the minimum, so it is reported as 0.
    QVariant maximumValue() const override { return std::max(scrubber()->duration(), 0.0); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return WaveformScrubber::kAdjustStep; }
};

}  // namespace

WaveformScrubber::WaveformScrubber(QWidget* parent) : QWidget(parent)
{
    ui::installAccessibleFactory<WaveformScrubber, ScrubberAccessible>();
    // Without tracking, move events come only while a button is held, and the hover label needs
    // them at other times too.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// A label hosted elsewhere is not among the strip's children and would outlive it; one parented to
// the strip is deleted with them. If the host went first, m_label is already null.
WaveformScrubber::~WaveformScrubber()
{
    if (m_label && m_label->parentWidget() != this) {
        delete m_label.data();
    }
}

QSize WaveformScrubber::sizeHint() const { return {200 + 2 * kSideMargin, kHeight}; }
QSize WaveformScrubber::minimumSizeHint() const { return {2 * kSideMargin, kHeight}; }

void WaveformScrubber::setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

void WaveformScrubber::setPeaks(const std::optional<QByteArray>& peaks)
{
    // Compares buffers, not contents: copies that share one buffer count as the same, equal bytes
    // in another buffer as new. m_peaks holds a reference, so its buffer can't be freed and its
    // address reused by different peaks meanwhile.
    const bool same = (!m_peaks && !peaks) ||
                      (m_peaks && peaks && m_peaks->constData() == peaks->constData() &&
                       m_peaks->size() == peaks->size());
    if (same) {
        return;
    }
    m_peaks = peaks;
    // The layer key has no other trace of the peaks, so without a new generation the old images
    // would stay in use.
    ++m_peaksGeneration;
    m_pathValid = false;
    update();
}

void WaveformScrubber::setProgress(double progress)
{
    if (progress == m_progress) {
        return;
    }
    // Taken before m_progress changes, since the area to repaint spans the old edge and the new
    // one.
    const qreal before = playedWidth();
    m_progress = progress;
    updatePlayedStrip(before, playedWidth());
    QAccessibleValueChangeEvent event(this, currentSeconds());
    QAccessible::updateAccessibility(&event);
}

void WaveformScrubber::setDuration(double seconds)
{
    if (seconds == m_duration) {
        return;
    }
    m_duration = seconds;
    // The label's time is a share of the duration, so it changes under a resting pointer; a
    // duration of 0 or less makes the label disappear.
    if (m_hoverX) {
        placeHoverLabel();
    }
    update();
}

void WaveformScrubber::setScrubEnabled(bool enabled)
{
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    if (!enabled) {
        // A drag under way ends here without a commit, and the release that follows is ignored
        // because no drag is left.
        m_drag = Drag::None;
        setHover(std::nullopt);
        unsetCursor();
    } else {
        setCursor(Qt::PointingHandCursor);
    }
    update();
}

void WaveformScrubber::setLoop(const std::optional<Loop>& loop, bool armed)
{
    if (loop == m_loop && armed == m_armed) {
        return;
    }
    m_loop = loop;
    m_armed = armed;
    update();
}

void WaveformScrubber::setHoverLabelParent(QWidget* host)
{
    m_labelHost = host;
    if (m_label) {
        // A label is not moved between hosts: deleting it clears m_label, and placeHoverLabel()
        // makes a new one in the new host if the pointer is over the strip.
        delete m_label.data();
    }
    placeHoverLabel();
}

qreal WaveformScrubber::waveformWidth() const
{
    return std::max<qreal>(width() - 2 * kSideMargin, 0);
}

qreal WaveformScrubber::playedWidth() const
{
    // std::clamp() lets a NaN through, so the finite test comes first; NaN and infinity both count
    // as nothing played.
    const double p = std::isfinite(m_progress) ? std::clamp(m_progress, 0.0, 1.0) : 0.0;
    return p * waveformWidth();
}

qreal WaveformScrubber::snap(qreal v) const
{
    // Rounds to whole device pixels, not logical ones: at a ratio of 2, 10.3 becomes 21 device
    // pixels, which is 10.5.
    const qreal s = std::max<qreal>(devicePixelRatioF(), 1.0);
    return std::round(v * s) / s;
}

std::optional<qreal> WaveformScrubber::playheadLeft() const
{
    if (!m_enabled || m_duration <= 0) {
        return std::nullopt;
    }
    // Half a unit to the left centres the playhead, one unit wide, on the played edge before
    // snapping.
    return snap(playedWidth() - 0.5);
}

std::optional<QRectF> WaveformScrubber::hoverLabelRect() const
{
    if (!m_enabled || !m_hoverX || m_duration <= 0) {
        return std::nullopt;
    }
    const qreal w = waveformWidth();
    // Keeps the label within the strip's ends: at a width of 200 its centre stays between 22 and
    // 178, so hovering at 5 puts its left edge at 0. The lower limit is applied last and wins when
    // the strip is narrower than the label.
    const qreal c = std::max<qreal>(std::min<qreal>(*m_hoverX, w - kLabelWidth / 2.0),
                                    kLabelWidth / 2.0);
    return QRectF(c - kLabelWidth / 2.0, -kLabelRise, kLabelWidth, kLabelHeight);
}

bool WaveformScrubber::showsLoopOverlay() const
{
    return m_loop && m_enabled && m_duration > 0 && waveformWidth() > 0;
}

// Markers are in waveform coordinates, without the side margin. Times outside the track are pinned
// to the nearer end, and showsLoopOverlay() has already ruled out a division by zero.
std::optional<std::pair<qreal, qreal>> WaveformScrubber::loopMarkerPositions() const
{
    if (!showsLoopOverlay()) {
        return std::nullopt;
    }
    const qreal w = waveformWidth();
    const auto at = [&](double seconds) {
        const double f = std::isfinite(seconds) ? std::clamp(seconds / m_duration, 0.0, 1.0) : 0.0;
        return f * w;
    };
    return std::make_pair(at(m_loop->start), at(m_loop->end));
}

// Rebuilt when the width changes or setPeaks() clears m_pathValid. Without peaks the outline is a
// flat line one unit high across the middle.
const QPainterPath& WaveformScrubber::waveformPath() const
{
    const qreal w = waveformWidth();
    if (m_pathValid && m_pathWidth == w) {
        return m_path;
    }
    m_path = QPainterPath();
    if (!m_peaks || m_peaks->isEmpty()) {
        m_path.addRect(QRectF(0, kMid - 0.5, w, 1));
    } else {
        // The shared outline on the strip less one pixel above and below: amplitude mid - 1.
        m_path = ui::mirroredWaveformPath(*m_peaks, QRectF(0, 1, w, kWaveHeight - 2));
    }
    m_pathValid = true;
    m_pathWidth = w;
    return m_path;
}

double WaveformScrubber::currentSeconds() const
{
    if (m_duration <= 0) {
        return 0;
    }
    const double p = std::isfinite(m_progress) ? std::clamp(m_progress, 0.0, 1.0) : 0.0;
    return p * m_duration;
}

QString WaveformScrubber::accessibleValueText() const
{
    if (m_duration <= 0) {
        return tr("No track loaded");
    }
    return tr("%1 of %2").arg(formatMinutesSeconds(currentSeconds()),
                              formatMinutesSeconds(m_duration));
}

void WaveformScrubber::adjustBy(int steps)
{
    if (!m_enabled || m_duration <= 0 || steps == 0) {
        return;
    }
    const double c = currentSeconds();
    // The last step is cut short at the ends: from 198 s of 200 one step forward commits 200. The
    // position itself moves when the owner answers with setProgress().
    const double target = steps > 0 ? std::min(c + kAdjustStep * steps, m_duration)
                                     : std::max(c + kAdjustStep * steps, 0.0);
    if (m_callbacks.onCommit) {
        m_callbacks.onCommit(target);
    }
}

// The inverse of loopMarkerPositions(): at a width of 400 and 200 s, x = 100 gives 50 s. A drag
// past either end gives 0 or the full duration.
double WaveformScrubber::timeAt(qreal x) const
{
    const qreal w = waveformWidth();
    if (w <= 0 || m_duration <= 0) {
        return 0;
    }
    return std::clamp<qreal>(x, 0, w) / w * m_duration;
}

bool WaveformScrubber::canScrub() const
{
    return m_enabled && m_duration > 0 && waveformWidth() > 0;
}

// The area that grabs a marker, in widget coordinates, hence the margin. It covers the full height
// with the handle below the wave, and uses the same snapping as paintMarker() so that it stays
// centred on what is drawn.
QRectF WaveformScrubber::markerFrame(qreal x) const
{
    return QRectF(kSideMargin + snap(x) - kMarkerWidth / 2, 0, kMarkerWidth, kHeight);
}

void WaveformScrubber::updatePlayedStrip(qreal oldPx, qreal newPx)
{
    // The played edge and the playhead both move; two pixels either side cover the
    // antialiased edge and the playhead's snapping.
    const qreal left = std::min(oldPx, newPx) - 2;
    const qreal right = std::max(oldPx, newPx) + 2;
    // Rounding outwards keeps fractional edges inside the repainted area.
    update(QRectF(kSideMargin + left, 0, right - left, kWaveHeight).toAlignedRect());
}

// The order sets what covers what: unplayed wave, played wave, loop band, markers, then the
// playhead on top. The opacity set at the start applies to all of them, so a disabled strip fades
// as a whole.
void WaveformScrubber::paintEvent(QPaintEvent*)
{
    const ui::SchemePtr scheme = ui::schemeFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_enabled ? 1.0 : 0.5);
    painter.translate(kSideMargin, 0);

    const qreal w = waveformWidth();
    ensureLayers(ui::theme::withOpacity(scheme->textSecondary, 0.35), scheme->accent,
                 scheme->bgCanvas);
    const QRectF wave(0, 0, w, kWaveHeight);
    painter.drawImage(wave, m_unplayedLayer);
    const qreal px = playedWidth();
    if (px > 0) {
        painter.save();
        // The clip ends on a device pixel, which keeps the edge between the two colours sharp.
        painter.setClipRect(QRectF(0, 0, snap(px), kWaveHeight), Qt::IntersectClip);
        painter.drawImage(wave, m_playedLayer);
        painter.restore();
    }

    if (const std::optional<std::pair<qreal, qreal>> markers = loopMarkerPositions()) {
        const auto [sx, ex] = *markers;
        const qreal bandOpacity = m_armed ? 0.4 : 0.1;
        const qreal markerOpacity = m_armed ? 1.0 : 0.45;
        // An empty loop, or one whose end lies before its start, still shows a band one unit wide.
        painter.fillRect(QRectF(sx, 0, std::max<qreal>(ex - sx, 1), kWaveHeight),
                         ui::theme::withOpacity(Qt::black, bandOpacity));
        paintMarker(painter, sx, markerOpacity);
        paintMarker(painter, ex, markerOpacity);
    }
    if (const std::optional<qreal> left = playheadLeft()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRectF(*left, 0, 1, kWaveHeight), scheme->textPrimary);
    }
}

// Rebuilds both images when the peaks, the width, the pixel ratio or a colour changes. Progress is
// not in the key: playback only moves the clip in paintEvent().
void WaveformScrubber::ensureLayers(const QColor& unplayed, const QColor& played,
                                    const QColor& dots) const
{
    const qreal w = waveformWidth();
    const qreal ratio = std::max<qreal>(devicePixelRatioF(), 1.0);
    const LayerKey key{m_peaksGeneration, w, ratio, unplayed.rgba(), played.rgba(), dots.rgba()};
    if (key == m_layerKey && !m_unplayedLayer.isNull()) {
        return;
    }
    m_layerKey = key;
    // Rounded up so that the last partial pixel is kept: 100.5 units at a ratio of 1.5 give 151
    // pixels. The minimum of 1 avoids a null image, which can't be painted on, when the strip has
    // no width.
    const QSize pixels(std::max(1, qCeil(w * ratio)), qCeil(kWaveHeight * ratio));
    QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(ratio);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(waveformPath(), Qt::white);
    }
    // Each layer: the mask in its colour, then the centre dots over it.
    const auto layer = [&](const QColor& color) {
        // The copy shares its pixels until the painter starts and detaches it, so the mask stays
        // untouched for the second layer.
        QImage image = mask;
        QPainter painter(&image);
        // Keeps the colour only where the mask has coverage and scales it by the mask's alpha, so
        // the outline's smooth edges survive.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(0, 0, w, kWaveHeight), color);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::Antialiasing);
        if (w > 3) {
            // Dots stand at 3, 6.5, 10 and so on. Both layers have them at the same places, so
            // they don't shift as the played edge passes over them.
            for (qreal x = 3; x < w; x += kDotStep) {
                painter.fillRect(QRectF(x, (kWaveHeight - kDotSide) / 2, kDotSide, kDotSide), dots);
            }
        }
        return image;
    };
    m_unplayedLayer = layer(unplayed);
    m_playedLayer = layer(played);
}

// Expects a painter already moved by kSideMargin, as paintEvent() does, with x in waveform
// coordinates.
void WaveformScrubber::paintMarker(QPainter& painter, qreal x, qreal opacity) const
{
    const ui::SchemePtr scheme = ui::schemeFor(this);
    const qreal centre = snap(x);
    painter.fillRect(QRectF(centre - 0.75, 0, 1.5, kWaveHeight),
                     ui::theme::withOpacity(scheme->textPrimary, opacity));
    const QRectF handle(centre - 5, kWaveHeight + 1, 10, 9);
    QPainterPath box;
    // Inset by half the 0.5 pen, so that the stroke's outer edge falls on the handle's own
    // rectangle.
    box.addRoundedRect(handle.adjusted(0.25, 0.25, -0.25, -0.25), 2.5, 2.5);
    painter.fillPath(box, ui::theme::withOpacity(scheme->bgSurface2, opacity));
    painter.strokePath(box, QPen(ui::theme::withOpacity(scheme->borderDefault, opacity), 0.5));
    // The grip: two capsules 5 x 1, 1.5 apart, centred on the handle.
    const QColor grip = ui::theme::withOpacity(scheme->textSecondary, opacity);
    // The grip is 3.5 high in all, so it starts 1.75 above the centre; the second capsule lies 2.5
    // lower, its own height plus the gap.
    const qreal top = handle.center().y() - (1 + 1.5 + 1) / 2.0;
    for (const qreal y : {top, top + 2.5}) {
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(centre - 2.5, y, 5, 1), 0.5, 0.5);
        painter.fillPath(capsule, grip);
    }
}

void WaveformScrubber::mousePressEvent(QMouseEvent* event)
{
    if (!m_enabled || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF pos = event->position();
    // Markers are tried before the waveform because they lie over it, and their handles reach
    // below it, where a press would otherwise be ignored.
    if (const auto markers = loopMarkerPositions()) {
        // The end marker lies over the start marker where they meet.
        if (markerFrame(markers->second).contains(pos)) {
            m_drag = Drag::EndMarker;
        } else if (markerFrame(markers->first).contains(pos)) {
            m_drag = Drag::StartMarker;
        }
    }
    if (m_drag == Drag::None) {
        const QRectF canvas(kSideMargin, 0, waveformWidth(), kWaveHeight);
        if (!canvas.contains(pos)) {
            event->ignore();
            return;
        }
        m_drag = Drag::Waveform;
    }
    // The press counts as the first move, so a plain click already reports a time. No grab offset
    // is kept: a marker caught off-centre is reported at the pointer.
    mouseMoveEvent(event);
}

void WaveformScrubber::mouseMoveEvent(QMouseEvent* event)
{
    const qreal x = waveX(event->position());
    const QRectF canvas(kSideMargin, 0, waveformWidth(), kWaveHeight);
    if (m_enabled && waveformWidth() > 0 && canvas.contains(event->position())) {
        // During a drag that leaves the strip the last hover position stays, and the label with
        // it; without a drag the label goes.
        setHover(std::clamp<qreal>(x, 0, waveformWidth()));
    } else if (m_drag == Drag::None) {
        setHover(std::nullopt);
    }
    switch (m_drag) {
    case Drag::None:
        return;
    case Drag::Waveform:
        if (canScrub()) {
            m_lastDragTime = timeAt(x);
            if (m_callbacks.onScrub) {
                m_callbacks.onScrub(m_lastDragTime);
            }
        }
        return;
    case Drag::StartMarker:
        if (m_callbacks.onLoopStartChanged) {
            m_callbacks.onLoopStartChanged(timeAt(x));
        }
        return;
    case Drag::EndMarker:
        if (m_callbacks.onLoopEndChanged) {
            m_callbacks.onLoopEndChanged(timeAt(x));
        }
        return;
    }
}

void WaveformScrubber::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_drag == Drag::None) {
        event->ignore();
        return;
    }
    // The drag is cleared before the callback runs, so code that calls back into the strip finds
    // it finished. Marker drags need no commit, as their moves have already reported the times.
    const Drag drag = std::exchange(m_drag, Drag::None);
    if (drag == Drag::Waveform && canScrub()) {
        const double t = timeAt(waveX(event->position()));
        if (m_callbacks.onCommit) {
            m_callbacks.onCommit(t);
        }
    }
}

void WaveformScrubber::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHover(std::nullopt);
}

void WaveformScrubber::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeHoverLabel();
}

void WaveformScrubber::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The label may sit in another host, where it does not follow the strip by itself.
    placeHoverLabel();
}

void WaveformScrubber::setHover(std::optional<double> x)
{
    if (x == m_hoverX) {
        return;
    }
    m_hoverX = x;
    placeHoverLabel();
}

void WaveformScrubber::placeHoverLabel()
{
    const std::optional<QRectF> box = hoverLabelRect();
    if (!box) {
        if (m_label) {
            m_label->disappear();
        }
        return;
    }
    // Falls back to the strip when no host was set or the host has been destroyed; in the latter
    // case its label went with it and is made anew below.
    QWidget* host = m_labelHost ? m_labelHost.data() : this;
    if (!m_label) {
        m_label = new ScrubberTimeLabel(host);
    }
    // mapTo() requires the host to be an ancestor of the strip.
    const QPoint origin = host == this ? QPoint(0, 0) : mapTo(host, QPoint(0, 0));
    const QPointF topLeft = QPointF(origin) + QPointF(kSideMargin, 0) + box->topLeft();
    m_label->setGeometry(QRect(topLeft.toPoint(), QSize(kLabelWidth, kLabelHeight)));
    const double w = std::max<qreal>(waveformWidth(), 1);
    // At a width of 400 and 200 s, hovering at 100 shows the time for 50 s. The minimum of 1 for
    // the width prevents a division by zero.
    m_label->setText(formatMinutesSeconds(*m_hoverX / w * m_duration));
    m_label->appear();
}

ScrubberTimeLabel::ScrubberTimeLabel(QWidget* parent)
    : QWidget(parent), m_fade(new QVariantAnimation(this))
{
    // The label must not take the pointer from what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kLabelWidth, kLabelHeight);
    ui::hideFromAccessibility(this);
    // An explicit hide keeps the label from appearing along with its parent, and makes isHidden()
    // true until appear() shows it.
    hide();
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toReal();
        update();
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        // Both directions end here, but only a finished fade-out hides the label.
        if (m_target == 0) {
            hide();
        }
    });
}

// Called again for each new hover position. A label still fading out is not hidden, so it keeps
// its opacity and brightens from there.
void ScrubberTimeLabel::appear()
{
    if (isHidden()) {
        m_opacity = 0;
        show();
    }
    raise();
    fadeTo(1);
}

void ScrubberTimeLabel::disappear()
{
    if (isHidden()) {
        m_opacity = 0;
        m_target = 0;
        return;
    }
    fadeTo(0);
}

void ScrubberTimeLabel::fadeTo(qreal target)
{
    // Restarting at each mouse move would begin the easing anew and hold the fade back, so a run
    // already heading for this target is left alone.
    if (m_target == target && (m_fade->state() == QAbstractAnimation::Running || m_opacity == target)) {
        return;
    }
    m_target = target;
    m_fade->stop();
    // Part of the way takes that part of the time.
    const int duration = static_cast<int>(std::lround(std::abs(target - m_opacity) * kFadeMs));
    // With no way to go the animation is skipped, and its finished handler with it, so the end
    // state and the hide are applied here.
    if (duration <= 0) {
        m_opacity = target;
        update();
        if (target == 0) {
            hide();
        }
        return;
    }
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(target);
    m_fade->setDuration(duration);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_fade->start();
}

void ScrubberTimeLabel::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    update();
}

void ScrubberTimeLabel::paintEvent(QPaintEvent*)
{
    const ui::SchemePtr scheme = ui::schemeFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 4, 4);
    painter.fillPath(box, scheme->bgSurface2);
    painter.strokePath(box, QPen(scheme->borderDefault, 0.5));
    painter.setFont(ui::theme::monospacedFont(10));
    painter.setPen(scheme->textPrimary);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

}  // namespace quelto::analysis
