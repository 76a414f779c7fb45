/*
 * Shows the course of an import and then its result, with ImportSessionStore as the source of what
 * is shown. A change of progress leads to refresh(), which picks one of three states: no progress
 * yet, running, or done with a summary. The summary's rows are rebuilt from the progress, while
 * the set of opened lists is kept apart and outlives a rebuild. Input flows the other way: Cancel
 * calls the given function, Done changes the store, and the store's signal closes the sheet. After
 * a change of content the height has to be fitted again through fitHeight().
 */
#include "import/views/import_progress_sheet.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "import/import_minimum_duration.h"
#include "import/import_session_store.h"
#include "import/import_sheet_texts.h"
#include "platform/preferences.h"
#include "ui/focus_handover.h"
#include "ui/plain_label.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/views/disclosure.h"
#include "ui/views/paragraph_label.h"
#include "ui/views/screen_fit.h"
#include "ui/views/text_styles.h"
#include "ui/views/themed_widget.h"

namespace quelto::import {

namespace {

namespace text_styles = ui::text_styles;

constexpr int kWidth = 380;
constexpr int kPadding = 24;
constexpr int kContentWidth = kWidth - 2 * kPadding;
constexpr int kSpacing = 20;
constexpr int kRunningSpacing = 8;
constexpr int kSummarySpacing = 6;
constexpr int kEntrySpacing = 4;
constexpr int kEntryLineSpacing = 2;

// The desktop's standard red; the sheet uses the system's colours, not the scheme's.
const QColor kSystemRed(0xFF, 0x3B, 0x30);

QColor secondaryOf(const QWidget* widget)
{
    return ui::hierarchicalColor(widget->palette(), ui::Hierarchy::Secondary);
}

QColor toneColor(sheet::Tone tone, const QWidget* widget)
{
    switch (tone) {
        case sheet::Tone::Green:
            return ui::theme::colorGreen();
        case sheet::Tone::Orange:
            return ui::theme::colorOrange();
        case sheet::Tone::Red:
            return kSystemRed;
        case sheet::Tone::Secondary:
            break;
    }
    return secondaryOf(widget);
}

// File names, one a line, painted: a list of thousands of remote files costs one widget.
class FileNameList final : public QWidget {
public:
    FileNameList(QStringList names, QWidget* parent) : QWidget(parent), m_names(std::move(names))
    {
        setFont(text_styles::caption());
        // With a fixed vertical policy the enclosing scroll area gives the widget its full hinted
        // height. A policy that may shrink would let it be squeezed to the viewport, and there
        // would be nothing to scroll.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    const QStringList& names() const { return m_names; }

    QSize sizeHint() const override
    {
        // One gap above the first line and one between lines. Three names with 14-pixel lines give
        // 4 + 42 + 8 = 54; an empty list gives 4, as the max() keeps the number of gaps from going
        // negative.
        const int rows = int(m_names.size());
        const int height =
            kEntrySpacing + rows * lineHeight() + std::max(rows - 1, 0) * kEntrySpacing;
        return {kContentWidth, height};
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        // Only lines in or next to the exposed rectangle are drawn, so the cost follows the
        // visible part and not the length of the list. With 14-pixel lines a step is 18: a
        // rectangle from 100 to 200 gives first = 96 / 18 = 5 and last = 200 / 18 = 11. Line i
        // starts at 4 + 18 * i, which must agree with sizeHint().
        const int step = lineHeight() + kEntrySpacing;
        const int first = std::max(0, (event->rect().top() - kEntrySpacing) / step);
        const int last = std::min(int(m_names.size()) - 1, event->rect().bottom() / step);
        for (int i = first; i <= last; ++i) {
            const QRect line(0, kEntrySpacing + i * step, width(), lineHeight());
            painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                             fontMetrics().elidedText(m_names[i], Qt::ElideMiddle, width()));
        }
    }

private:
    int lineHeight() const { return fontMetrics().height(); }

    QStringList m_names;
};

// A vertical scroll area no taller than its limit and no taller than its content. A list's
// area keeps that height; the summary's may be made shorter still, down to nothing, when the
// screen has no more room, and then scrolls.
class BoundedScrollArea final : public QScrollArea {
public:
    enum class Fit { Keeps, Shrinks };

    BoundedScrollArea(QWidget* content, int limit, Fit fit, QWidget* parent)
        : QScrollArea(parent), m_limit(limit), m_fit(fit)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setWidgetResizable(true);
        setWidget(content);
        // setWidget() turns on the content's background fill, so it is turned off after that call,
        // not before. The sheet's own background then shows through.
        content->setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding,
                      fit == Fit::Keeps ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    }

    QSize sizeHint() const override
    {
        // A list at its limit shows its scroll bar beside the entries; the summary shows one
        // only when the screen is too short for it.
        const int contentWidth =
            kContentWidth - (m_fit == Fit::Keeps ? verticalScrollBar()->sizeHint().width() : 0);
        // Content with wrapped text has a height that depends on its width, so it is asked about
        // the width worked out above. The result is capped: 500 pixels of content under a limit of
        // 160 give 160, 90 give 90.
        QWidget* content = widget();
        const int contentHeight = content->hasHeightForWidth()
                                      ? content->heightForWidth(contentWidth)
                                      : content->sizeHint().height();
        return {kContentWidth, std::min(contentHeight, m_limit)};
    }
    QSize minimumSizeHint() const override
    {
        // The layout may not go below this. A list therefore stands at its hint, while the summary
        // may give up its height down to 0 and is the part that yields on a short screen.
        return m_fit == Fit::Keeps ? sizeHint() : QSize(kContentWidth, 0);
    }

private:
    int m_limit;
    Fit m_fit;
};

}  // namespace

// The widgets belong to the summary's widget tree, not to the Row, so these pointers are valid
// only until rebuildSummary() deletes them. `toggle` is null for a row without a disclosure title,
// and `content` and `list` stay null until setExpanded() first opens the row.
struct ImportProgressSheet::Row {
    sheet::SummaryRow data;
    QLabel* label = nullptr;
    QLabel* count = nullptr;
    QToolButton* toggle = nullptr;
    QWidget* content = nullptr;  // built when first expanded
    QWidget* list = nullptr;
};

ImportProgressSheet::ImportProgressSheet(ImportSessionStore& store, const Preferences& preferences,
                                         std::function<void()> cancelImport, QWidget* parent)
    : QDialog(parent),
      m_store(store),
      m_preferences(preferences),
      m_cancelImport(std::move(cancelImport))
{
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    m_title = ui::plainLabel(QString(), text_styles::headline(), this);
    column->addWidget(m_title);

    m_indeterminate = new QProgressBar(this);
    m_indeterminate->setRange(0, 0);
    m_indeterminate->setTextVisible(false);
    m_indeterminate->setFixedHeight(6);
    column->addWidget(m_indeterminate);

    m_running = new QWidget(this);
    auto* running = new QVBoxLayout(m_running);
    running->setContentsMargins(0, 0, 0, 0);
    running->setSpacing(kRunningSpacing);
    m_bar = new QProgressBar(m_running);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    running->addWidget(m_bar);
    m_currentFile = new ui::ElidedLabel(m_running);
    m_currentFile->setFont(text_styles::caption());
    running->addWidget(m_currentFile);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(0);
    m_processed = ui::plainLabel(QString(), text_styles::caption2(), m_running);
    figures->addWidget(m_processed, 0, Qt::AlignVCenter);
    figures->addStretch(1);
    m_cancel = new QPushButton(texts::kSheetCancel, m_running);
    m_cancel->setFont(text_styles::caption());
    m_cancel->setFlat(true);
    // Push buttons in a dialog are auto-default unless told otherwise, so without this the Return
    // key could press Cancel.
    m_cancel->setAutoDefault(false);
    ui::addPointingHandCursor(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, hence the test. The click itself does not close
        // the sheet; it stays until the store's state changes.
        if (m_cancelImport) {
            m_cancelImport();
        }
    });
    figures->addWidget(m_cancel, 0, Qt::AlignVCenter);
    running->addLayout(figures);
    column->addWidget(m_running);

    m_summary = new QWidget;
    m_summaryLayout = new QVBoxLayout(m_summary);
    m_summaryLayout->setContentsMargins(0, 0, 0, 0);
    m_summaryLayout->setSpacing(kSummarySpacing);
    m_summaryArea = new BoundedScrollArea(m_summary, QWIDGETSIZE_MAX,
                                          BoundedScrollArea::Fit::Shrinks, this);
    column->addWidget(m_summaryArea);

    m_doneRow = new QWidget(this);
    auto* doneRow = new QHBoxLayout(m_doneRow);
    doneRow->setContentsMargins(0, 0, 0, 0);
    doneRow->addStretch(1);
    m_done = new QPushButton(texts::kSheetDone, m_doneRow);
    m_done->setFont(ui::theme::fontBody());
    m_done->setDefault(true);
    ui::addPointingHandCursor(m_done);
    connect(m_done, &QPushButton::clicked, this, &ImportProgressSheet::finish);
    doneRow->addWidget(m_done);
    column->addWidget(m_doneRow);

    // Growing with its summary and lists, the sheet moves up as far as it needs to stay on
    // the screen.
    ui::keepOnScreen(this);

    connect(&m_store, &ImportSessionStore::importProgressChanged, this,
            &ImportProgressSheet::refresh);
    // finish() relies on this handler to close the sheet. While m_closingForStore is set,
    // closeEvent() does not take the import for a running one and so does not refuse. A sheet that
    // is already hidden is left alone.
    connect(&m_store, &ImportSessionStore::showingImportSheetChanged, this, [this] {
        if (!m_store.isShowingImportSheet() && isVisible()) {
            m_closingForStore = true;
            done(QDialog::Accepted);
            m_closingForStore = false;
        }
    });
    // The likely-samples explanation names the minimum as the setting says now.
    connect(&m_preferences, &Preferences::changed, this, [this](const QString& key) {
        if (key == kMinimumDurationKey && isDone()) {
            rebuildSummary(*m_store.importProgress());
            fitHeight();
        }
    });

    refresh();
}

// Defined here because the rows are held by unique_ptr, which needs the complete Row to delete
// them.
ImportProgressSheet::~ImportProgressSheet() = default;

QAbstractButton* ImportProgressSheet::cancelButton() const { return m_cancel; }

QAbstractButton* ImportProgressSheet::doneButton() const { return m_done; }

// isHidden() tells whether the section itself was hidden. isVisible() would also be false while
// the sheet has not been shown yet.
bool ImportProgressSheet::showsRunning() const { return !m_running->isHidden(); }

bool ImportProgressSheet::showsSummary() const { return !m_summaryArea->isHidden(); }

bool ImportProgressSheet::isDone() const
{
    return m_store.importProgress() && m_store.importProgress()->isDone;
}

void ImportProgressSheet::refresh()
{
    const std::optional<ImportProgress>& progress = m_store.importProgress();
    const QString title = sheet::headerTitle(progress);
    m_title->setText(title);
    setWindowTitle(title);

    // Without progress only the busy bar shows. With it, `done` decides between the running
    // section and the summary with its Done button, so the busy bar, the running section and the
    // summary exclude one another.
    const bool done = progress && progress->isDone;
    m_indeterminate->setVisible(!progress);
    m_running->setVisible(progress && !done);
    m_summaryArea->setVisible(done);
    m_doneRow->setVisible(done);
    if (progress && !done) {
        showRunning(*progress);
    } else if (done) {
        rebuildSummary(*progress);
    }
    applyColours();
    fitHeight();
}

void ImportProgressSheet::showRunning(const ImportProgress& progress)
{
    // QProgressBar counts in integers, so the share is scaled to 1000 steps: 0.375 becomes 375,
    // and 1.2 is clamped to 1 and becomes 1000. Without a share, a range of 0 to 0 shows a busy
    // bar.
    if (const std::optional<double> fraction = sheet::fraction(progress)) {
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(std::clamp(*fraction, 0.0, 1.0) * 1000));
    } else {
        m_bar->setRange(0, 0);
    }
    m_currentFile->setText(progress.currentFileName);
    m_processed->setText(sheet::processedText(progress));
}

void ImportProgressSheet::rebuildSummary(const ImportProgress& progress)
{
    // The rows go first, because they hold plain pointers to the widgets deleted below.
    m_rows.clear();
    // A disclosure button deleted with the keyboard on it would leave it nowhere: Done has it.
    ui::passFocusFrom({m_summary}, m_done);
    // takeAt() hands over the layout item, and deleting the item does not delete its widget, so
    // both are deleted. Opened lists are widgets of this same layout and go too.
    while (QLayoutItem* item = m_summaryLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const ImportMinimumDuration minimum = currentMinimumDuration(m_preferences);
    for (const sheet::SummaryRow& entry : sheet::summaryRows(progress, minimum)) {
        auto row = std::make_unique<Row>();
        row->data = entry;
        auto* line = new QWidget(m_summary);
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        row->label = ui::plainLabel(entry.label, text_styles::callout(), line);
        row->count = ui::plainLabel(QString::number(entry.count),
                                    text_styles::callout(QFont::DemiBold), line);
        lineLayout->addWidget(row->label);
        lineLayout->addStretch(1);
        lineLayout->addWidget(row->count);
        m_summaryLayout->addWidget(line);
        line->show();  // now, not from the event loop: the sheet's height counts it

        if (!entry.disclosureTitle.isEmpty()) {
            row->toggle =
                ui::makeDisclosureButton(entry.disclosureTitle, text_styles::caption(), m_summary);
            const sheet::RowKind kind = entry.kind;
            connect(row->toggle, &QToolButton::clicked, this,
                    [this, kind] { setExpanded(kind, !m_expanded.contains(kind)); });
            m_summaryLayout->addWidget(row->toggle, 0, Qt::AlignLeft);
            row->toggle->show();
        }
        m_rows.push_back(std::move(row));
    }
    // m_expanded outlives the rows, so lists that were open are opened again with the new data.
    // setExpanded() searches m_rows, so this waits until the rows are all in it.
    for (const auto& row : m_rows) {
        if (row->toggle != nullptr && m_expanded.contains(row->data.kind)) {
            setExpanded(row->data.kind, true);
        }
    }
}

QWidget* ImportProgressSheet::buildDisclosureContent(const Row& row, const ImportProgress& progress)
{
    auto* content = new QWidget(m_summary);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSummarySpacing);
    if (row.data.explanation) {
        auto* explanation = new ui::SpacedText(*row.data.explanation, 0, content);
        explanation->setFont(text_styles::caption2());
        ui::setForeground(explanation, secondaryOf(this));
        layout->addWidget(explanation);
    }

    // Lists are made without a parent, as the BoundedScrollArea below takes them over. `list`
    // stays null for kinds that have nothing to list, and then no scroll area is made.
    QWidget* list = nullptr;
    const auto names = [](const QStringList& paths) {
        QStringList out;
        out.reserve(paths.size());
        for (const QString& path : paths) {
            out.append(sheet::fileName(path));
        }
        return out;
    };
    switch (row.data.kind) {
        case sheet::RowKind::RemoteFiles:
            list = new FileNameList(names(progress.skippedCloudHosted), nullptr);
            break;
        case sheet::RowKind::LikelySamples:
            list = new FileNameList(names(progress.skippedLikelySamples), nullptr);
            break;
        case sheet::RowKind::NotAudio:
            list = new FileNameList(names(progress.skippedNonAudio), nullptr);
            break;
        case sheet::RowKind::Failed: {
            list = new QWidget;
            auto* entries = new QVBoxLayout(list);
            entries->setContentsMargins(0, kEntrySpacing, 0, 0);
            entries->setSpacing(kEntrySpacing);
            for (const ImportFailure& failure : progress.failed) {
                auto* entry = new QVBoxLayout;
                entry->setSpacing(kEntryLineSpacing);
                QLabel* name = ui::plainLabel(sheet::fileName(failure.path),
                                              text_styles::caption(QFont::Medium), list);
                // listedEntries() finds the names by this object name, which sets them apart from
                // the error labels in the same list.
                name->setObjectName(QStringLiteral("failureName"));
                QLabel* error = ui::plainLabel(failure.error, text_styles::caption2(), list);
                error->setWordWrap(true);
                ui::setForeground(error, secondaryOf(this));
                entry->addWidget(name);
                entry->addWidget(error);
                entries->addLayout(entry);
            }
            break;
        }
        case sheet::RowKind::Imported:
        case sheet::RowKind::Duplicates:
            break;
    }
    if (list != nullptr) {
        layout->addWidget(new BoundedScrollArea(list, row.data.listMaxHeight,
                                                BoundedScrollArea::Fit::Keeps, content));
    }
    return content;
}

void ImportProgressSheet::setExpanded(sheet::RowKind kind, bool expanded)
{
    auto* r = const_cast<Row*>(row(kind));
    // Nothing is recorded for a row that is missing or has nothing to open, or when the progress
    // is gone, since the content is built from it.
    if (r == nullptr || r->toggle == nullptr || !m_store.importProgress()) {
        return;
    }
    if (expanded) {
        m_expanded.insert(kind);
    } else {
        m_expanded.erase(kind);
    }
    // The content is built at the first opening and only hidden on closing, so opening it again
    // reuses the same widgets until the next rebuild.
    if (expanded && r->content == nullptr) {
        r->content = buildDisclosureContent(*r, *m_store.importProgress());
        const int at = m_summaryLayout->indexOf(r->toggle);
        m_summaryLayout->insertWidget(at + 1, r->content);
        auto* scroll = r->content->findChild<QScrollArea*>();
        r->list = scroll != nullptr ? scroll->widget() : nullptr;
    }
    ui::setDisclosed(r->toggle, expanded);
    if (r->content != nullptr) {
        r->content->setVisible(expanded);
    }
    fitHeight();
}

// A search through the rows of the current summary; null when it has no row of this kind. The
// pointer must not be kept across a rebuildSummary().
const ImportProgressSheet::Row* ImportProgressSheet::row(sheet::RowKind kind) const
{
    for (const auto& r : m_rows) {
        if (r->data.kind == kind) {
            return r.get();
        }
    }
    return nullptr;
}

QStringList ImportProgressSheet::summaryLabels() const
{
    QStringList labels;
    for (const auto& r : m_rows) {
        labels.append(r->label->text());
    }
    return labels;
}

QLabel* ImportProgressSheet::countLabel(sheet::RowKind kind) const
{
    const Row* r = row(kind);
    return r != nullptr ? r->count : nullptr;
}

QToolButton* ImportProgressSheet::disclosure(sheet::RowKind kind) const
{
    const Row* r = row(kind);
    return r != nullptr ? r->toggle : nullptr;
}

QStringList ImportProgressSheet::listedEntries(sheet::RowKind kind) const
{
    const Row* r = row(kind);
    if (r == nullptr || r->list == nullptr || !m_expanded.contains(kind)) {
        return {};
    }
    // Painted names have no labels to search, so they are taken from the widget itself. What is
    // not a FileNameList is the list of failures, whose name labels are collected.
    if (const auto* files = dynamic_cast<const FileNameList*>(r->list)) {
        return files->names();
    }
    QStringList names;
    for (const QLabel* name : r->list->findChildren<QLabel*>(QStringLiteral("failureName"))) {
        names.append(name->text());
    }
    return names;
}

int ImportProgressSheet::listHeight(sheet::RowKind kind) const
{
    const Row* r = row(kind);
    if (r == nullptr || r->list == nullptr || !m_expanded.contains(kind)) {
        return 0;
    }
    // A list that exists was put into a scroll area by buildDisclosureContent(), so the search
    // finds one. Its size hint is the height after the cap, not that of all entries.
    return r->content->findChild<QScrollArea*>()->sizeHint().height();
}

void ImportProgressSheet::finish()
{
    // Only the store is changed here. The sheet closes when the store reports that it should no
    // longer show.
    m_store.setImportProgress(std::nullopt);
    m_store.setShowingImportSheet(false);
}

void ImportProgressSheet::reject()
{
    // Escape: Done on a finished import; a running one goes on (Cancel stops it).
    if (isDone()) {
        finish();
    }
}

void ImportProgressSheet::closeEvent(QCloseEvent* event)
{
    // An import also counts as running while there is no progress yet, since isDone() is then
    // false. It does not when the store has already dropped the sheet or is closing it now.
    const bool running = !m_closingForStore && m_store.isShowingImportSheet() && !isDone();
    if (!running) {
        // Closed by the store, or a finished import: QDialog's close asks reject() (Done on a
        // finished import) and is accepted once the sheet is hidden, so the main window's sheet
        // (deleted on close) goes and the next import brings up its own.
        QDialog::closeEvent(event);
        return;
    }
    // A running import. The window system's close (the title bar's button, Alt+F4) leaves the
    // sheet up: Cancel stops the import. The program's own close goes through: Quit closes
    // every window and stops at the first that refuses, and the shutdown stops the import.
    if (event->spontaneous()) {
        event->ignore();
    } else {
        QWidget::closeEvent(event);  // accepts; QDialog's would ask reject(), which refuses
    }
}

void ImportProgressSheet::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyColours();
    }
}

void ImportProgressSheet::applyColours()
{
    const QColor secondary = secondaryOf(this);
    ui::setForeground(m_currentFile, secondary);
    ui::setForeground(m_processed, ui::hierarchicalColor(palette(), ui::Hierarchy::Tertiary));
    ui::setForeground(m_cancel, secondary);
    for (const auto& r : m_rows) {
        ui::setForeground(r->label, secondary);
        ui::setForeground(r->count, toneColor(r->data.countTone(), this));
        if (r->toggle != nullptr) {
            ui::setForeground(r->toggle, secondary);
        }
    }
}

void ImportProgressSheet::fitHeight()
{
    m_summaryArea->updateGeometry();  // its height follows the rows and lists just changed
    // Runs pending layout work at once, so that the height asked for next already includes the
    // rows changed in this call.
    layout()->activate();
    // Wrapped text makes the height depend on the width, which is fixed at kWidth. If the content
    // needs 900 pixels and the screen has room for 700, the sheet becomes 700 and the summary area
    // gives up the rest.
    const int content = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(kWidth)
                                                      : layout()->totalSizeHint().height();
    // No taller than the screen has room for: the summary scrolls, Done stays in view.
    setFixedHeight(std::min(content, ui::roomOnScreen(this).height()));
}

}  // namespace quelto::import
