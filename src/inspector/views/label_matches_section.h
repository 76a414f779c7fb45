#pragma once

#include <QWidget>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace quelto::inspector {

class TrackInspectorModel;

// The labels the track fits best, below the frequency chart: one row per match with its score
// ring, name, the tracks behind the label's profile and the four part scores. A click compares
// the chart against the label's sound; a label without spectra cannot be clicked.
class LabelMatchesSection final : public QWidget {
    Q_OBJECT
public:
    explicit LabelMatchesSection(TrackInspectorModel& model, QWidget* parent = nullptr);

    QLabel* emptyText() const { return m_empty; }
    // The rows as shown, best first.
    const std::vector<QWidget*>& rows() const { return m_rows; }

private:
    void follow();
    void followSelection();

    TrackInspectorModel& m_model;
    QLabel* m_empty = nullptr;
    QVBoxLayout* m_list = nullptr;
    std::vector<QWidget*> m_rows;
};

}  // namespace quelto::inspector
