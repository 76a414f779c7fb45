/*
 * Shows submissions in a sortable table with status chips above, a count below and an editing
 * panel beside it while a single stored submission is selected. The selection is kept in
 * m_selection as ids, not rows, so it outlasts sorting, filtering and model resets. A user's picks
 * reach that set through takeSelectionFromTable(), and applySelection() writes the set back to the
 * table, with a flag that stops the two from feeding each other. followSelection() opens, updates
 * or closes the panel to match. Store signals remove vanished ids and refresh the panel, while
 * chips change the model's filter and then call followFilter().
 */
#include "submissions/views/submissions_tab.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <utility>

#include "submissions/submission_texts.h"
#include "submissions/submissions_table_model.h"
#include "submissions/submissions_view_model.h"
#include "submissions/views/submission_inspector.h"
#include "submissions/views/submission_status_look.h"
#include "submissions/views/submission_view_texts.h"
#include "ui/action_button.h"
#include "ui/area_stack.h"
#include "ui/empty_state_view.h"
#include "ui/focus_handover.h"
#include "ui/inspector_width.h"
#include "ui/menu_mark_style.h"
#include "ui/overlay_room.h"
#include "ui/row_tint.h"
#include "ui/tag_chip.h"
#include "ui/theme.h"
#include "ui/views/confirmation_alert.h"

namespace quelto::submissions {
namespace {

using Model = SubmissionsTableModel;
using storage::SubmissionStatus;

// Shared by the table's fixed row size and the delegate's size hint; the Track cell splits this
// height between its two lines.
constexpr int kRowHeight = 36;
constexpr int kMarkGap = 4;  // between a release date and its party popper

struct ColumnWidth {
    int minimum;
    int ideal;
};
// Indexed by column number, so the order must follow the model's columns. The constructor starts
// each column at its ideal width, then lets Track stretch over the room that is left.
constexpr std::array<ColumnWidth, Model::kColumnCount> kWidths = {{
    {140, 220}, {100, 150}, {70, 90}, {88, 100}, {88, 100}, {88, 100}, {96, 116}, {88, 100},
}};

// Paints the cells: the track's title over its artist, status titles in their colours, an en
// dash for what is missing, the party popper after a release date.
class SubmissionCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Works in two passes: the style paints background and selection from a copy of the option
    // with its text emptied, then the texts are drawn on top. If the copy kept its text, the style
    // would draw it as well, underneath.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        const QWidget* view = option.widget;
        view->style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);

        const ui::RowTint tint = ui::RowTint::forWidget(view);
        const ui::SchemePtr scheme = ui::schemeFor(view);
        const QRect area = option.rect.adjusted(6, 0, -6, 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        const bool missing = index.data(Model::MissingRole).toBool();
        // On the selection fill every text takes the selection's text colour: the status
        // colours and the hierarchical greys are unreadable on it.
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        // The view uses the same painter for its other cells, so the font and pen changes made
        // below are undone by restore() at the end.
        painter->save();
        painter->setFont(ui::theme::font12());
        // Elides with the metrics of the font it draws in; measuring with another font would cut
        // too early or let the text run out of the rectangle.
        const auto drawLine = [&](const QRect& rect, const QString& line, const QColor& color,
                                  const QFont& font) {
            painter->setFont(font);
            painter->setPen(color);
            painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(font).elidedText(line, Qt::ElideRight, rect.width()));
        };
        switch (index.column()) {
            case Model::Track: {
                // In a row 36 high, half is 18: the title gets 18 pixels starting at 1, the artist
                // 17 starting at 18, which leaves one pixel free at the bottom.
                const int half = area.height() / 2;
                drawLine(QRect(area.left(), area.top() + 1, area.width(), half), text,
                         tint.primary(selected), ui::theme::font12());
                drawLine(QRect(area.left(), area.top() + half, area.width(), half - 1),
                         index.data(Model::ArtistRole).toString(), tint.secondary(selected),
                         ui::theme::font11());
                break;
            }
            case Model::Status:
                drawLine(area, text,
                         selected ? tint.primary(true)
                                  : statusColor(*scheme, static_cast<SubmissionStatus>(
                                                             index.data(Model::StatusRole).toInt())),
                         ui::theme::font12());
                break;
            case Model::Released:
                if (missing) {
                    drawLine(area, text, tint.tertiary(selected), ui::theme::font12());
                } else {
                    drawLine(area, text, tint.primary(selected), ui::theme::font12());
                    // The mark starts right after the measured date. In an area 104 wide, a date
                    // of 60 puts it at 64; a date of 101 would give 105, so min() stops at 104 and
                    // the rectangle shrinks to zero width instead of a negative one.
                    const int used = QFontMetrics(ui::theme::font12()).horizontalAdvance(text);
                    drawLine(area.adjusted(std::min(used + kMarkGap, area.width()), 0, 0, 0),
                             texts::kReleasedMark, tint.primary(selected), ui::theme::font12());
                }
                break;
            default:
                drawLine(area, text, tint.primary(selected), ui::theme::font12());
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {100, kRowHeight};
    }
};

// A one-pixel separator. applyScheme() finds it by the object name and sets its Window colour,
// which shows because the frame fills its own background.
QFrame* line()
{
    auto* rule = new QFrame;
    rule->setObjectName(QStringLiteral("rule"));
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    return rule;
}

}  // namespace

SubmissionsTable::SubmissionsTable(QWidget* parent) : QTableView(parent) {}

const SubmissionsTableModel& SubmissionsTable::tableModel() const
{
    return *static_cast<const SubmissionsTableModel*>(model());
}

// The anchor is moved by id and gets its row through this lookup, so a new sort order does not
// leave it pointing at another submission.
ui::SelectionAnchor::RowOf SubmissionsTable::rowOfId() const
{
    return [this](const QString& id) { return tableModel().rowOfId(id); };
}

// Called when the tab sets the rows itself. Presses and keys move the anchor in the event handlers
// below instead.
void SubmissionsTable::followSelection(const QSet<QString>& ids)
{
    m_anchor.followIn(*this, ids, rowOfId());
}

// Negative when there is no anchor row to extend from; callers test for that before using it.
int SubmissionsTable::anchorRow() const { return m_anchor.row(rowOfId()); }

// Takes the ends in either order: an anchor at 5 and a click on 2 select rows 2 to 5. With
// keepOthers the range is added to the selection, otherwise it replaces it.
void SubmissionsTable::selectRowsBetween(int from, int to, bool keepOthers)
{
    const QItemSelection rows(model()->index(std::min(from, to), 0),
                              model()->index(std::max(from, to), model()->columnCount() - 1));
    selectionModel()->select(rows, (keepOthers ? QItemSelectionModel::Select
                                               : QItemSelectionModel::ClearAndSelect) |
                                       QItemSelectionModel::Rows);
}

// Handles Shift-click itself so that the range starts at the anchor rather than at the view's own
// current cell. A press without Shift first moves the anchor and then gets the normal treatment,
// as does a Shift-click while no anchor exists.
void SubmissionsTable::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();  // the row menu decides what it acts on; the selection stays
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (event->button() == Qt::LeftButton && index.isValid()) {
        if (const int anchor = anchorRow(); shift && anchor >= 0) {
            setFocus(Qt::MouseFocusReason);
            selectRowsBetween(anchor, index.row(), event->modifiers() & Qt::ControlModifier);
            // NoUpdate moves just the keyboard position; a selecting flag here would alter the
            // range chosen one line above.
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            m_extendedByPress = true;
            event->accept();
            return;
        }
        if (!shift) {
            m_anchor.moveTo(tableModel().idAt(index.row()));
        }
    }
    QTableView::mousePressEvent(event);
}

// The base class did not see the press that extended the range, so it must not see the drag
// either, or it could start a selection of its own.
void SubmissionsTable::mouseMoveEvent(QMouseEvent* event)
{
    if (m_extendedByPress) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void SubmissionsTable::mouseReleaseEvent(QMouseEvent* event)
{
    // exchange() ends the extended press and reports it in one step, so the next press starts with
    // the flag cleared.
    if (std::exchange(m_extendedByPress, false)) {
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

// Lets the base class move first, then compares rows. A key that stays in the row changes nothing
// here. Without Shift the new row becomes the anchor; with Shift the base's range is replaced by
// one from the anchor, so with the anchor at 4 a step from 6 to 7 selects 4 to 7.
void SubmissionsTable::keyPressEvent(QKeyEvent* event)
{
    const int before = currentIndex().row();
    QTableView::keyPressEvent(event);
    const int after = currentIndex().row();
    if (after < 0 || after == before) {
        return;
    }
    if (!(event->modifiers() & Qt::ShiftModifier)) {
        m_anchor.moveTo(tableModel().idAt(after));
    } else if (const int anchor = anchorRow(); anchor >= 0) {
        selectRowsBetween(anchor, after, false);
    }
}

// A click below the last row reports -1, which showRowMenu() ignores.
void SubmissionsTable::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());  // viewport coordinates
    Q_EMIT rowMenuRequested(index.isValid() ? index.row() : -1, event->globalPos());
}

// The store is required, while preferences and the export callback may be left out. The links have
// been moved into m_links by the time the body runs, so the body must read them from there and not
// from the parameter.
SubmissionsTab::SubmissionsTab(Links links, QWidget* parent)
    : ui::ThemedWidget(parent), m_links(std::move(links))
{
    Q_ASSERT(m_links.store);
    m_model = new SubmissionsTableModel(*m_links.store, m_links.tracks, m_links.labels, this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* main = new QWidget;
    main->setMinimumWidth(700);
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(line());

    m_table = new SubmissionsTable;
    m_table->setModel(m_model);
    m_table->setItemDelegate(new SubmissionCellDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setAlternatingRowColors(false);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Per pixel, as the other lists: room below the last row (under a floating card) is pixels.
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* header = m_table->horizontalHeader();
    header->setMinimumSectionSize(70);
    header->setHighlightSections(false);
    for (int c = 0; c < Model::kColumnCount; ++c) {
        header->resizeSection(c, kWidths[static_cast<size_t>(c)].ideal);
    }
    header->setSectionResizeMode(Model::Track, QHeaderView::Stretch);
    // The first order (Created, newest first) is set before sorting is switched on, which
    // would otherwise sort at once by the default indicator.
    header->setSortIndicator(Model::Created, Qt::DescendingOrder);
    m_table->setSortingEnabled(true);
    // Runs after a header click has already moved the arrow. For a column that cannot be sorted,
    // the arrow goes back to the model's own column and order; the blocker keeps this correction
    // from firing the signal again and starting another sort.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this, header](int sortColumn) {
        if (!Model::isSortable(sortColumn)) {
            QSignalBlocker quiet(header);
            header->setSortIndicator(m_model->sortColumn(), m_model->sortOrder());
        }
    });
    connect(m_table, &SubmissionsTable::rowMenuRequested, this, &SubmissionsTab::showRowMenu);
    // The selection model exists once setModel() has run, so this connection has to come after it.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { takeSelectionFromTable(); });

    m_empty = new ui::EmptyStateView(texts::kEmptyStore);
    m_body = new ui::AreaStack;
    m_body->addWidget(m_empty);
    m_body->addWidget(m_table);
    column->addWidget(m_body, 1);
    column->addWidget(line());
    column->addWidget(buildFooter());
    row->addWidget(main, 1);

    m_inspectorPane = new QWidget;
    auto* pane = new QHBoxLayout(m_inspectorPane);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(0);
    auto* divider = new QFrame;
    divider->setObjectName(QStringLiteral("rule"));
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    pane->addWidget(divider);
    m_inspectorPane->hide();
    row->addWidget(m_inspectorPane);
    // Without preferences there is no stored width to follow, so the panel stays at the narrow
    // one.
    if (m_links.preferences) {
        ui::bindInspectorWidth(m_inspectorPane, *m_links.preferences);
    } else {
        m_inspectorPane->setFixedWidth(ui::panelWidth(ui::InspectorWidth::Narrow));
    }

    // Connected after setModel(), so the view and its selection model have handled the reset, and
    // lost their selection, before followModel() puts it back.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { followModel(); });
    connect(m_links.store, &SubmissionsViewModel::submissionsChanged, this,
            [this] { followStore(); });
    connect(m_links.store, &SubmissionsViewModel::submissionReplaced, this,
            [this] { followSelection(); });
    // No signal has fired yet, so the first state is set by hand. These calls use the chips, the
    // export button, the count and the table, and so must follow the building of them all.
    followModel();
    followFilter();
    ensureScheme();
}

SubmissionsTab::~SubmissionsTab() = default;

// Creates the chips and the export button, which followFilter() relies on.
QWidget* SubmissionsTab::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 8, 12, 8);
    row->setSpacing(8);
    auto* strip = new QWidget;
    auto* chips = new QHBoxLayout(strip);
    chips->setContentsMargins(12, 0, 0, 0);
    chips->setSpacing(6);
    m_chips[0] = new ui::TagChip(texts::kChipAll, ui::TagChip::Style::Neutral, std::nullopt,
                                 [this] {
                                     m_model->setStatusFilter({});
                                     followFilter();
                                 });
    chips->addWidget(m_chips[0]);
    // Chip 0 stands for no filter, so the chip of status i sits at i + 1; followFilter() counts
    // the same way.
    for (size_t i = 0; i < storage::kAllSubmissionStatuses.size(); ++i) {
        const SubmissionStatus status = storage::kAllSubmissionStatuses[i];
        m_chips[i + 1] = new ui::TagChip(storage::submissionStatusTitle(status),
                                         ui::TagChip::Style::Neutral, std::nullopt, [this, status] {
                                             m_model->toggleStatus(status);
                                             followFilter();
                                         });
        chips->addWidget(m_chips[i + 1]);
    }
    chips->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(strip);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Read after the chips are in the strip, since their height decides the hint.
    scroll->setFixedHeight(strip->sizeHint().height());
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget() switches this on for the strip, so it has to be switched off afterwards for the
    // tab's background to show through.
    strip->setAutoFillBackground(false);
    row->addWidget(scroll, 1);
    m_export = new ui::SecondaryActionButton(texts::kExport, QStringLiteral("square.and.arrow.up"));
    connect(m_export, &ui::ActionButton::triggered, this, [this] { runExport(); });
    row->addWidget(m_export);
    return header;
}

QWidget* SubmissionsTab::buildFooter()
{
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(12, 8, 12, 8);
    row->addStretch(1);
    m_count = new QLabel;
    m_count->setFont(ui::theme::font11());
    row->addWidget(m_count);
    ui::OverlayRoom::markFloor(footer);  // a floating card rests above it
    return footer;
}

// Restyles the chips from the model's filter instead of tracking clicks, so it gives the right
// look after openSubmission() clears the filter too. An empty filter lights the first chip.
void SubmissionsTab::followFilter()
{
    const QSet<SubmissionStatus>& filter = m_model->statusFilter();
    m_chips[0]->setStyle(filter.isEmpty() ? ui::TagChip::Style::ActiveFilter
                                          : ui::TagChip::Style::Neutral);
    for (size_t i = 0; i < storage::kAllSubmissionStatuses.size(); ++i) {
        m_chips[i + 1]->setStyle(filter.contains(storage::kAllSubmissionStatuses[i])
                                     ? ui::TagChip::Style::ActiveFilter
                                     : ui::TagChip::Style::Neutral);
    }
    m_export->setToolTip(exportHelp());
}

// The empty view depends on the store, not on the visible rows: a filter that matches nothing
// still shows the table, with a count of 0. The selection is written again because a reset clears
// it in the table.
void SubmissionsTab::followModel()
{
    m_body->setCurrentWidget(m_links.store->submissions().empty() ? static_cast<QWidget*>(m_empty)
                                                                   : m_table);
    m_count->setText(countText());
    applySelection();
}

void SubmissionsTab::followStore()
{
    // Submissions that left the store leave the selection.
    for (auto it = m_selection.begin(); it != m_selection.end();) {
        it = m_links.store->rowOf(*it) < 0 ? m_selection.erase(it) : std::next(it);
    }
    applySelection();
    followSelection();
}

QString SubmissionsTab::countText() const
{
    const int n = m_model->visibleCount();
    return n == 1 ? texts::kOneSubmission : texts::kSubmissionsCount.arg(n);
}

QString SubmissionsTab::exportHelp() const
{
    return m_model->statusFilter().isEmpty() ? texts::kExportAllHelp : texts::kExportVisibleHelp;
}

// With a filter set, the visible ids are sent; without one, an empty list goes out with the tag
// for all submissions. Without a callback the button does nothing.
void SubmissionsTab::runExport()
{
    if (!m_links.exportSubmissions) {
        return;
    }
    if (m_model->statusFilter().isEmpty()) {
        m_links.exportSubmissions(QStringList(), texts::kExportTagAll);
    } else {
        m_links.exportSubmissions(m_model->visibleIds(), texts::kExportTagFiltered);
    }
}

// Writes m_selection to the table. Ids hidden by the filter have no row and are skipped, but they
// stay in the set and are selected again once their rows return.
void SubmissionsTab::applySelection()
{
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(m_selection.size()));
    for (const QString& id : m_selection) {
        const int row = m_model->rowOfId(id);
        if (row >= 0) {
            rows.push_back(row);
        }
    }
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    const int lastColumn = Model::kColumnCount - 1;
    // Joins neighbouring rows into one range, which needs the sorted order: rows 2, 3, 4 and 7
    // become the ranges 2 to 4 and 7 to 7.
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) {
            ++j;
        }
        selection.append(QItemSelectionRange(m_model->index(rows[i], 0),
                                             m_model->index(rows[j], lastColumn)));
        i = j + 1;
    }
    // select() emits selectionChanged before it returns. Without the flag,
    // takeSelectionFromTable() would replace m_selection with the visible rows and lose the hidden
    // ids.
    m_applyingSelection = true;
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_applyingSelection = false;
    m_table->followSelection(m_selection);
}

// Takes over what the user selected in the table. The set is replaced, not merged, so ids that a
// filter hides drop out with the user's next change of selection.
void SubmissionsTab::takeSelectionFromTable()
{
    if (m_applyingSelection) {
        return;
    }
    QSet<QString> ids;
    for (const QItemSelectionRange& range : m_table->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            ids.insert(m_model->idAt(row));
        }
    }
    m_selection = ids;
    followSelection();
}

void SubmissionsTab::setSelectedIds(const QSet<QString>& ids)
{
    m_selection = ids;
    applySelection();
    followSelection();
}

// Returns the ids in the order the rows are shown. Hidden ones get INT_MAX and come last, sorted
// by id, so the result does not depend on the set's own unordered storage.
QStringList SubmissionsTab::selectedIds() const
{
    std::vector<std::pair<int, QString>> ordered;
    for (const QString& id : m_selection) {
        const int row = m_model->rowOfId(id);
        ordered.emplace_back(row < 0 ? INT_MAX : row, id);
    }
    std::sort(ordered.begin(), ordered.end());
    QStringList ids;
    for (const auto& [row, id] : ordered) {
        ids << id;
    }
    return ids;
}

// Looks the submission up in the store rather than the model, so an open panel stays when a chip
// hides its row. With none or several selected, or an id the store does not find, the panel
// closes.
void SubmissionsTab::followSelection()
{
    const storage::Submission* selected =
        m_selection.size() == 1 ? m_links.store->find(*m_selection.cbegin()) : nullptr;
    if (!selected) {
        // Closed while it held the keyboard (its close button, the submission deleted): the
        // keyboard goes back to the list, or to the status chips when no list is left, not along
        // the focus chain to whatever follows the inspector.
        ui::passFocusFrom({m_inspectorPane}, ui::firstShown({m_table, m_chips[0]}));
        if (m_inspector) {
            m_inspector->hide();
            // This can run inside the panel's own close handler, through onClose, so deleting it
            // at once would destroy an object still in use. It is hidden first because the
            // deletion waits for the event loop.
            m_inspector->deleteLater();
            m_inspector = nullptr;
        }
        m_inspectorPane->hide();
        return;
    }
    // An open panel is reused for another submission; setSubmission() decides whether the draft is
    // reset.
    if (m_inspector) {
        m_inspector->setSubmission(*selected);
        return;
    }
    SubmissionInspector::Links links;
    links.store = m_links.store;
    links.tracks = m_links.tracks;
    links.labels = m_links.labels;
    links.openLink = m_links.openLink;
    links.onClose = [this] { setSelectedIds({}); };
    m_inspector = new SubmissionInspector(*selected, std::move(links));
    m_inspectorPane->layout()->addWidget(m_inspector);
    m_inspectorPane->show();
}

// Clears the filter first, since a filtered-out submission would have no row to select or scroll
// to. An id without a row is still put in the selection, but nothing scrolls.
void SubmissionsTab::openSubmission(const QString& id)
{
    m_model->setStatusFilter({});
    followFilter();
    setSelectedIds({id});
    const int row = m_model->rowOfId(id);
    if (row >= 0) {
        m_table->scrollTo(m_model->index(row, 0));
    }
}

// Acts on the clicked row alone when it is outside the selection, and leaves the selection as it
// is. With three selected and one of them hidden, a click on a shown one offers to delete 2.
void SubmissionsTab::showRowMenu(int row, const QPoint& globalPos)
{
    if (row < 0) {
        return;
    }
    const QString id = m_model->idAt(row);
    // The rows the menu was opened for: the shown selected rows when the row is among them.
    // A selected submission that a chip hides is not acted on.
    QStringList ids{id};
    if (m_selection.contains(id)) {
        ids = selectedIds();
        ids.removeIf([this](const QString& selected) { return m_model->rowOfId(selected) < 0; });
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addAction(ids.size() == 1 ? texts::kDeleteOne
                                                      : texts::kDeleteMany.arg(ids.size()));
    ui::markDestructive(remove);
    // The ids are captured by value, because popup() returns at once and the selection may change
    // while the menu is open.
    connect(remove, &QAction::triggered, this, [this, ids] { requestDelete(ids); });
    menu->popup(globalPos);
}

// Asks first and deletes when confirmed. m_pendingDelete holds the ids while the question is open;
// the deletion works on its own copy.
void SubmissionsTab::requestDelete(const QStringList& ids)
{
    if (ids.isEmpty()) {
        return;
    }
    m_pendingDelete = ids;
    const ui::Confirmation confirmation{
        ids.size() == 1 ? texts::kConfirmDeleteOne : texts::kConfirmDeleteMany.arg(ids.size()),
        texts::kConfirmDeleteMessage, texts::kDelete, texts::kCancel};
    SubmissionsViewModel* store = m_links.store;
    m_confirmation = ui::openConfirmation(this, confirmation, [this, store, ids] {
        m_pendingDelete.clear();
        // The result is not examined here. Deleted ids leave the selection in followStore(), when
        // the store reports the change.
        auto running = store->removeMany(ids);
        Q_UNUSED(running);
    });
    // Also covers Cancel and closing the box, where the callback above does not run.
    connect(m_confirmation, &QMessageBox::finished, this, [this] { m_pendingDelete.clear(); });
}

bool SubmissionsTab::isShowingEmptyState() const
{
    return m_body->currentWidget() == m_empty;
}

// Runs for a scheme that comes into force and needs m_count and m_table to exist. The search by
// name goes through all descendants, so it reaches the lines above and below the list as well as
// the panel's divider.
void SubmissionsTab::applyScheme(const ui::theme::Scheme& scheme)
{
    for (QFrame* rule : findChildren<QFrame*>(QStringLiteral("rule"))) {
        QPalette palette = rule->palette();
        palette.setColor(QPalette::Window, scheme.borderDefault);
        rule->setPalette(palette);
    }
    ui::setForeground(m_count, scheme.textTertiary);
    QPalette palette = m_table->palette();
    // The delegate lets the style draw the selected background, and the style takes its fill from
    // Highlight; Base colours the area behind the rows.
    palette.setColor(QPalette::Highlight, scheme.selectBg);
    palette.setColor(QPalette::Base, scheme.bgCanvas);
    m_table->setPalette(palette);
}

void SubmissionsTab::paintBackground(QPainter& painter)
{
    painter.fillRect(rect(), scheme().bgCanvas);
}

}  // namespace quelto::submissions
