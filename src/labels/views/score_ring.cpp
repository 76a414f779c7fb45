/*
 * Draws a fixed-size circular score badge with QPainter and animates the sweep of its arc. The
 * setters store new state and ask for a repaint; paintEvent reads that state together with
 * m_animatedValue, which the animation writes through valueChanged. The first show starts the
 * sweep and sets m_appeared; until then setScore stores the score without animating.
 */
#include "labels/views/score_ring.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "labels/views/label_view_texts.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"

namespace quelto::labels {

namespace {

// The platform's ease-out: a cubic Bézier through (0.58, 1).
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

}  // namespace

ScoreRing::Metrics ScoreRing::metricsOf(Size size)
{
    switch (size) {
        case Size::Small:
            return {24, 2.5, 10, QFont::Medium};
        case Size::Medium:
            return {48, 4, 17, QFont::DemiBold};
        // Large leaves the switch for the final return, so a value outside the enumerators also
        // gets usable metrics.
        case Size::Large:
            break;
    }
    return {80, 6, 28, QFont::DemiBold};
}

ScoreRing::ScoreRing(int score, Size size, const QColor& color, bool hasCurve, QWidget* parent)
    : QWidget(parent), m_score(score), m_size(size), m_color(color), m_hasCurve(hasCurve)
{
    const int side = metricsOf(size).side;
    setFixedSize(side, side);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_animation.setEasingCurve(easeOut());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_animatedValue = value.toDouble();
        update();
    });
    describe();
}

// m_score keeps the raw value that score() returns; drawing, animation and the accessible name go
// through this clamp, so 130 becomes 100 and -5 becomes 0.
int ScoreRing::shownScore() const { return std::clamp(m_score, 0, 100); }

void ScoreRing::setScore(int score)
{
    if (score == m_score) {
        return;
    }
    m_score = score;
    describe();
    // Before the first show there is no sweep to redirect: showEvent reads whatever score is
    // current by then.
    if (m_appeared) {
        animateTo(shownScore(), kChangeMs);
    }
    update();
}

void ScoreRing::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ScoreRing::setHasCurve(bool hasCurve)
{
    m_hasCurve = hasCurve;
    describe();
    update();
}

QSize ScoreRing::sizeHint() const
{
    const int side = metricsOf(m_size).side;
    return {side, side};
}

void ScoreRing::showEvent(QShowEvent* event)
{
    // Show events come again after each hide; m_appeared keeps the sweep from zero to the first
    // one.
    QWidget::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        animateTo(shownScore(), kAppearMs);
    }
}

// Starts from the fill on screen, not from the old score, so an interrupted sweep goes on without
// a jump: at 40 on the way to 80, a new score of 60 runs from 40 to 60. The stop comes first
// because start() does nothing on a running animation.
void ScoreRing::animateTo(double value, int durationMs)
{
    m_animation.stop();
    m_animation.setDuration(durationMs);
    m_animation.setStartValue(m_animatedValue);
    m_animation.setEndValue(value);
    m_animation.start();
}

void ScoreRing::describe()
{
    setAccessibleName(texts::ringAccessibleName(shownScore()));
    setAccessibleDescription(m_hasCurve ? texts::kRingWithCurve : texts::kRingWithoutCurve);
}

void ScoreRing::paintEvent(QPaintEvent*)
{
    const Metrics metrics = metricsOf(m_size);
    const ui::SchemePtr scheme = ui::schemeFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half its width would fall outside the widget. At the large
    // size the inset is 3 and the circle is 74 across.
    const double inset = metrics.lineWidth / 2;
    const QRectF circle = QRectF(rect()).adjusted(inset, inset, -inset, -inset);

    // Flat caps keep the dashes at their set length; round or square ones would reach into the
    // gaps.
    QPen track(scheme->borderDefault, metrics.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    track.setMiterLimit(10);
    if (!m_hasCurve) {
        // 3 drawn, 3 left out; Qt counts dashes in line widths.
        const double unit = 3.0 / metrics.lineWidth;
        // At a line width of 4 the unit is 0.75, and 0.75 times 4 gives the 3 pixels.
        track.setDashPattern({unit, unit});
    }
    painter.setPen(track);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);

    const QColor ink = m_hasCurve ? m_color : ui::theme::withOpacity(m_color, 0.5);
    const double fraction = std::clamp(m_animatedValue / 100.0, 0.0, 1.0);
    // An empty ring shows the track alone. A fraction of 0.25 gives a span of -1440, a quarter
    // turn clockwise.
    if (fraction > 0) {
        QPen arc(ink, metrics.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(arc);
        // From 12 o'clock, clockwise (Qt's angles run anticlockwise in 1/16 degree).
        painter.drawArc(circle, 90 * 16, -int(std::lround(fraction * 360 * 16)));
    }

    painter.setPen(ink);
    painter.setFont(ui::theme::monospacedFont(metrics.fontSize, metrics.fontWeight));
    painter.drawText(rect(), Qt::AlignCenter, QString::number(shownScore()));
}

}  // namespace quelto::labels
