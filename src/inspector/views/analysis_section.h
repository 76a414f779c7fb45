#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QLabel;

namespace quelto::ui {
class ActionButton;
class BusySpinner;
class WrappingLabel;
}

namespace quelto::inspector {

class DimFade;
class StatusBadge;
class TrackInspectorModel;

// "Audio analysis": the status badge, the five measurements (dimmed unless completed) and the
// analyse button; for a failed or missing file, the tinted problem panel below it with the
// stored reason, when it was last attempted, and the ways out.
class AnalysisSection final : public QWidget {
    Q_OBJECT
public:
    // Asks for the moved file and answers with its path (or never, when cancelled).
    using FileChooser = std::function<void(QWidget* parent, std::function<void(const QString&)> chosen)>;

    explicit AnalysisSection(TrackInspectorModel& model, QWidget* parent = nullptr);
    ~AnalysisSection() override;

    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    StatusBadge* badge() const { return m_badge; }
    QLabel* value(int row) const { return m_values[size_t(row)]; }
    ui::ActionButton* analyzeButton() const { return m_analyze; }
    ui::BusySpinner* spinner() const { return m_spinner; }
    QWidget* problemPanel() const { return m_panel; }
    QLabel* problemHeadline() const { return m_headline; }
    ui::WrappingLabel* problemReason() const { return m_reason; }
    QLabel* lastAttempted() const { return m_lastAttempted; }
    ui::ActionButton* panelPrimary() const { return m_panelPrimary; }
    ui::ActionButton* removeButton() const { return m_remove; }

    void askRemove();
    void locateFile();

private:
    void follow();

    TrackInspectorModel& m_model;
    FileChooser m_chooseFile;
    StatusBadge* m_badge = nullptr;
    QWidget* m_valuesBox = nullptr;
    std::unique_ptr<DimFade> m_dim;  // the values' dimming
    std::array<QLabel*, 5> m_values{};
    QWidget* m_actionRow = nullptr;
    ui::BusySpinner* m_spinner = nullptr;
    ui::ActionButton* m_analyze = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_warningGlyph = nullptr;
    QLabel* m_headline = nullptr;
    ui::WrappingLabel* m_reason = nullptr;
    QLabel* m_lastAttempted = nullptr;
    ui::ActionButton* m_panelPrimary = nullptr;
    ui::ActionButton* m_remove = nullptr;
};

}  // namespace quelto::inspector
