#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "labels/label_filters.h"
#include "labels/views/label_import_sheet.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;

namespace quelto {
class Preferences;
}

namespace quelto::ui {
class ActionButton;
class LaterPart;
class FilterDropdown;
class FlowLayout;
class MoreFiltersLabel;
class MultiSelectFilterDropdown;
class PillRow;
}  // namespace quelto::ui

namespace quelto::labels {

class LabelRows;
class LabelsTable;
class LabelsViewModel;
struct Label;

// The Labels tab: the toolbar (search, Import, Export, "+ New label"), the filter bar with its
// pills, the table or the empty or no-match message, the footer count, and the label inspector
// beside the list while exactly one live label is selected.
//
// What other parts of the program provide comes through Links; an empty function hides its item
// or leaves its action idle.
class LabelsTab final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 200;

    struct Links {
        // Ratings from the row menu and the import sheet's store. May be null (no ratings).
        LabelsViewModel* store = nullptr;
        // The owner of the labels selection hears every change the user makes.
        std::function<void(const QSet<QString>& ids)> selectionEdited;
        // Posts the request to show a label's tracks in the Library tab.
        std::function<void(const QString& labelName)> viewTracksForLabel;
        // Posts the library reset after a finished CSV import.
        std::function<void()> resetLibrary;
        // Exports labels as CSV: the tag "labels" with every live label's id in the store's
        // order, or "labels-filtered" with the displayed ids in displayed order.
        std::function<void(const QStringList& ids, const QString& fileTag)> exportLabels;
        // The comparison sheet of the named labels' frequency profiles (none: no menu item).
        std::function<QDialog*(const QStringList& labelNames, QWidget* parent)> comparisonSheet;
        // The New Label sheet (none: the button and the request do nothing).
        std::function<QDialog*(QWidget* parent)> newLabelSheet;
        // The label inspector: made once, then handed each label it shows (none: no inspector).
        std::function<QWidget*(std::function<void()> close, QWidget* parent)> makeInspector;
        std::function<void(QWidget* inspector, const Label& label)> showInInspector;
        // Runs a CSV import for the import sheet (none: the sheet cannot import).
        LabelImportSheet::ImportRunner runImport;
        // Asks for a CSV file and calls back with its path (none: a file dialog).
        std::function<void(QWidget* parent, std::function<void(const QString& path)> chosen)>
            chooseCsvFile;
        // The New Label shortcut as the menus write it.
        QString newLabelShortcut = QStringLiteral("Ctrl+Shift+L");
    };

    enum class Content { Table, Empty, NoMatch };

    LabelsTab(LabelRows& rows, Preferences& preferences, Links links, QWidget* parent = nullptr);
    ~LabelsTab() override;

    // --- wiring ---
    // The selection as its owner holds it (a change elsewhere, or pruned ids).
    void setSelectedIds(const QSet<QString>& ids);
    const QSet<QString>& selectedIds() const;
    void openNewLabelSheet();

    // --- actions ---
    void chooseCsvFile();
    // Reads the file's preview off the GUI thread, then opens the import sheet or the alert.
    void importFile(const QString& path);
    void exportCSV();
    void clearAllFilters();
    void editFilters(const std::function<void(LabelFilterState&)>& change);
    void applyRating(const QSet<QString>& ids, int rating);
    void viewTracks(const QString& labelId);

    // --- what it shows, for tests ---
    LabelRows& rows() const { return m_rows; }
    const LabelFilterState& filters() const { return m_filters; }
    LabelsTable* table() const { return m_table; }
    QLineEdit* searchField() const { return m_search; }
    bool isSearchPending() const { return m_searchTimer.isActive(); }
    ui::ActionButton* exportButton() const { return m_export; }
    ui::ActionButton* importButton() const { return m_import; }
    ui::MoreFiltersLabel* moreFiltersButton() const { return m_moreFilters; }
    QMenu* moreFiltersMenu() const { return m_moreMenu; }
    // Fills the More Filters menu afresh (as opening it does).
    void fillMoreFiltersMenu();
    // The row menu for a set of ids, built afresh.
    QMenu* buildRowMenu(const QSet<QString>& ids, QWidget* parent);
    Content content() const;
    QString footerText() const;
    QString emptyText() const;
    QString hiddenCountText() const;
    bool showsPills() const;
    QStringList pillTexts() const;
    ui::PillRow* pillsRow() const { return m_pillsArea; }
    // Null when the tab has no inspector.
    QWidget* inspector();
    QMessageBox* errorAlert() const { return m_errorAlert; }
    QDialog* importSheet() const { return m_importSheet; }
    ui::MultiSelectFilterDropdown* genreDropdown() const { return m_genre; }
    ui::MultiSelectFilterDropdown* artistDropdown() const { return m_artist; }
    ui::FilterDropdown* bpmDropdown() const { return m_bpm; }
    ui::FilterDropdown* ratingDropdown() const { return m_rating; }

Q_SIGNALS:
    // The displayed rows, the filters or the content choice changed.
    void shownStateChanged();

private:
    void buildToolbar(QHBoxLayout* row);
    void buildFilterBar(QWidget* bar);
    QWidget* buildNoMatchState();
    void applyFilters();
    void followFilterControls();
    void followOptions();
    void rebuildPills();
    void refreshShownState();
    void refreshInspector();
    void showError(const QString& message);
    void showRowMenu(const QSet<QString>& ids, const QPoint& globalPos);
    void editSelection(const QSet<QString>& ids);
    void followColumnLayoutSetting();

    LabelRows& m_rows;
    Preferences& m_preferences;
    Links m_links;
    LabelFilterState m_filters;
    QString m_savedSignature;
    QSet<QString> m_selection;
    QTimer m_searchTimer;
    QTimer m_optionsTimer;

    QLineEdit* m_search = nullptr;
    ui::ActionButton* m_import = nullptr;
    ui::ActionButton* m_export = nullptr;
    ui::ActionButton* m_newLabel = nullptr;
    ui::FlowLayout* m_filterFlow = nullptr;
    ui::MultiSelectFilterDropdown* m_genre = nullptr;
    ui::MultiSelectFilterDropdown* m_artist = nullptr;
    ui::FilterDropdown* m_bpm = nullptr;
    ui::FilterDropdown* m_lufs = nullptr;
    ui::MultiSelectFilterDropdown* m_types = nullptr;
    ui::FilterDropdown* m_rating = nullptr;
    ui::MoreFiltersLabel* m_moreFilters = nullptr;
    QMenu* m_moreMenu = nullptr;
    ui::PillRow* m_pillsArea = nullptr;
    QStackedWidget* m_content = nullptr;
    LabelsTable* m_table = nullptr;
    QWidget* m_emptyState = nullptr;
    QWidget* m_noMatch = nullptr;
    QLabel* m_hiddenText = nullptr;
    QLabel* m_footer = nullptr;
    QWidget* m_inspectorRule = nullptr;
    QWidget* m_inspector = nullptr;
    ui::LaterPart* m_laterInspector = nullptr;
    QPointer<QMessageBox> m_errorAlert;
    QPointer<QDialog> m_importSheet;
    QPointer<QDialog> m_newLabelSheet;
    QPointer<QDialog> m_comparisonSheet;
    QString m_importError;
};

}  // namespace quelto::labels
