#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <QList>
#include <vector>

#include "ui/focus_handover.h"

class QVBoxLayout;

namespace quelto::inspector {

class TrackInspectorModel;

// A match's track-count capsule: 10 px medium text in textTertiary on a capsule filled with
// textTertiary at 12 %.
class CountCapsule final : public QLabel {
    Q_OBJECT
public:
    explicit CountCapsule(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A match's chart button, 26 by 24: the chart symbol in accent on accent at 22 % while its
// label is the compared curve, else in textSecondary on textTertiary at 18 %; at 35 % when
// disabled.
class ChartButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ChartButton(QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {26, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
};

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
    // The rows' chart buttons, keyed by label.
    QList<ui::RowEntry> entries() const;

    TrackInspectorModel& m_model;
    QLabel* m_empty = nullptr;
    QVBoxLayout* m_list = nullptr;
    std::vector<QWidget*> m_rows;
};

}  // namespace quelto::inspector
