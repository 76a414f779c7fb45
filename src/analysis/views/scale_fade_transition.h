#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QVariantAnimation;
class QWidget;

namespace quelto::analysis {

class ScaleFadeEffect;

// Makes a child widget come and go with a fade combined with a scale from 0.95 about its
// bottom-right corner, eased in and out over 0.2 s. The widget's setVisible() override hands
// its calls here, with `applyVisible` doing the base class's work:
//
// - show: the widget becomes visible at once and grows in from where it stands (from nothing
//   when it was hidden, from part-way when a hide was under way);
// - hide: the widget fades out and is hidden at the end; it takes no pointer input meanwhile.
//
// A window of its own, a widget whose parent is not on screen, and a duration of 0 change at
// once. The effect is switched off while the widget rests fully shown, so it costs nothing then.
//
// A companion (a sibling drawn with the widget, its shadow) fades and scales with it, about the
// same point; it shows and hides with the widget by itself.
class ScaleFadeTransition : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 200;
    static constexpr qreal kStartScale = 0.95;

    ScaleFadeTransition(QWidget& widget, QMargins anchorInset,
                        std::function<void(bool)> applyVisible);
    ~ScaleFadeTransition() override;

    void setVisible(bool visible);

    // Fades and scales `companion`, a sibling of the widget, with it about the same point: the
    // companion's bottom-right corner less `anchorInset` lies on the widget's own fixed point.
    void addCompanion(QWidget& companion, QMargins anchorInset);

    // The time a full show or hide takes; a reversal part-way takes the matching share of it.
    void setDuration(int milliseconds) { m_durationMs = milliseconds; }
    int duration() const { return m_durationMs; }

    // Whether the widget is shown or being shown (as against hidden or being hidden).
    bool isShowing() const;
    bool isRunning() const;
    // 0 hidden .. 1 fully shown.
    qreal progress() const;
    ScaleFadeEffect* effect() const;
    QVariantAnimation* animation() const { return m_animation; }

Q_SIGNALS:
    // A show or hide came to its end (also when it ended at once).
    void settled(bool shown);

private:
    bool animates() const;
    void runTo(qreal target);
    void settle();
    // The widget's effect and its companions' alike.
    std::vector<ScaleFadeEffect*> effects() const;
    void setProgress(qreal progress);
    void setEffectsEnabled(bool enabled);

    QWidget& m_widget;
    std::function<void(bool)> m_applyVisible;
    QPointer<ScaleFadeEffect> m_effect;  // owned by the widget
    std::vector<QPointer<ScaleFadeEffect>> m_companionEffects;  // owned by the companions
    QVariantAnimation* m_animation = nullptr;
    int m_durationMs = kDurationMs;
    bool m_showing = false;  // the target of the transition under way
};

}  // namespace quelto::analysis
