#pragma once

#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>
#include <array>

class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace quelto::curves {
class FrequencyCurveView;
}

namespace quelto::inspector {

class CurvePickerButton;
class SectionTitleBar;
class TrackInspectorModel;

// "Frequency profile": the track's ten bands against the active curve, the low, mid and high
// deviations, and a menu in the title bar that picks the curve for this track. Dimmed unless
// the analysis has completed; a track without a spectrum shows a hint instead.
class FrequencyProfileSection final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDimFadeMs = 200;

    explicit FrequencyProfileSection(TrackInspectorModel& model, QWidget* parent = nullptr);

    SectionTitleBar* titleBar() const { return m_bar; }
    CurvePickerButton* picker() const { return m_picker; }
    curves::FrequencyCurveView* chart() const { return m_chart; }
    QLabel* hint() const { return m_hint; }
    // The figure under "Low", "Mid" or "High" (0, 1, 2).
    QLabel* deviationValue(int index) const { return m_values[size_t(index)]; }
    // Which page shows: 0 the blank placeholder, 1 the chart, 2 the hint.
    int page() const;
    // The menu as it opens now.
    void buildMenu(QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    // The picker's title, elided to the share of the title bar's width it may take.
    void updatePickerTitle();
    void showPage(int index);

    TrackInspectorModel& m_model;
    SectionTitleBar* m_bar = nullptr;
    CurvePickerButton* m_picker = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_chartPage = nullptr;
    QPointer<QPropertyAnimation> m_dimAnimation;  // the chart's fade after a status change
    QString m_dimmedTrack;                        // the track the dimming was last set for
    curves::FrequencyCurveView* m_chart = nullptr;
    QLabel* m_hint = nullptr;
    std::array<QLabel*, 3> m_values{};
};

}  // namespace quelto::inspector
