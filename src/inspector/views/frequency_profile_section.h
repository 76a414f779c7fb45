#pragma once

#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>
#include <array>
#include <memory>

class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace quelto::curves {
class FrequencyCurveView;
}

namespace quelto::inspector {

class CurvePickerButton;
class DimFade;
class SectionTitleBar;
class TrackInspectorModel;

// "Frequency profile": the track's ten bands against the active curve, the low, mid and high
// deviations, and a menu in the title bar that picks the curve for this track. Dimmed unless
// the analysis has completed; a track without a spectrum shows a hint instead.
class FrequencyProfileSection final : public QWidget {
    Q_OBJECT
public:
    explicit FrequencyProfileSection(TrackInspectorModel& model, QWidget* parent = nullptr);
    ~FrequencyProfileSection() override;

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
    std::unique_ptr<DimFade> m_dim;  // the chart page's dimming
    curves::FrequencyCurveView* m_chart = nullptr;
    QLabel* m_hint = nullptr;
    std::array<QLabel*, 3> m_values{};
};

}  // namespace quelto::inspector
