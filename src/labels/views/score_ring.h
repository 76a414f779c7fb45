#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace quelto::labels {

// A small circular badge for a fit score from 0 to 100: a thin circular track, an arc that fills
// clockwise from 12 o'clock in proportion to the score, and the score in the middle. The caller
// chooses the colour. Without a reference curve (hasCurve false) the score rests on fewer
// dimensions: the track is dashed and the arc and the number are at half opacity.
//
// The arc sweeps from empty to the score when the ring is first shown (0.4 s, ease-out) and
// moves to a new score while shown (0.3 s); the number never animates. Scores outside 0-100 are
// drawn and announced as 0 or 100. Assistive technology hears one element: "85 percent match",
// with "with reference curve" or "no reference curve, limited dimensions" as its description.
class ScoreRing : public QWidget {
    Q_OBJECT
public:
    enum class Size { Small, Medium, Large };

    // What one size looks like.
    struct Metrics {
        int side;          // square frame
        double lineWidth;  // of the track and the arc
        double fontSize;   // of the number, in pixels
        QFont::Weight fontWeight;
    };
    static Metrics metricsOf(Size size);

    static constexpr int kAppearMs = 400;
    static constexpr int kChangeMs = 300;

    ScoreRing(int score, Size size, const QColor& color, bool hasCurve, QWidget* parent = nullptr);

    int score() const { return m_score; }
    // The score as drawn: clamped to 0..100.
    int shownScore() const;
    void setScore(int score);
    Size ringSize() const { return m_size; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool hasCurve() const { return m_hasCurve; }
    void setHasCurve(bool hasCurve);

    // The fill the arc shows now, in score units (0 at first).
    double animatedValue() const { return m_animatedValue; }
    const QVariantAnimation& animation() const { return m_animation; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void animateTo(double value, int durationMs);
    void describe();

    int m_score;
    Size m_size;
    QColor m_color;
    bool m_hasCurve;
    double m_animatedValue = 0;
    bool m_appeared = false;
    QVariantAnimation m_animation;
};

}  // namespace quelto::labels
