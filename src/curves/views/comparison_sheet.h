#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "curves/comparison.h"
#include "curves/views/curve_sheets.h"

class QComboBox;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace quelto::curves {

class ComparisonChartView;

// The texts that tell the track sheet from the label sheet.
struct ComparisonSheetTexts {
    QString title;       // "Compare Frequency Profiles"
    QString listHeader;  // "Track"
    QString pluralNoun;  // "tracks", for the chart-limit note
    QString emptyText;   // shown when nothing loaded has a spectrum
};
ComparisonSheetTexts trackComparisonTexts();
ComparisonSheetTexts labelComparisonTexts();

// A sheet ranking entries by tonal deviation from a chosen curve: header with the curve picker
// and Done, then "Loading…", the empty text, or the chart-limit note, the chart and the list.
// The picker starts at the stored default and never writes it back.
class ComparisonSheet final : public QDialog {
    Q_OBJECT
public:
    ComparisonSheet(ComparisonSheetTexts texts, CurveSheetLinks links, QWidget* parent = nullptr);

    // Reads the default curve and the custom curves, then waits for the entries: a list ends
    // the loading (an empty one shows the empty text), none keeps "Loading…". Each result is
    // dropped when the sheet has closed.
    void startLoading(QFuture<std::optional<std::vector<ComparisonEntry>>> entries);
    // Shows the loaded entries.
    void showEntries(std::vector<ComparisonEntry> entries);
    void reloadCustomCurves();

    const ComparisonModel& model() const { return m_model; }
    QComboBox* curvePicker() const { return m_picker; }
    QToolButton* sortButton() const { return m_sort; }
    QLabel* noteLabel() const { return m_note; }
    ComparisonChartView* chart() const { return m_chart; }
    QStackedWidget* body() const { return m_body; }
    // The list rows in list order (their objectName is "row<entry>").
    QList<QWidget*> rows() const;
    void clickRow(int entry);
    void toggleSort();

private:
    void refresh();
    void rebuildRows();
    void rebuildPicker();

    ComparisonSheetTexts m_texts;
    CurveSheetLinks m_links;
    ComparisonModel m_model;
    QComboBox* m_picker;
    QStackedWidget* m_body;
    QLabel* m_empty;
    QWidget* m_noteRow;
    QLabel* m_note;
    ComparisonChartView* m_chart;
    QToolButton* m_sort;
    QLabel* m_chevron;
    QWidget* m_rowsHolder;
    QVBoxLayout* m_rows;
};

}  // namespace quelto::curves
