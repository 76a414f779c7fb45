#pragma once

#include <QPointer>
#include <QString>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QWidget;

namespace quelto::inspector {

// The dimming of a block that shows analysis results: full opacity once the analysis has
// completed, 30 % before. A status change of the track already shown fades ease-in-out over
// 0.2 s; another track, or a hidden block, takes the new opacity at once.
class DimFade {
public:
    static constexpr int kFadeMs = 200;
    static constexpr double kDimmed = 0.3;

    explicit DimFade(QWidget* target);

    // Follows the shown track's status.
    void follow(const QString& trackId, bool completed);
    double opacity() const;

private:
    QWidget* m_target;
    QGraphicsOpacityEffect* m_effect;
    QPointer<QPropertyAnimation> m_animation;
    QString m_trackId;  // the track the opacity was last set for
};

}  // namespace quelto::inspector
