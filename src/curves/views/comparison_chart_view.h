#pragma once

#include <QWidget>

namespace quelto::curves {

class ComparisonModel;

// The comparison sheets' chart: the chosen curve's ±1σ corridor, the dashed reference at 0 dB
// and one smooth line per charted entry in its palette colour, width and opacity. Paints what
// the model holds; call update() after changing it.
class ComparisonChartView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 260;

    explicit ComparisonChartView(const ComparisonModel& model, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {720, kMinimumHeight}; }
    QSize minimumSizeHint() const override { return {320, kMinimumHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ComparisonModel& m_model;
};

}  // namespace quelto::curves
