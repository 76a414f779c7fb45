#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "curves/curve_chart.h"

namespace quelto::curves {

// The ten-band deviation chart: a spectrum's level against a reference curve in dB over a
// logarithmic frequency axis (20 Hz to 20 kHz, ±12 dB), the reference as a dashed line at 0 dB,
// a shaded ±1σ corridor when a variance is known, and the deviation as a smooth line. 160 pixels
// of chart, then the caption "Shaded: ±1σ corridor" when the corridor is the reference's.
// Painted at `dimOpacity` (1 by default) so an embedding view can show it greyed.
class FrequencyCurveView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChartHeight = 160;

    explicit FrequencyCurveView(QWidget* parent = nullptr);

    void setCurves(std::vector<double> trackSpectrum, std::vector<double> referenceBands,
                   std::optional<std::vector<double>> referenceVariance,
                   std::optional<std::vector<double>> trackVariance);
    void setDimOpacity(double opacity);

    const std::vector<DeviationPoint>& deviation() const { return m_deviation; }
    const std::vector<CorridorPoint>& corridor() const { return m_corridor; }
    bool showsCaption() const { return m_caption; }
    // The plot area inside the widget (axes excluded) and where a value lands in it.
    QRectF plotRect() const;
    QPointF pointAt(double hz, double dB) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<DeviationPoint> m_deviation;
    std::vector<CorridorPoint> m_corridor;
    bool m_caption = false;
    double m_dim = 1.0;
};

}  // namespace quelto::curves
