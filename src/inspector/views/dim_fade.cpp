/*
 * Sets a widget's opacity through a graphics effect, at once or by an animation that is created on
 * first need and then reused. The animation belongs to the effect and goes with it.
 */
#include "inspector/views/dim_fade.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

namespace quelto::inspector {

DimFade::DimFade(QWidget* target) : m_target(target), m_effect(new QGraphicsOpacityEffect(target))
{
    target->setGraphicsEffect(m_effect);  // the target owns the effect
}

double DimFade::opacity() const
{
    return m_effect->opacity();
}

void DimFade::follow(const QString& trackId, bool completed)
{
    const double target = completed ? 1.0 : kDimmed;
    const bool sameTrack = m_trackId == trackId;
    m_trackId = trackId;
    if (m_animation) {
        // Stopped first, or a running fade would overwrite an opacity set directly below. A new
        // fade starts from wherever this one had got to.
        m_animation->stop();
    }
    if (!sameTrack || !m_target->isVisible() || qFuzzyCompare(m_effect->opacity(), target)) {
        m_effect->setOpacity(target);
        return;
    }
    if (!m_animation) {
        m_animation = new QPropertyAnimation(m_effect, "opacity", m_effect);
        m_animation->setDuration(kFadeMs);
        m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    }
    m_animation->setStartValue(m_effect->opacity());
    m_animation->setEndValue(target);
    m_animation->start();
}

}  // namespace quelto::inspector
