#include "labels/views/labels_table.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyledItemDelegate>

#include "labels/label_rows.h"
#include "labels/labels_tab_texts.h"
#include "labels/views/cell_text_cache.h"
#include "ui/painting.h"
#include "ui/row_tint.h"
#include "ui/star_rating.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/tool_tip_text.h"

namespace quelto::labels {

namespace {

constexpr int kCellPadding = 6;
// The outline of "View Tracks" on a selected row, where it has no fill to show its shape.
constexpr double kBorderOnSelection = 0.6;
// The most lines the wrapped cells show.
constexpr int kGenreLines = 2;
constexpr int kArtistLines = 4;
// Rows whose fitted heights are remembered before the memory starts over.
constexpr qsizetype kRememberedHeights = 65536;

QString artistsText(const LabelRow& row) { return row.aggregatedArtists.join(QStringLiteral(", ")); }

int wrappedLineSpacing()
{
    static const int spacing = QFontMetrics(ui::theme::font12()).lineSpacing();
    return spacing;
}

const QFont& figureFont()
{
    static const QFont font = ui::theme::monospacedFont(13);  // 12.5 points; pixel sizes are whole
    return font;
}

// The button's rectangle inside its cell: its text's width plus 8 each side, 4 above and below.
QRect buttonRectIn(const QRect& cell)
{
    const QFontMetrics metrics(ui::theme::font11());
    const int width = metrics.horizontalAdvance(tab_texts::kViewTracks) + 16;
    const int height = metrics.height() + 8;
    return QRect(cell.left() + kCellPadding, cell.top() + (cell.height() - height) / 2,
                 std::min(width, cell.width() - 2 * kCellPadding), height);
}

class LabelCellDelegate final : public QStyledItemDelegate {
public:
    explicit LabelCellDelegate(LabelsTable& table) : QStyledItemDelegate(&table), m_table(table) {}

    void beginPaint()
    {
        m_scheme = ui::schemeFor(&m_table);
        m_tint.emplace(ui::RowTint::forWidget(&m_table));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        if (!m_scheme) return;
        const ui::theme::Scheme& scheme = *m_scheme;
        const bool selected = m_table.isRowSelected(index.row());
        if (selected) {
            painter->fillRect(option.rect, scheme.selectBg);
        }
        const LabelRow& row = m_table.rows().displayedRow(index.row());
        const auto column = static_cast<LabelColumn>(index.column());
        const QRect cell = option.rect.adjusted(kCellPadding, 0, -kCellPadding, 0);
        painter->save();
        switch (column) {
        case LabelColumn::Rating:
            // As ui::stars_cell::paint() draws them, from the text cache.
            painter->setPen(ui::stars_cell::color(scheme, static_cast<int>(row.label.rating),
                                                  selected, false));
            m_text.drawPlain(*painter, cell,
                             ui::stars_cell::text(static_cast<int>(row.label.rating)),
                             ui::theme::font11());
            break;
        case LabelColumn::ViewTracks: {
            const QRect button = buttonRectIn(option.rect);
            painter->setRenderHint(QPainter::Antialiasing);
            if (selected) {
                // The selection is the accent (or close to it). The button takes the selection's
                // text colour, as the rest of the row does, where that keeps 3:1 on the fill,
                // else the accent as readable there as the row's status icons keep their
                // colours; and it lays no tint of its own under its text.
                const QColor ink = ui::contrastRatio(scheme.textOnSelect, scheme.selectBg) >=
                                           ui::kReadableOnSelection
                                       ? scheme.textOnSelect
                                       : m_tint->keptOnSelection(scheme.accent);
                ui::painting::roundedBox(*painter, button, 6, Qt::transparent,
                                         ui::theme::withOpacity(ink, kBorderOnSelection));
                painter->setPen(ink);
            } else {
                ui::painting::roundedBox(*painter, button, 6,
                                         ui::theme::withOpacity(scheme.accent, 0.1),
                                         ui::theme::withOpacity(scheme.accent, 0.3));
                painter->setPen(scheme.accent);
            }
            m_text.drawCentred(*painter, button, tab_texts::kViewTracks, ui::theme::font11());
            break;
        }
        case LabelColumn::Genres:
            painter->setPen(m_tint->secondary(selected));
            m_text.drawWrapped(*painter, cell, row.label.genres.value_or(QString()),
                               ui::theme::font12(), kGenreLines);
            break;
        case LabelColumn::Artists:
            painter->setPen(m_tint->secondary(selected));
            m_text.drawWrapped(*painter, cell, artistsText(row), ui::theme::font12(),
                               kArtistLines);
            break;
        default: {
            const bool missing = index.data(LabelRows::MissingRole).toBool();
            const QFont* font = &figureFont();
            if (column == LabelColumn::Name) {
                font = &ui::theme::font13();
            } else if (column == LabelColumn::Type) {
                font = missing ? &m_table.font() : &ui::theme::font12();
            } else if (missing && column == LabelColumn::LufsRange) {
                font = &m_table.font();
            }
            painter->setPen(missing ? m_tint->tertiary(selected) : m_tint->primary(selected));
            m_text.drawElided(*painter, cell, index.data(Qt::DisplayRole).toString(), *font);
            break;
        }
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return {labelColumns()[static_cast<size_t>(index.column())].idealWidth,
                m_table.fittedRowHeight(index.row())};
    }

    // The genres and artists a cell cuts, wrapped and never read as markup: whole, or as many
    // as the screen holds (a label with thousands of tracks lists thousands of artists). The
    // tooltip goes when the pointer leaves the cell.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip || !index.isValid()) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        return ui::showPlainToolTip(event, view->viewport(), index.data(Qt::ToolTipRole).toString(),
                                    option.rect);
    }

private:
    LabelsTable& m_table;
    ui::SchemePtr m_scheme;
    std::optional<ui::RowTint> m_tint;
    mutable CellTextCache m_text;
};

class PaintPass final : public QObject {
public:
    PaintPass(LabelCellDelegate& delegate, QObject* parent) : QObject(parent), m_delegate(delegate) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) m_delegate.beginPaint();
        return false;
    }

private:
    LabelCellDelegate& m_delegate;
};

}  // namespace

LabelsTable::LabelsTable(LabelRows& rows, QWidget* parent) : QTableView(parent), m_rows(rows)
{
    setModel(&m_rows);
    auto* delegate = new LabelCellDelegate(*this);
    setItemDelegate(delegate);
    viewport()->installEventFilter(new PaintPass(*delegate, this));

    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAlternatingRowColors(false);
    setShowGrid(false);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);

    QHeaderView* vertical = verticalHeader();
    vertical->hide();
    vertical->setSectionResizeMode(QHeaderView::Fixed);
    vertical->setDefaultSectionSize(kRowHeight);
    vertical->setMinimumSectionSize(kRowHeight);

    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    header->setSortIndicatorShown(true);
    // The indicator first: turning sorting on sorts at once by it.
    setSortIndicator(m_rows.query().sort);
    connect(header, &QWidget::customContextMenuRequested, this, &LabelsTable::showColumnMenu);
    connect(header, &QHeaderView::sectionResized, this, &LabelsTable::onSectionResized);
    connect(header, &QHeaderView::sectionMoved, this, &LabelsTable::onSectionMoved);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            &LabelsTable::onSortIndicatorChanged);
    setSortingEnabled(true);
    const int last = static_cast<int>(LabelColumn::ViewTracks);
    header->resizeSection(last, labelColumn(LabelColumn::ViewTracks).idealWidth);
    // "View Tracks" keeps its width: its edge does not take a drag.
    header->setSectionResizeMode(last, QHeaderView::Fixed);
    applyColumnLayout(defaultLabelColumnLayout());

    m_refitTimer.setSingleShot(true);
    m_refitTimer.setInterval(kRefitDelayMs);
    connect(&m_refitTimer, &QTimer::timeout, this, &LabelsTable::fitAllRowHeightsInPlace);
    m_fitChunkTimer.setSingleShot(true);
    m_fitChunkTimer.setInterval(0);
    connect(&m_fitChunkTimer, &QTimer::timeout, this, &LabelsTable::fitNextRowChunk);

    connect(&m_rows, &QAbstractItemModel::modelReset, this, [this] {
        // A sort or a search that keeps the selection keeps the anchor on a row it selects.
        m_anchor.followIn(*this, m_selected, rowOfId());
        m_pressRow = -1;
        m_narrowOnRelease = false;
        // The reset gave every row the default height again.
        m_fitPendingFirst = 0;
        m_fitPendingLast = -1;
        fitRowHeightsInSteps(0, m_rows.displayedCount() - 1);
    });
    connect(&m_rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                fitRowHeightsInSteps(topLeft.row(), bottomRight.row());
            });
}

int LabelsTable::wrapWidth(LabelColumn column) const
{
    const int logical = static_cast<int>(column);
    const QHeaderView* header = horizontalHeader();
    // A column being hidden reports a width of 0 before it counts as hidden.
    if (header->isSectionHidden(logical)) return 0;
    return std::max(0, header->sectionSize(logical) - 2 * kCellPadding);
}

int LabelsTable::fittedRowHeight(int row) const
{
    if (row < 0 || row >= m_rows.displayedCount()) return kRowHeight;
    const LabelRow& label = m_rows.displayedRow(row);
    const int spacing = wrappedLineSpacing();
    // The standard row holds two lines of genres at the usual font: no need to measure them.
    const bool measureGenres = kGenreLines * spacing + 2 * kWrappedRowPadding > kRowHeight;
    const int artistsWidth = wrapWidth(LabelColumn::Artists);
    const int genresWidth = measureGenres ? wrapWidth(LabelColumn::Genres) : 0;
    if (artistsWidth != m_fittedArtistsWidth || genresWidth != m_fittedGenresWidth) {
        m_fitted.clear();
        m_fittedArtistsWidth = artistsWidth;
        m_fittedGenresWidth = genresWidth;
    }
    const QString genres = measureGenres ? label.label.genres.value_or(QString()) : QString();
    const auto found = m_fitted.constFind(label.id());
    // Lists shared with the row compare at once; rebuilt ones compare by their names.
    if (found != m_fitted.constEnd() && found->artists == label.aggregatedArtists &&
        found->genres == genres) {
        return found->height;
    }
    const QFont& font = ui::theme::font12();
    int lines = 0;
    if (artistsWidth > 0 && !label.aggregatedArtists.isEmpty()) {
        lines = CellTextCache::wrappedLineCount(artistsText(label), font, artistsWidth, kArtistLines);
    }
    if (genresWidth > 0 && !genres.isEmpty()) {
        lines = std::max(lines, CellTextCache::wrappedLineCount(genres, font, genresWidth, kGenreLines));
    }
    const int height = std::max(kRowHeight, lines * spacing + 2 * kWrappedRowPadding);
    if (m_fitted.size() >= kRememberedHeights) m_fitted.clear();
    m_fitted.insert(label.id(), {label.aggregatedArtists, genres, height});
    return height;
}

int LabelsTable::fitRowHeights(int first, int last, QDeadlineTimer until)
{
    if (m_applyingLayout) return last;  // the layout being applied fits them once it is in place
    first = std::max(first, 0);
    last = std::min(last, m_rows.displayedCount() - 1);
    if (first > last) return last;
    QHeaderView* vertical = verticalHeader();
    // With updates on, each resize works out the positions of every row again to repaint from
    // it; the table repaints once after the last one all the same.
    const bool updates = vertical->updatesEnabled();
    vertical->setUpdatesEnabled(false);
    int row = first;
    for (; row <= last; ++row) {
        vertical->resizeSection(row, fittedRowHeight(row));
        if (row < last && until.hasExpired()) break;
    }
    vertical->setUpdatesEnabled(updates);
    return std::min(row, last);
}

void LabelsTable::fitRowHeightsInSteps(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, m_rows.displayedCount() - 1);
    if (first > last) return;
    if (!isVisible()) {
        // The Labels tab is not shown (edits in the Library change many labels' rows): the
        // rows are measured when it shows again.
        notePendingFit(first, last);
        return;
    }
    if (last - first < kFitChunkRows) {
        fitRowHeights(first, last);
        return;
    }
    // Measuring thousands of wrapped texts at once would stall the window: what the user sees
    // first, the rest in later turns.
    if (rowAt(0) >= 0) {
        fitRowHeightsInView();
    } else {
        first = fitRowHeights(first, first + kFitChunkRows - 1, QDeadlineTimer(kFitSliceMs)) + 1;
    }
    notePendingFit(first, last);
    m_fitChunkTimer.start();
}

void LabelsTable::notePendingFit(int first, int last)
{
    if (m_fitPendingFirst > m_fitPendingLast) {
        m_fitPendingFirst = first;
        m_fitPendingLast = last;
    } else {
        m_fitPendingFirst = std::min(m_fitPendingFirst, first);
        m_fitPendingLast = std::max(m_fitPendingLast, last);
    }
}

void LabelsTable::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    if (m_fitPendingFirst <= m_fitPendingLast) {
        const int first = std::exchange(m_fitPendingFirst, 0);
        const int last = std::exchange(m_fitPendingLast, -1);
        fitRowHeightsInSteps(first, last);
    }
}

void LabelsTable::fitNextRowChunk()
{
    if (!isVisible()) return;  // the rest when the table shows again
    m_fitPendingLast = std::min(m_fitPendingLast, m_rows.displayedCount() - 1);
    if (m_fitPendingFirst > m_fitPendingLast) return;
    const int last = std::min(m_fitPendingLast, m_fitPendingFirst + kFitChunkRows - 1);
    const int top = rowAt(0);
    const int offset = top >= 0 ? rowViewportPosition(top) : 0;
    m_fitPendingFirst = fitRowHeights(m_fitPendingFirst, last, QDeadlineTimer(kFitSliceMs)) + 1;
    if (top >= 0 && top < m_rows.displayedCount()) {
        // Rows above the view may have changed: the top row stays put.
        updateGeometries();
        verticalScrollBar()->setValue(verticalHeader()->sectionPosition(top) - offset);
    }
    if (m_fitPendingFirst <= m_fitPendingLast) m_fitChunkTimer.start();
}

void LabelsTable::fitAllRowHeights()
{
    m_refitTimer.stop();
    m_fitChunkTimer.stop();
    m_fitPendingFirst = 0;
    m_fitPendingLast = -1;
    fitRowHeights(0, m_rows.displayedCount() - 1);
}

void LabelsTable::fitRowHeightsInView()
{
    if (m_applyingLayout) return;
    const int count = m_rows.displayedCount();
    const int top = rowAt(0);
    if (top < 0) return;
    QHeaderView* vertical = verticalHeader();
    const bool updates = vertical->updatesEnabled();
    vertical->setUpdatesEnabled(false);
    // The rows above keep their heights, so the top row stays put and the ones below it move
    // by what the rows before them gained or lost.
    const int bottom = viewport()->height();
    int y = rowViewportPosition(top);
    for (int row = top; row < count && y < bottom; ++row) {
        const int height = fittedRowHeight(row);
        vertical->resizeSection(row, height);
        y += height;
    }
    vertical->setUpdatesEnabled(updates);
}

void LabelsTable::fitAllRowHeightsInPlace()
{
    const int top = rowAt(0);
    const int offset = top >= 0 ? rowViewportPosition(top) : 0;
    fitAllRowHeights();
    if (top < 0 || top >= m_rows.displayedCount()) return;
    // The rows above the view changed too: scroll by what they gained or lost. The scroll
    // range follows the new heights first.
    updateGeometries();
    verticalScrollBar()->setValue(verticalHeader()->sectionPosition(top) - offset);
}

QString LabelsTable::idAt(int row) const
{
    return row >= 0 && row < m_rows.displayedCount() ? m_rows.displayedRow(row).id() : QString();
}

void LabelsTable::setSelectedIds(const QSet<QString>& ids)
{
    if (ids == m_selected) return;
    m_selected = ids;
    m_anchor.followIn(*this, m_selected, rowOfId());
    viewport()->update();
}

ui::SelectionAnchor::RowOf LabelsTable::rowOfId() const
{
    return [this](const QString& id) { return m_rows.displayRowOf(id); };
}

int LabelsTable::anchorRow() const { return m_anchor.row(rowOfId()); }

bool LabelsTable::isRowSelected(int row) const
{
    return !m_selected.isEmpty() && m_selected.contains(idAt(row));
}

void LabelsTable::editSelection(QSet<QString> ids)
{
    m_selected = std::move(ids);
    viewport()->update();
    Q_EMIT selectionEdited(m_selected);
}

void LabelsTable::selectRange(int from, int to, bool keepOthers)
{
    QSet<QString> ids = keepOthers ? m_selected : QSet<QString>();
    for (int row = std::min(from, to); row <= std::max(from, to); ++row) ids.insert(idAt(row));
    editSelection(std::move(ids));
}

QRect LabelsTable::viewTracksButtonRect(int row) const
{
    const QRect cell = visualRect(m_rows.index(row, static_cast<int>(LabelColumn::ViewTracks)));
    return cell.isValid() ? buttonRectIn(cell) : QRect();
}

void LabelsTable::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos.y());
    if (event->button() == Qt::RightButton) {
        // The menu acts on this row alone unless it is part of the selection, which stays.
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (row >= 0 && viewTracksButtonRect(row).contains(pos)) {
        // The button changes nothing in the table: neither the selection nor the sort.
        Q_EMIT viewTracksClicked(idAt(row));
        return;
    }
    m_pressRow = row;
    m_narrowOnRelease = false;
    if (row < 0) {
        if (!m_selected.isEmpty()) editSelection({});
        return;
    }
    const QString id = idAt(row);
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int anchor = anchorRow();
    if (mods & Qt::ShiftModifier && anchor >= 0) {
        selectRange(anchor, row, mods & Qt::ControlModifier);
    } else if (mods & Qt::ControlModifier) {
        QSet<QString> ids = m_selected;
        if (!ids.remove(id)) ids.insert(id);
        m_anchor.moveTo(id);
        editSelection(std::move(ids));
    } else if (m_selected.contains(id)) {
        m_anchor.moveTo(id);
        m_narrowOnRelease = m_selected.size() > 1;
    } else {
        m_anchor.moveTo(id);
        editSelection({id});
    }
    // The clicked cell becomes current: the view scrolls to the current cell, so the first
    // column would move a table scrolled sideways back to it.
    const int column = columnAt(pos.x());
    selectionModel()->setCurrentIndex(m_rows.index(row, column >= 0 ? column : columnAt(0)),
                                      QItemSelectionModel::NoUpdate);
}

void LabelsTable::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_narrowOnRelease && m_pressRow >= 0) {
        editSelection({idAt(m_pressRow)});
    }
    m_narrowOnRelease = false;
    m_pressRow = -1;
}

void LabelsTable::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos.y());
    const bool overButton = row >= 0 && viewTracksButtonRect(row).contains(pos);
    viewport()->setCursor(overButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void LabelsTable::mouseDoubleClickEvent(QMouseEvent* event)
{
    // No primary action: a double click is a click.
    mousePressEvent(event);
}

void LabelsTable::contextMenuEvent(QContextMenuEvent* event)
{
    const int row = rowAt(event->pos().y());
    QSet<QString> ids;
    if (row >= 0) {
        const QString id = idAt(row);
        ids = m_selected.contains(id) ? m_selected : QSet<QString>{id};
    }
    Q_EMIT rowMenuRequested(ids, event->globalPos());
}

void LabelsTable::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        const QStringList ids = m_rows.displayedIds();
        editSelection(QSet<QString>(ids.begin(), ids.end()));
        return;
    }
    const int before = currentIndex().row();
    QTableView::keyPressEvent(event);
    const int after = currentIndex().row();
    if (after < 0 || after == before) return;
    if (const int anchor = anchorRow(); event->modifiers() & Qt::ShiftModifier && anchor >= 0) {
        selectRange(anchor, after, false);
    } else {
        m_anchor.moveTo(idAt(after));
        editSelection({idAt(after)});
    }
}

LabelColumnLayout LabelsTable::columnLayout() const
{
    const QHeaderView* header = horizontalHeader();
    LabelColumnLayout layout;
    for (int visual = 0; visual < kLabelColumnCount; ++visual) {
        const int logical = header->logicalIndex(visual);
        const auto column = static_cast<LabelColumn>(logical);
        if (column == LabelColumn::ViewTracks) continue;
        const bool hidden = header->isSectionHidden(logical);
        layout.push_back({column, !hidden,
                          clampLabelColumnWidth(column, hidden ? m_widths[static_cast<size_t>(logical)]
                                                               : header->sectionSize(logical))});
    }
    return layout;
}

void LabelsTable::applyColumnLayout(const LabelColumnLayout& layout)
{
    QHeaderView* header = horizontalHeader();
    m_applying = true;
    m_applyingLayout = true;
    int visual = 0;
    for (const LabelColumnLayoutEntry& entry : layout) {
        const int logical = static_cast<int>(entry.column);
        const int from = header->visualIndex(logical);
        if (from != visual) header->moveSection(from, visual);
        const int width = clampLabelColumnWidth(entry.column, entry.width);
        m_widths[static_cast<size_t>(logical)] = width;
        header->resizeSection(logical, width);
        header->setSectionHidden(logical, !entry.visible);
        ++visual;
    }
    const int last = static_cast<int>(LabelColumn::ViewTracks);
    if (header->visualIndex(last) != kLabelColumnCount - 1) {
        header->moveSection(header->visualIndex(last), kLabelColumnCount - 1);
    }
    header->setSectionHidden(last, false);
    m_applying = false;
    m_applyingLayout = false;
    fitAllRowHeights();
}

void LabelsTable::setSortIndicator(LabelSort sort)
{
    m_applying = true;
    m_sort = sort;
    horizontalHeader()->setSortIndicator(static_cast<int>(sort.column), sort.order);
    m_applying = false;
}

void LabelsTable::onSectionResized(int logical, int oldSize, int newSize)
{
    if (logical < 0 || logical >= kLabelColumnCount) return;
    const auto column = static_cast<LabelColumn>(logical);
    const int clamped = newSize <= 0 ? newSize : clampLabelColumnWidth(column, newSize);
    if (clamped != newSize) {
        horizontalHeader()->resizeSection(logical, clamped);  // comes back here once
        return;
    }
    if (column == LabelColumn::Artists || column == LabelColumn::Genres) {
        if (oldSize <= 0 || newSize <= 0) {
            // Shown or hidden: every row takes the lines these cells need now.
            fitAllRowHeights();
        } else {
            // Wider or narrower, maybe one step of a drag: the rows in view follow each step,
            // all of them once the steps pause.
            fitRowHeightsInView();
            m_refitTimer.start();
        }
    }
    if (newSize <= 0) return;
    m_widths[static_cast<size_t>(logical)] = newSize;
    if (column != LabelColumn::ViewTracks) saveLayout();
}

void LabelsTable::onSectionMoved()
{
    if (m_applying) return;
    QHeaderView* header = horizontalHeader();
    const int last = static_cast<int>(LabelColumn::ViewTracks);
    if (header->visualIndex(last) != kLabelColumnCount - 1) {
        // "View Tracks" cannot be moved, nor can another column pass it.
        m_applying = true;
        header->moveSection(header->visualIndex(last), kLabelColumnCount - 1);
        m_applying = false;
    }
    saveLayout();
}

void LabelsTable::onSortIndicatorChanged(int logical, Qt::SortOrder order)
{
    if (m_applying) return;
    if (logical < 0 || logical >= kLabelColumnCount ||
        !isSortable(static_cast<LabelColumn>(logical))) {
        // Not sortable: the indicator goes back where it was.
        setSortIndicator(m_sort);
        return;
    }
    m_sort = {static_cast<LabelColumn>(logical), order};
}

void LabelsTable::saveLayout()
{
    if (!m_applying) Q_EMIT columnLayoutEdited(encodeLabelColumnLayout(columnLayout()));
}

void LabelsTable::showColumnMenu(const QPoint& pos)
{
    QMenu menu(this);
    QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < kLabelColumnCount; ++visual) {
        const int logical = header->logicalIndex(visual);
        if (static_cast<LabelColumn>(logical) == LabelColumn::ViewTracks) continue;
        QString title = m_rows.headerData(logical, Qt::Horizontal).toString();
        QAction* action = menu.addAction(title.replace(u'&', QStringLiteral("&&")));
        action->setCheckable(true);
        action->setChecked(!header->isSectionHidden(logical));
        connect(action, &QAction::toggled, this, [this, logical](bool shown) {
            horizontalHeader()->setSectionHidden(logical, !shown);
            if (shown) {
                horizontalHeader()->resizeSection(logical, m_widths[static_cast<size_t>(logical)]);
            }
            saveLayout();
        });
    }
    menu.exec(header->mapToGlobal(pos));
}

}  // namespace quelto::labels
