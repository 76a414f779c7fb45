#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "import/import_sheet.h"

class QAbstractButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quelto {
class Preferences;
}

namespace quelto::ui {
class ElidedLabel;
}

namespace quelto::import {

class ImportSessionStore;

// The window-modal sheet that shows an import while it runs (current file, files processed of
// total, a progress bar and Cancel) and, once it has ended, what happened to every file, with
// the skipped and failed files listed on request. Everything it shows comes from the import
// session store's progress; it writes the store only from Done (progress absent, then the
// sheet hidden).
//
// The main window opens it while the store shows the import sheet and builds a new one for
// each presentation. It closes itself when the store stops showing it. While an import runs,
// the user closes it only with Cancel (Escape and the window's close button do nothing); the
// program's own close (Quit) takes it down and leaves the import to the shutdown. On a finished
// import Escape and every close act as Done.
class ImportProgressSheet : public QDialog {
    Q_OBJECT
public:
    // `cancelImport` stops the running import and closes the sheet through the store (the
    // library model's cancelImport).
    ImportProgressSheet(ImportSessionStore& store, const Preferences& preferences,
                        std::function<void()> cancelImport, QWidget* parent = nullptr);
    ~ImportProgressSheet() override;

    QLabel* titleLabel() const { return m_title; }
    QProgressBar* progressBar() const { return m_bar; }
    ui::ElidedLabel* currentFileLabel() const { return m_currentFile; }
    QLabel* processedLabel() const { return m_processed; }
    QAbstractButton* cancelButton() const;
    QAbstractButton* doneButton() const;
    // Whether the running section, the summary or neither (the indeterminate start) shows.
    bool showsRunning() const;
    bool showsSummary() const;

    // The summary as shown: row labels in order, and per row its count label, its
    // disclosure (null for rows without one) and the entries of its list once expanded.
    QStringList summaryLabels() const;
    QLabel* countLabel(sheet::RowKind kind) const;
    QToolButton* disclosure(sheet::RowKind kind) const;
    QStringList listedEntries(sheet::RowKind kind) const;
    // The height of a row's list as shown; 0 while collapsed.
    int listHeight(sheet::RowKind kind) const;
    // The summary's scroll area: it scrolls when the screen is too short for the summary.
    QScrollArea* summaryArea() const { return m_summaryArea; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Row;

    void refresh();
    void showRunning(const ImportProgress& progress);
    void rebuildSummary(const ImportProgress& progress);
    void setExpanded(sheet::RowKind kind, bool expanded);
    const Row* row(sheet::RowKind kind) const;
    QWidget* buildDisclosureContent(const Row& row, const ImportProgress& progress);
    void finish();
    void applyColours();
    void fitHeight();
    bool isDone() const;

    ImportSessionStore& m_store;
    const Preferences& m_preferences;
    std::function<void()> m_cancelImport;

    QLabel* m_title = nullptr;
    QProgressBar* m_indeterminate = nullptr;
    QWidget* m_running = nullptr;
    QProgressBar* m_bar = nullptr;
    ui::ElidedLabel* m_currentFile = nullptr;
    QLabel* m_processed = nullptr;
    QPushButton* m_cancel = nullptr;
    QWidget* m_summary = nullptr;
    QScrollArea* m_summaryArea = nullptr;  // scrolls the summary when the screen is too short
    QVBoxLayout* m_summaryLayout = nullptr;
    QWidget* m_doneRow = nullptr;
    QPushButton* m_done = nullptr;

    std::vector<std::unique_ptr<Row>> m_rows;  // rebuilt with the summary
    // Expanded disclosures; kept across updates while the sheet is open.
    std::set<sheet::RowKind> m_expanded;
    bool m_closingForStore = false;
};

}  // namespace quelto::import
