#pragma once

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QUrl>
#include <array>
#include <functional>

#include "ui/selection_anchor.h"
#include "ui/views/themed_widget.h"

class QLabel;
class QMessageBox;
class QStackedWidget;

namespace quelto {
class Preferences;
}

namespace quelto::library {
class TrackList;
}

namespace quelto::labels {
class LabelsViewModel;
}

namespace quelto::ui {
class EmptyStateView;
class SecondaryActionButton;
class TagChip;
}  // namespace quelto::ui

namespace quelto::submissions {

class SubmissionInspector;
class SubmissionsTableModel;
class SubmissionsViewModel;

// The tracker's table over a SubmissionsTableModel: a right press never changes the selection
// (the row menu acts on the selection when the row is in it, else on that row alone), a click
// on a header that does not sort puts the sort indicator back, and a shift-click or shift-arrow
// extends from the anchor, which follows every selection the tab sets (Qt's own start of a
// range stays where the last plain click left it).
class SubmissionsTable final : public QTableView {
    Q_OBJECT
public:
    explicit SubmissionsTable(QWidget* parent = nullptr);

    // The selection the tab set (from the store, a new order, the app): the anchor follows it.
    void followSelection(const QSet<QString>& ids);
    // The row a shift-click extends from; -1 for none.
    int anchorRow() const;

Q_SIGNALS:
    // The row under the pointer at a context-menu request, -1 off the rows.
    void rowMenuRequested(int row, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    const SubmissionsTableModel& tableModel() const;
    ui::SelectionAnchor::RowOf rowOfId() const;
    void selectRowsBetween(int from, int to, bool keepOthers);

    ui::SelectionAnchor m_anchor;
    bool m_extendedByPress = false;  // a shift-press took the range; moves drag no rubber band
};

// The A&R Tracker tab: status chips and the export button over the table of submissions, the
// count below it, and the inspector beside it while exactly one submission is selected (even
// one a chip hides). The selection is a set of ids owned here and applied to the table after
// every rebuild as merged row ranges.
class SubmissionsTab final : public ui::ThemedWidget {
    Q_OBJECT
public:
    struct Links {
        SubmissionsViewModel* store = nullptr;        // required
        const library::TrackList* tracks = nullptr;  // none: every track unknown
        labels::LabelsViewModel* labels = nullptr;   // none: every label unknown
        Preferences* preferences = nullptr;          // the inspector's width; none: narrow
        // The CSV export: no ids and "submissions", or the visible ids and
        // "submissions-filtered". Empty: the Export button does nothing.
        std::function<void(const QStringList& ids, const QString& fileTag)> exportSubmissions;
        // Opens the inspector's demo link.
        std::function<void(const QUrl&)> openLink;
    };

    explicit SubmissionsTab(Links links, QWidget* parent = nullptr);
    ~SubmissionsTab() override;

    // The tracker was asked to show a submission: the chips clear and exactly that id is
    // selected (the inspector opens when the store holds it).
    void openSubmission(const QString& id);
    // Asks whether to delete the ids; Delete soft-deletes them all in one write.
    void requestDelete(const QStringList& ids);
    void runExport();

    // The selected ids in the order the table shows them (hidden ones last).
    QStringList selectedIds() const;
    void setSelectedIds(const QSet<QString>& ids);
    QString countText() const;
    QString exportHelp() const;

    SubmissionsTable* table() const { return m_table; }
    SubmissionsTableModel& model() const { return *m_model; }
    SubmissionInspector* inspector() const { return m_inspector; }
    QWidget* inspectorPane() const { return m_inspectorPane; }
    ui::TagChip* chip(int index) const { return m_chips[static_cast<size_t>(index)]; }  // 0 = All
    ui::SecondaryActionButton* exportButton() const { return m_export; }
    QLabel* countLabel() const { return m_count; }
    bool isShowingEmptyState() const;
    QMessageBox* deleteConfirmation() const { return m_confirmation; }
    const QStringList& pendingDeleteIds() const { return m_pendingDelete; }

protected:
    void applyScheme(const ui::theme::Scheme& scheme) override;
    void paintBackground(QPainter& painter) override;

private:
    QWidget* buildHeader();
    QWidget* buildFooter();
    void followModel();
    void followStore();
    void followFilter();
    void applySelection();
    void takeSelectionFromTable();
    void followSelection();
    void showRowMenu(int row, const QPoint& globalPos);

    Links m_links;
    SubmissionsTableModel* m_model = nullptr;
    SubmissionsTable* m_table = nullptr;
    QStackedWidget* m_body = nullptr;
    ui::EmptyStateView* m_empty = nullptr;
    std::array<ui::TagChip*, 7> m_chips{};
    ui::SecondaryActionButton* m_export = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_inspectorPane = nullptr;
    SubmissionInspector* m_inspector = nullptr;
    QSet<QString> m_selection;
    bool m_applyingSelection = false;
    QStringList m_pendingDelete;
    QPointer<QMessageBox> m_confirmation;
};

}  // namespace quelto::submissions
