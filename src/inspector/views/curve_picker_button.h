#pragma once

#include <QToolButton>

namespace quelto::inspector {

// The frequency profile's curve picker: a painted capsule of the chart symbol, the curve's title
// (already cut to its width) and a down chevron, on a rounded bgSurface box with a 1-pixel
// borderStrong outline. A QToolButton underneath: its menu pops up on a click.
class CurvePickerButton final : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kPaddingH = 12;
    static constexpr int kPaddingV = 8;
    static constexpr int kSpacing = 2;
    static constexpr int kSymbolGap = 14;
    static constexpr double kRadius = 8;

    explicit CurvePickerButton(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    const QString& title() const { return m_title; }
    // The title as drawn at the current width: cut with an ellipsis only when it does not fit.
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double titleSpace() const;
    QString m_title;
};

}  // namespace quelto::inspector
