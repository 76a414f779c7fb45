/*
 * Drives a widget's show and hide through one progress value, which an animation moves between 0
 * and 1 and setProgress() hands to the effects on the widget and its companions. setVisible()
 * records the target in m_showing, then either ends at once in settle() or goes through runTo(),
 * whose animation reaches settle() when it finishes. settle() is where the widget is really hidden
 * and the effects go back to rest, at full progress and switched off. The effects belong to the
 * widgets they are set on, so they are held by QPointer and can vanish before this object.
 */
#include "analysis/views/scale_fade_transition.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>
#include <cmath>

#include "analysis/views/scale_fade_effect.h"

namespace quelto::analysis {
namespace {

// The usual ease-in-out timing curve: a cubic Bézier through (0.42, 0) and (0.58, 1).
QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The first two points only shape the curve; the segment starts at (0, 0) and must end at (1,
    // 1) for the easing to reach its target.
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

}  // namespace

ScaleFadeTransition::ScaleFadeTransition(QWidget& widget, QMargins anchorInset,
                                         std::function<void(bool)> applyVisible)
    : m_widget(widget),
      m_applyVisible(std::move(applyVisible)),
      m_effect(new ScaleFadeEffect(kStartScale, anchorInset)),
      m_animation(new QVariantAnimation(this)),
      m_showing(!widget.isHidden())
{
    m_effect->setEnabled(false);
    m_widget.setGraphicsEffect(m_effect);
    m_animation->setEasingCurve(easeInOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setProgress(value.toReal()); });
    // A run stopped part-way does not emit finished, so a reversal does not settle the transition
    // it interrupts.
    connect(m_animation, &QVariantAnimation::finished, this, &ScaleFadeTransition::settle);
}

ScaleFadeTransition::~ScaleFadeTransition()
{
    // The animation is a child, deleted in QObject's destructor when the members here are already
    // gone; cutting it off first keeps its signals from reaching them.
    m_animation->disconnect(this);
}

void ScaleFadeTransition::addCompanion(QWidget& companion, QMargins anchorInset)
{
    auto* effect = new ScaleFadeEffect(kStartScale, anchorInset);
    // A companion added in mid-transition joins at the current progress instead of jumping to it
    // at the next step.
    effect->setProgress(progress());
    effect->setEnabled(m_effect && m_effect->isEnabled());
    companion.setGraphicsEffect(effect);
    m_companionEffects.emplace_back(effect);
}

std::vector<ScaleFadeEffect*> ScaleFadeTransition::effects() const
{
    std::vector<ScaleFadeEffect*> all;
    if (m_effect) {
        all.push_back(m_effect);
    }
    for (const QPointer<ScaleFadeEffect>& effect : m_companionEffects) {
        if (effect) {
            all.push_back(effect);
        }
    }
    return all;
}

void ScaleFadeTransition::setProgress(qreal progress)
{
    for (ScaleFadeEffect* effect : effects()) {
        effect->setProgress(progress);
    }
}

void ScaleFadeTransition::setEffectsEnabled(bool enabled)
{
    for (ScaleFadeEffect* effect : effects()) {
        effect->setEnabled(enabled);
    }
}

ScaleFadeEffect* ScaleFadeTransition::effect() const
{
    return m_effect.data();
}

bool ScaleFadeTransition::isShowing() const
{
    // Between transitions the widget's own state holds: its parent may have shown it meanwhile.
    return isRunning() ? m_showing : !m_widget.isHidden();
}

bool ScaleFadeTransition::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

qreal ScaleFadeTransition::progress() const
{
    return m_effect ? m_effect->progress() : (m_showing ? 1.0 : 0.0);
}

bool ScaleFadeTransition::animates() const
{
    const QWidget* parent = m_widget.parentWidget();
    return m_durationMs > 0 && m_effect && !m_widget.isWindow() && parent && parent->isVisible();
}

void ScaleFadeTransition::setVisible(bool visible)
{
    m_showing = visible;
    if (visible) {
        // Read before m_applyVisible(true) changes it. A widget still fading out is not hidden, so
        // it keeps its progress and grows back from there.
        const bool wasHidden = m_widget.isHidden();
        m_widget.setAttribute(Qt::WA_TransparentForMouseEvents, false);
        m_applyVisible(true);
        if (!animates()) {
            m_animation->stop();
            settle();
            return;
        }
        if (wasHidden) {
            setProgress(0.0);
        }
        runTo(1.0);
        return;
    }
    if (m_widget.isHidden() || !animates()) {
        m_animation->stop();
        settle();
        return;
    }
    // Clicks on a card that is going away would act on something the user no longer sees.
    m_widget.setAttribute(Qt::WA_TransparentForMouseEvents, true);
    runTo(0.0);
}

// Call it only when animates() holds, since m_effect is used unchecked. The time follows the
// distance: a hide reversed at progress 0.6 has 0.4 to go and takes 80 of 200 ms.
void ScaleFadeTransition::runTo(qreal target)
{
    m_animation->stop();
    const qreal from = m_effect->progress();
    const qreal distance = std::abs(target - from);
    if (distance == 0.0) {
        settle();
        return;
    }
    setEffectsEnabled(true);
    m_animation->setStartValue(from);
    m_animation->setEndValue(target);
    m_animation->setDuration(std::max(1, static_cast<int>(std::lround(m_durationMs * distance))));
    m_animation->start();
}

// The hide comes before the return to full progress; the other way round, the faded widget could
// be painted fully opaque once more. The signal goes last, so listeners find the resting state.
void ScaleFadeTransition::settle()
{
    m_widget.setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (!m_showing) {
        m_applyVisible(false);
    }
    // Rest fully drawn: a hidden widget starts its next show from nothing anyway.
    setProgress(1.0);
    setEffectsEnabled(false);
    Q_EMIT settled(m_showing);
}

}  // namespace quelto::analysis
