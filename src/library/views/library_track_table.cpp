#include "library/views/library_track_table.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStaticText>
#include <QtMath>
#include <QStyledItemDelegate>
#include <QHelpEvent>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "analysis/waveform_peaks_cache.h"
#include "library/library_table_model.h"
#include "library/library_table_texts.h"
#include "library/row_actions.h"
#include "platform/logger.h"
#include "storage/artwork_cache.h"
#include "storage/track_record.h"
#include "ui/row_tint.h"
#include "ui/star_rating.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/tool_tip_text.h"
#include "ui/track_artwork_thumbnail.h"
#include "ui/waveform_view.h"

namespace quelto::library {

namespace {

constexpr int kRowHeight = 34;
constexpr int kCellPadding = 6;
constexpr int kArtworkSide = 28;
constexpr int kIconSlot = 14;
constexpr double kIconSize = 11;  // the caption-2 style
constexpr int kRowGap = 6;
constexpr int kPlayedDot = 6;
constexpr double kSealOpacity = 0.65;
constexpr int kWaveformHeight = 22;
constexpr double kWaveformOpacity = 0.6;
constexpr int kSentIcon = 14;
constexpr double kSentIconSize = 12;  // the caption style
constexpr int kSentGap = 2;
constexpr int kRestDelayMs = 120;
constexpr int kScrollAnimationMs = 250;

QString statusSymbol(RowStatusIcon icon)
{
    switch (icon) {
        case RowStatusIcon::Playing:
            return QStringLiteral("speaker.wave.2.fill");
        case RowStatusIcon::Paused:
            return QStringLiteral("speaker.fill");
        case RowStatusIcon::PermissionDenied:
            return QStringLiteral("circle.fill");
        case RowStatusIcon::Unreachable:
            return QStringLiteral("questionmark.circle.fill");
        case RowStatusIcon::Failed:
            return QStringLiteral("exclamationmark.circle.fill");
        case RowStatusIcon::None:
            break;
    }
    return {};
}

QColor statusColor(RowStatusIcon icon, const ui::theme::Scheme& scheme)
{
    switch (icon) {
        case RowStatusIcon::Playing:
        case RowStatusIcon::Paused:
            return scheme.accent;
        case RowStatusIcon::PermissionDenied:
        case RowStatusIcon::Failed:
            return scheme.error;
        case RowStatusIcon::Unreachable:
            return scheme.warning;
        case RowStatusIcon::None:
            break;
    }
    return Qt::transparent;
}

const QFont& monoFont()
{
    static const QFont font = ui::theme::monospacedFont(13);  // 12.5 points; pixel sizes are whole
    return font;
}

const QFont& cellFont(CellFont font)
{
    switch (font) {
        case CellFont::Mono:
            return monoFont();
        case CellFont::Small12:
            return ui::theme::font12();
        case CellFont::Body13:
            break;
    }
    return ui::theme::font13();
}

// Cell texts elided to their width and laid out, kept between paints: laying out text is most
// of what a paint costs, and a page shows the same texts paint after paint.
class ShapedTexts {
public:
    const QStaticText& get(const QFont& font, CellFont slot, const QString& text, int width)
    {
        if (m_count >= kMaxTexts) {
            clear();
        }
        QHash<QString, QStaticText>& group =
            m_groups[(quint64(static_cast<int>(slot)) << 32) | quint32(std::max(width, 0))];
        auto it = group.find(text);
        if (it == group.end()) {
            // One line, whatever the tag holds: breaks and tabs read as spaces.
            QString line = text;
            for (QChar& c : line) {
                if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
                    c == QChar::ParagraphSeparator) {
                    c = u' ';
                }
            }
            QStaticText shaped(QFontMetrics(font).elidedText(line, Qt::ElideRight, width));
            shaped.setTextFormat(Qt::PlainText);
            shaped.prepare(QTransform(), font);
            it = group.insert(text, shaped);
            ++m_count;
        }
        return *it;
    }

    // Drops everything when the fonts changed since the last check.
    void followFonts()
    {
        const QString keys = ui::theme::font13().key() + monoFont().key() + ui::theme::font12().key();
        if (keys != m_fontKeys) {
            m_fontKeys = keys;
            clear();
        }
    }

private:
    static constexpr int kMaxTexts = 40000;

    void clear()
    {
        m_groups.clear();
        m_count = 0;
    }

    QHash<quint64, QHash<QString, QStaticText>> m_groups;  // by font and width
    int m_count = 0;
    QString m_fontKeys;
};

// Symbols drawn once per name, colour and size, then copied: a symbol is a glyph of the icon
// font, laid out like any text.
class SymbolImages {
public:
    void draw(QPainter& painter, const QRectF& rect, QStringView name, const QColor& color,
              double pixelSize)
    {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const int side = qCeil(pixelSize * 1.5);
        const QString key = QStringLiteral("%1|%2|%3|%4")
                                .arg(name)
                                .arg(color.rgba())
                                .arg(pixelSize)
                                .arg(ratio);
        auto it = m_images.find(key);
        if (it == m_images.end()) {
            QPixmap image(QSize(side, side) * ratio);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter onto(&image);
            ui::symbols::draw(onto, QRectF(0, 0, side, side), name, color, pixelSize);
            onto.end();
            if (m_images.size() > kMaxImages) {
                m_images.clear();
            }
            it = m_images.insert(key, image);
        }
        painter.drawPixmap(QPointF(rect.center().x() - side / 2.0, rect.center().y() - side / 2.0),
                           *it);
    }

private:
    static constexpr int kMaxImages = 256;
    QHash<QString, QPixmap> m_images;
};

// Draws laid-out text left-aligned and centred vertically in `rect`.
void drawShaped(QPainter& painter, const QRect& rect, const QStaticText& text)
{
    painter.drawStaticText(QPointF(rect.left(), rect.top() + (rect.height() - text.size().height()) / 2.0),
                           text);
}

// Paints every cell of the table from the model's roles and the table's id selection.
class TrackCellDelegate final : public QStyledItemDelegate {
public:
    explicit TrackCellDelegate(LibraryTrackTable& table)
        : QStyledItemDelegate(&table), m_table(table)
    {
    }

    // Set once per paint of the viewport.
    void beginPaint()
    {
        m_scheme = ui::schemeFor(&m_table);
        m_tint.emplace(ui::RowTint::forWidget(&m_table));
        m_texts.followFonts();
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        if (!m_scheme) {
            return;
        }
        const ui::theme::Scheme& scheme = *m_scheme;
        const bool selected = m_table.isRowSelected(index.row());
        const bool current = index.data(LibraryTableModel::IsCurrentRole).toBool();
        if (selected) {
            painter->fillRect(option.rect, scheme.selectBg);
        }
        const TableColumn column = m_table.tableModel().columnKind(index.column());
        const QRect cell = option.rect.adjusted(kCellPadding, 0, -kCellPadding, 0);
        switch (column) {
            case TableColumn::Artwork:
                paintArtwork(*painter, option.rect, index);
                return;
            case TableColumn::Title:
                paintTitle(*painter, cell, index, selected, current);
                return;
            case TableColumn::Waveform:
                paintWaveformCell(*painter, cell, index, selected);
                return;
            case TableColumn::Rating:
                ui::stars_cell::paint(*painter, cell, Qt::AlignLeft | Qt::AlignVCenter,
                                      ui::theme::font11(), scheme,
                                      index.data(LibraryTableModel::RatingRole).toInt(), selected,
                                      current);
                return;
            case TableColumn::Sent:
                paintSent(*painter, cell, index, selected, current);
                return;
            default:
                break;
        }
        QColor color;
        if (current && !selected) {
            color = scheme.accent;
        } else if (column == TableColumn::Added) {
            color = m_tint->secondary(selected);
        } else if (column != TableColumn::FileType &&
                   index.data(LibraryTableModel::MissingRole).toBool()) {
            color = m_tint->tertiary(selected);
        } else {
            color = m_tint->primary(selected);
        }
        const CellFont slot = m_table.tableModel().columns().at(index.column()).font;
        const QFont& font = cellFont(slot);
        painter->setFont(font);
        painter->setPen(color);
        drawShaped(*painter, cell,
                   m_texts.get(font, slot, index.data(Qt::DisplayRole).toString(), cell.width()));
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return {m_table.tableModel().columns().at(index.column()).idealWidth, kRowHeight};
    }

private:
    // A paper plane for a track with live submissions, and their number from two on.
    void paintSent(QPainter& painter, const QRect& cell, const QModelIndex& index, bool selected,
                   bool current) const
    {
        const int count = index.data(LibraryTableModel::SentCountRole).toInt();
        if (count <= 0) {
            return;
        }
        const QString number = count >= 2 ? QString::number(count) : QString();
        const QFontMetrics metrics(ui::theme::font11());
        const int numberWidth = number.isEmpty() ? 0 : metrics.horizontalAdvance(number) + kSentGap;
        const int width = std::min(cell.width(), kSentIcon + numberWidth);
        const QRect plane(cell.left() + (cell.width() - width) / 2, cell.top(), kSentIcon,
                          cell.height());
        m_symbols.draw(painter, plane, u"paperplane.fill",
                       selected ? m_tint->onSelection() : m_scheme->accent, kSentIconSize);
        if (!number.isEmpty()) {
            painter.setFont(ui::theme::font11());
            painter.setPen(current && !selected ? m_scheme->accent : m_tint->tertiary(selected));
            painter.drawText(QRect(plane.right() + 1 + kSentGap, cell.top(),
                                   numberWidth, cell.height()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, number);
        }
    }

    void paintArtwork(QPainter& painter, const QRect& rect, const QModelIndex& index) const
    {
        const QRectF square(rect.left() + (rect.width() - kArtworkSide) / 2.0,
                            rect.top() + (rect.height() - kArtworkSide) / 2.0, kArtworkSide,
                            kArtworkSide);
        std::optional<QImage> image;
        ArtworkLoader* loader = m_table.artworkLoader();
        // A row without artwork shows none, whatever the cache still holds for its track.
        if (loader && !index.data(LibraryTableModel::ArtworkPathRole).toString().isEmpty()) {
            image = loader->cache().find(index.data(LibraryTableModel::TrackIdRole).toString());
        }
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        ui::paintArtworkThumbnail(painter, square, image ? &*image : nullptr, *m_scheme,
                                  m_table.palette());
        painter.restore();
    }

    // The peaks in the accent (on a selected row in the selection's text colour, faded as far
    // as it stays readable: the accent vanishes on the selection fill), or the placeholder
    // while the track has none.
    void paintWaveformCell(QPainter& painter, const QRect& cell, const QModelIndex& index,
                           bool selected) const
    {
        const QByteArray* peaks =
            m_table.peaksOf(index.data(LibraryTableModel::TrackIdRole).toString());
        const QRectF area(cell.left(), cell.top() + (cell.height() - kWaveformHeight) / 2.0,
                          cell.width(), kWaveformHeight);
        if (!peaks) {
            ui::paintWaveformPlaceholder(painter, area, m_table.palette());
            return;
        }
        if (selected) {
            m_waveforms.paint(painter, area, *peaks, m_tint->fadedOnSelection(kWaveformOpacity), 1.0);
        } else {
            m_waveforms.paint(painter, area, *peaks, m_scheme->accent, kWaveformOpacity);
        }
    }

    // Where the parts of a title cell go.
    struct TitleLayout {
        QRect slot;
        QRect text;
        const QStaticText* shownTitle = nullptr;
        QRectF dot;   // empty when not played
        QRectF seal;  // empty when not own work
    };

    TitleLayout titleLayout(const QRect& cell, const QModelIndex& index) const
    {
        TitleLayout layout;
        layout.slot = QRect(cell.left(), cell.top(), kIconSlot, cell.height());
        const bool played = index.data(LibraryTableModel::PlayedRole).toBool();
        const bool ownWork = index.data(LibraryTableModel::OwnWorkRole).toBool();
        const int sealWidth = ownWork ? kIconSlot + kRowGap : 0;
        const int dotWidth = played ? kPlayedDot + kRowGap : 0;
        const int textLeft = layout.slot.right() + 1 + kRowGap;
        const int available = std::max(0, cell.right() - textLeft - sealWidth - dotWidth);
        layout.shownTitle = &m_texts.get(ui::theme::font13(), CellFont::Body13,
                                         index.data(Qt::DisplayRole).toString(), available);
        layout.text = QRect(textLeft, cell.top(), available, cell.height());
        int x = textLeft + qCeil(layout.shownTitle->size().width()) + kRowGap;
        if (played) {
            layout.dot = QRectF(x, cell.center().y() - kPlayedDot / 2.0 + 0.5, kPlayedDot,
                                kPlayedDot);
            x += kPlayedDot + kRowGap;
        }
        if (ownWork) {
            layout.seal = QRectF(x, cell.top(), kIconSlot, cell.height());
        }
        return layout;
    }

    // The colour of a row's status icon. Selection does not change what a status says: a
    // failed, unreachable or unreadable track keeps its status colour on the selection fill,
    // as readable there as keptOnSelection() makes it. The speaker of the current row, in the
    // accent (the fill itself in a light scheme), takes the selection's text colour, as the
    // played dot and the seal do: double-clicking a row both selects and plays it.
    QColor statusIconColor(RowStatusIcon icon, bool selected) const
    {
        const QColor color = statusColor(icon, *m_scheme);
        if (!selected) {
            return color;
        }
        const bool speaker = icon == RowStatusIcon::Playing || icon == RowStatusIcon::Paused;
        return speaker ? m_tint->onSelection() : m_tint->keptOnSelection(color);
    }

    void paintTitle(QPainter& painter, const QRect& cell, const QModelIndex& index, bool selected,
                    bool current) const
    {
        const ui::theme::Scheme& scheme = *m_scheme;
        const TitleLayout layout = titleLayout(cell, index);
        const auto icon =
            static_cast<RowStatusIcon>(index.data(LibraryTableModel::StatusIconRole).toInt());
        if (icon != RowStatusIcon::None) {
            m_symbols.draw(painter, layout.slot, statusSymbol(icon), statusIconColor(icon, selected),
                           kIconSize);
        }
        QColor color = m_tint->primary(selected);
        if (index.data(LibraryTableModel::PermissionDeniedRole).toBool()) {
            // A title the app may not read stays plainly red on the selection: the most vivid
            // red that is readable there.
            color = selected ? m_tint->keptOnSelection(scheme.error) : scheme.error;
        } else if (!selected && current) {
            color = scheme.accent;
        }
        painter.setFont(ui::theme::font13());
        painter.setPen(color);
        drawShaped(painter, layout.text, *layout.shownTitle);
        if (!layout.dot.isEmpty()) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(selected ? m_tint->onSelection() : ui::theme::colorGreen());
            painter.drawEllipse(layout.dot);
            painter.restore();
        }
        if (!layout.seal.isEmpty()) {
            m_symbols.draw(painter, layout.seal, u"checkmark.seal.fill",
                           selected ? m_tint->fadedOnSelection(kSealOpacity)
                                    : ui::theme::withOpacity(scheme.accent, kSealOpacity),
                           kIconSize);
        }
    }

public:
    // The played dot and the own-work seal carry their own tooltips; the title its status.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip || !index.isValid()) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        const TableColumn column = m_table.tableModel().columnKind(index.column());
        if (column == TableColumn::Sent) {
            return ui::showPlainToolTip(event, view, index.data(Qt::ToolTipRole).toString());
        }
        if (column != TableColumn::Title) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        const TitleLayout layout =
            titleLayout(option.rect.adjusted(kCellPadding, 0, -kCellPadding, 0), index);
        const QPointF at = event->pos();
        QString tip;
        if (layout.dot.adjusted(-2, -4, 2, 4).contains(at)) {
            tip = table_texts::kTooltipPlayed;
        } else if (layout.seal.contains(at)) {
            tip = table_texts::kTooltipOwnWork;
        } else {
            tip = index.data(Qt::ToolTipRole).toString();
        }
        return ui::showPlainToolTip(event, view, tip);
    }

private:
    LibraryTrackTable& m_table;
    mutable ShapedTexts m_texts;
    mutable SymbolImages m_symbols;
    mutable ui::WaveformPictures m_waveforms;
    ui::SchemePtr m_scheme;
    std::optional<ui::RowTint> m_tint;
};

// The viewport paint starts each pass with the scheme and tint of the moment.
class PaintPass final : public QObject {
public:
    PaintPass(TrackCellDelegate& delegate, QObject* parent) : QObject(parent), m_delegate(delegate)
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            m_delegate.beginPaint();
        }
        return false;
    }

private:
    TrackCellDelegate& m_delegate;
};

}  // namespace

LibraryTrackTable::LibraryTrackTable(LibraryTableModel& model, QWidget* parent)
    : QTableView(parent), m_model(model)
{
    setModel(&m_model);
    auto* delegate = new TrackCellDelegate(*this);
    setItemDelegate(delegate);
    viewport()->installEventFilter(new PaintPass(*delegate, this));

    // The selection is the id set; the view's own would walk every range per painted cell.
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAlternatingRowColors(false);
    setShowGrid(false);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::StrongFocus);
    setDragEnabled(false);  // the table starts its own drags
    setMouseTracking(false);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(kRowHeight);
    rows->setMinimumSectionSize(kRowHeight);

    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QWidget::customContextMenuRequested, this, &LibraryTrackTable::showColumnMenu);
    connect(header, &QHeaderView::sectionResized, this, &LibraryTrackTable::onSectionResized);
    connect(header, &QHeaderView::sectionMoved, this, &LibraryTrackTable::saveLayout);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            &LibraryTrackTable::onSortIndicatorChanged);
    // With no indicator set, turning sorting on asks for nothing.
    setSortingEnabled(true);
    m_widths.assign(static_cast<size_t>(m_model.columns().count()), 0);
    applyColumnLayout(defaultColumnLayout(m_model.columns()));

    connect(&m_model, &QAbstractItemModel::modelReset, this, &LibraryTrackTable::afterReset);
    // A republished row (new analysis, relinked file, new artwork) reads its cells again.
    connect(&m_model, &QAbstractItemModel::dataChanged, this, &LibraryTrackTable::rowsRepublished);
    // Paging, and tracks that come, go or move while the rows stay, add or drop rows without a
    // reset: the mirrored selection and the rows a click started from follow, and the rows
    // that come read their cells.
    connect(&m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { afterRowsMoved(first, last, true); });
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { afterRowsMoved(first, last, false); });
    connect(&m_model, &LibraryTableModel::sortRequested, this,
            [this](const QString& id, Qt::SortOrder order) {
                if (!m_applyingIndicator) {
                    Q_EMIT sortRequested(id, order);
                }
            });

    m_restTimer.setSingleShot(true);
    m_restTimer.setInterval(kRestDelayMs);
    connect(&m_restTimer, &QTimer::timeout, this, &LibraryTrackTable::requestVisibleCells);
}

LibraryTrackTable::~LibraryTrackTable() { setPeaksCache(nullptr); }

void LibraryTrackTable::setPeaksCache(analysis::WaveformPeaksCache* cache)
{
    if (m_peaksCache) {
        m_peaksCache->removeRemovalObserver(m_peaksObserver);
    }
    m_peaksCache = cache;
    m_peaks.clear();
    if (cache) {
        m_peaksObserver = cache->addRemovalObserver(
            this, [this](const QString& trackId) { peaksDropped(trackId); });
    }
}

void LibraryTrackTable::peaksDropped(const QString& trackId)
{
    // The rows on screen read theirs again when scrolling rests, whether or not the model
    // republished the row (a retry that ends in the turn it began moves no row).
    if ((trackId.isEmpty() || m_peaks.contains(trackId)) && !m_restTimer.isActive()) {
        m_restTimer.start();
    }
}

void LibraryTrackTable::setSelectedIds(const QSet<QString>& ids)
{
    if (ids == m_selected) {
        return;
    }
    m_selected = ids;
    m_anchor.followIn(*this, m_selected, rowOfId());
    mirrorSelection();
    viewport()->update();
}

ui::SelectionAnchor::RowOf LibraryTrackTable::rowOfId() const
{
    return [this](const QString& id) { return m_model.rowOf(id); };
}

int LibraryTrackTable::anchorRow() const
{
    return m_anchor.row(rowOfId());
}

bool LibraryTrackTable::isRowSelected(int row) const
{
    return !m_selected.isEmpty() && m_selected.contains(m_model.trackIdAt(row));
}

bool LibraryTrackTable::isShown(TableColumn column) const
{
    const int index = m_model.columns().indexOf(column);
    return index >= 0 && !isColumnHidden(index);
}

void LibraryTrackTable::setMirrorsSelection(bool mirrors)
{
    m_mirrorsSelection = mirrors;
    if (mirrors) {
        mirrorSelection();
    } else if (selectionModel()) {
        selectionModel()->clearSelection();
    }
}

void LibraryTrackTable::mirrorSelection()
{
    QItemSelectionModel* model = selectionModel();
    if (!m_mirrorsSelection || !model) {
        return;
    }
    // Cleared first, then selected: replacing one selection by another makes the model compare
    // every old range with every new one.
    model->clearSelection();
    const QItemSelection rows = m_model.selectionOf(m_selected);
    // The view asks the selection model about every painted cell, and each question walks the
    // ranges: a scattered selection of thousands of rows would cost tens of milliseconds a
    // paint. Beyond a few hundred ranges the set alone stands, as in the Library.
    constexpr qsizetype kMostMirroredRanges = 256;
    if (!rows.isEmpty() && rows.size() <= kMostMirroredRanges) {
        model->select(rows, QItemSelectionModel::Select);
    }
}

void LibraryTrackTable::editSelection(QSet<QString> ids)
{
    m_selected = std::move(ids);
    mirrorSelection();
    viewport()->update();
    Q_EMIT selectionEdited(m_selected);
}

void LibraryTrackTable::selectRange(int from, int to, bool keepOthers)
{
    QSet<QString> ids = keepOthers ? m_selected : QSet<QString>();
    for (int row = std::min(from, to); row <= std::max(from, to); ++row) {
        ids.insert(m_model.trackIdAt(row));
    }
    editSelection(std::move(ids));
}

ColumnLayout LibraryTrackTable::columnLayout() const
{
    const QHeaderView* header = horizontalHeader();
    const TableColumnSet& set = m_model.columns();
    ColumnLayout layout;
    layout.reserve(static_cast<size_t>(set.count()));
    for (int visual = 0; visual < set.count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const TableColumn column = set.at(logical).column;
        const bool hidden = header->isSectionHidden(logical);
        layout.push_back({column, !hidden,
                          clampColumnWidth(column,
                                           hidden ? m_widths[static_cast<size_t>(logical)]
                                                  : header->sectionSize(logical),
                                           set)});
    }
    return layout;
}

void LibraryTrackTable::applyColumnLayout(const ColumnLayout& layout)
{
    QHeaderView* header = horizontalHeader();
    m_applyingLayout = true;
    int visual = 0;
    const TableColumnSet& set = m_model.columns();
    for (const ColumnLayoutEntry& entry : layout) {
        const int logical = set.indexOf(entry.column);
        if (logical < 0) {
            continue;
        }
        const int from = header->visualIndex(logical);
        if (from != visual) {
            header->moveSection(from, visual);
        }
        const int width = clampColumnWidth(entry.column, entry.width, set);
        m_widths[static_cast<size_t>(logical)] = width;
        header->resizeSection(logical, width);
        header->setSectionHidden(logical, !entry.visible);
        ++visual;
    }
    m_applyingLayout = false;
}

void LibraryTrackTable::setSortIndicator(const QString& columnId, Qt::SortOrder order)
{
    const std::optional<TableColumn> column = m_model.columns().byId(columnId);
    m_applyingIndicator = true;
    m_sortColumn = column ? m_model.columns().indexOf(*column) : -1;
    m_sortOrder = order;
    horizontalHeader()->setSortIndicator(m_sortColumn, order);
    m_applyingIndicator = false;
}

void LibraryTrackTable::setArtworkLoader(ArtworkLoader* loader)
{
    if (m_artwork) {
        disconnect(m_artwork, nullptr, this, nullptr);
    }
    m_artwork = loader;
    if (loader) {
        connect(loader, &ArtworkLoader::imageReady, this,
                [this](const QString& trackId) { updateRowOf(trackId); });
    }
}

void LibraryTrackTable::updateRowOf(const QString& trackId)
{
    const int row = m_model.rowOf(trackId);
    if (row < 0) {
        return;
    }
    viewport()->update(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
}

const QByteArray* LibraryTrackTable::peaksOf(const QString& trackId) const
{
    const auto it = m_peaks.constFind(trackId);
    return it == m_peaks.constEnd() || !it->peaks ? nullptr : &*it->peaks;
}

void LibraryTrackTable::rowsRepublished(const QModelIndex& first, const QModelIndex& last)
{
    const int waveform = m_model.columns().indexOf(TableColumn::Waveform);
    if (waveform < first.column() || waveform > last.column()) {
        return;  // a change of other columns only (the Sent counts)
    }
    // The rows on screen compare their peaks' generation with the cache's: only a track whose
    // sound the model republished reads its peaks again, not one whose rating changed. Their
    // artwork is asked for again with the row's version.
    m_restTimer.start();
}

void LibraryTrackTable::requestVisibleCells()
{
    const int first = std::max(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    if (last < 0) {
        last = m_model.rowCount() - 1;
    }
    const QSize artworkPixels(qRound(kArtworkSide * devicePixelRatioF()),
                              qRound(kArtworkSide * devicePixelRatioF()));
    const bool loadsPeaks = m_peaksCache && isShown(TableColumn::Waveform);
    for (int row = first; row <= last && row < m_model.rowCount(); ++row) {
        const QString id = m_model.trackIdAt(row);
        if (m_artwork && isShown(TableColumn::Artwork)) {
            const QModelIndex cell = m_model.index(row, 0);
            const QString path = cell.data(LibraryTableModel::ArtworkPathRole).toString();
            // Keyed by the row's version: artwork rewritten by any path (an import over a
            // changed file, a revival) is decoded again, the earlier image shown meanwhile.
            m_artwork->request(id, path, artworkPixels, false,
                               cell.data(LibraryTableModel::ArtworkVersionRole).toULongLong());
        }
        if (loadsPeaks) {
            requestPeaks(id);
        }
    }
    // Rows far from the screen let theirs go (the cache keeps the recent ones), so that
    // scrolling through a long list does not gather every track's peaks here.
    constexpr qsizetype kMostHeldPeaks = 1'000;
    if (m_peaks.size() > kMostHeldPeaks) {
        const int margin = std::max(last - first, 0) + 1;
        for (auto it = m_peaks.begin(); it != m_peaks.end();) {
            const int row = m_model.rowOf(it.key());
            if (row < first - margin || row > last + margin) {
                it = m_peaks.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void LibraryTrackTable::requestPeaks(const QString& trackId)
{
    const quint64 generation = m_peaksCache->generation(trackId);
    HeldPeaks& held = m_peaks[trackId];
    if (held.asked && held.generation == generation) {
        return;  // read (or being read) since the cache last dropped the track's peaks
    }
    held.asked = true;
    held.generation = generation;
    if (std::optional<QByteArray> hit = m_peaksCache->cached(trackId)) {
        held.request = 0;
        if (held.peaks != hit) {
            held.peaks = std::move(hit);
            updateRowOf(trackId);
        }
        return;
    }
    const quint64 request = ++m_peaksRequests;
    held.request = request;
    // A watcher, not QFuture::then with a context (see platform/context_await.h).
    auto* watcher = new QFutureWatcher<std::optional<QByteArray>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, trackId, request] {
        watcher->deleteLater();
        const auto it = m_peaks.find(trackId);
        // A later read for the track (the cache dropped its peaks meanwhile) answers, and a
        // row that left the screen takes nothing.
        if (it == m_peaks.end() || it->request != request || watcher->future().resultCount() == 0) {
            return;
        }
        it->request = 0;
        // The peaks shown until now go: new ones, or the placeholder for none.
        std::optional<QByteArray> peaks = watcher->result();
        if (peaks && peaks->isEmpty()) {
            peaks.reset();
        }
        if (it->peaks != peaks) {
            it->peaks = std::move(peaks);
            updateRowOf(trackId);
        }
    });
    watcher->setFuture(m_peaksCache->loadAsync(trackId));
}

QStringList LibraryTrackTable::dragIdsFrom(int row) const
{
    const QString pressed = m_model.trackIdAt(row);
    if (!m_selected.contains(pressed)) {
        return {pressed};
    }
    QStringList ids;
    ids.reserve(m_selected.size());
    for (int r = 0; r < m_model.rowCount(); ++r) {
        const QString id = m_model.trackIdAt(r);
        if (m_selected.contains(id)) {
            ids.append(id);
        }
    }
    return ids;
}

void LibraryTrackTable::scrollToRowOf(const QString& trackId)
{
    const int row = m_model.rowOf(trackId);
    if (row < 0) {
        return;
    }
    // Rows the limit has just added are laid out first: the scroll bar's range still ends at
    // the old last row until the view's posted layout runs.
    executeDelayedItemsLayout();
    updateGeometries();
    QScrollBar* bar = verticalScrollBar();
    const int target = std::clamp(row * kRowHeight + kRowHeight / 2 - viewport()->height() / 2,
                                  bar->minimum(), bar->maximum());
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(kScrollAnimationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void LibraryTrackTable::mousePressEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint().y());
    if (event->button() != Qt::LeftButton) {
        // A right press neither selects nor moves the anchor: row menus act on that row alone.
        if (event->button() == Qt::RightButton) {
            event->accept();
            return;
        }
        QTableView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_pressPos = event->position().toPoint();
    m_pressRow = row;
    m_narrowOnRelease = false;
    if (row < 0) {
        if (!m_selected.isEmpty()) {
            editSelection({});
        }
        return;
    }
    const QString id = m_model.trackIdAt(row);
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int anchor = anchorRow();
    if (mods & Qt::ShiftModifier && anchor >= 0) {
        selectRange(anchor, row, mods & Qt::ControlModifier);
    } else if (mods & Qt::ControlModifier) {
        QSet<QString> ids = m_selected;
        if (!ids.remove(id)) {
            ids.insert(id);
        }
        m_anchor.moveTo(id);
        editSelection(std::move(ids));
    } else if (m_selected.contains(id)) {
        // Kept until release, so that a drag carries the whole selection.
        m_anchor.moveTo(id);
        m_narrowOnRelease = m_selected.size() > 1;
    } else {
        m_anchor.moveTo(id);
        editSelection({id});
    }
    // The clicked cell becomes current; the view scrolls to the current cell, so any other
    // column would move a table scrolled sideways back to it.
    int column = columnAt(m_pressPos.x());
    if (column < 0) {
        column = currentIndex().isValid() ? currentIndex().column() : columnAt(0);
    }
    selectionModel()->setCurrentIndex(m_model.index(row, std::max(0, column)),
                                      QItemSelectionModel::NoUpdate);
}

void LibraryTrackTable::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_pressRow < 0) {
        return;
    }
    if ((event->position().toPoint() - m_pressPos).manhattanLength() <
        QApplication::startDragDistance()) {
        return;
    }
    const int row = std::exchange(m_pressRow, -1);
    m_narrowOnRelease = false;
    startRowDrag(row);
}

void LibraryTrackTable::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_narrowOnRelease && m_pressRow >= 0) {
        editSelection({m_model.trackIdAt(m_pressRow)});
    }
    m_narrowOnRelease = false;
    m_pressRow = -1;
}

QStringList LibraryTrackTable::actionIdsAt(int row) const
{
    const std::optional<QString> clicked =
        row >= 0 && row < m_model.rowCount() ? std::optional<QString>(m_model.trackIdAt(row))
                                             : std::nullopt;
    return rowMenuIds(clicked, m_selected, m_model.displayedIds());
}

void LibraryTrackTable::contextMenuEvent(QContextMenuEvent* event)
{
    // The row menu belongs to the tab; the table only says what it acts on.
    if (!m_rowMenu) {
        event->ignore();
        return;
    }
    // Viewport coordinates, as the view's mouse events.
    const int row = event->reason() == QContextMenuEvent::Mouse ? rowAt(event->pos().y())
                                                                  : currentIndex().row();
    m_rowMenu(actionIdsAt(row), event->globalPos());
    event->accept();
}

void LibraryTrackTable::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint().y());
    if (event->button() != Qt::LeftButton || row < 0 || !m_primary) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    // The clicked row first: it is the one played.
    QStringList ids{m_model.trackIdAt(row)};
    for (const QString& id : actionIdsAt(row)) {
        if (id != ids.front()) {
            ids.append(id);
        }
    }
    m_primary(ids);
    event->accept();
}

void LibraryTrackTable::keyPressEvent(QKeyEvent* event)
{
    // Space plays or pauses before the view takes it (it would select the current row).
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && m_space &&
        m_space()) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        QSet<QString> ids;
        ids.reserve(m_model.rowCount());
        for (int row = 0; row < m_model.rowCount(); ++row) {
            ids.insert(m_model.trackIdAt(row));
        }
        editSelection(std::move(ids));
        return;
    }
    const int before = currentIndex().row();
    QTableView::keyPressEvent(event);
    const int after = currentIndex().row();
    if (after < 0 || after == before) {
        return;
    }
    if (const int anchor = anchorRow(); event->modifiers() & Qt::ShiftModifier && anchor >= 0) {
        selectRange(anchor, after, false);
    } else {
        m_anchor.moveTo(m_model.trackIdAt(after));
        editSelection({m_model.trackIdAt(after)});
    }
}

void LibraryTrackTable::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dy != 0) {
        m_restTimer.start();
    }
}

void LibraryTrackTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    m_restTimer.start();
}

void LibraryTrackTable::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // When the rows first reached the screen: the end of a launch, as the user sees it.
    if (!m_paintedRows && m_model.rowCount() > 0) {
        m_paintedRows = true;
        Logger::app().debug(QStringLiteral("Track table painted its first rows (%1 listed)")
                                .arg(m_model.rowCount()));
    }
}

void LibraryTrackTable::onSectionResized(int logical, int, int newSize)
{
    const TableColumnSet& set = m_model.columns();
    if (logical < 0 || logical >= set.count() || newSize <= 0) {
        return;
    }
    const int clamped = clampColumnWidth(set.at(logical).column, newSize, set);
    if (clamped != newSize) {
        horizontalHeader()->resizeSection(logical, clamped);  // comes back here once
        return;
    }
    m_widths[static_cast<size_t>(logical)] = newSize;
    saveLayout();
}

void LibraryTrackTable::onSortIndicatorChanged(int logical, Qt::SortOrder order)
{
    if (m_applyingIndicator) {
        return;
    }
    const TableColumnSet& set = m_model.columns();
    if (logical < 0 || logical >= set.count() || !set.at(logical).sortable) {
        // Not a sortable column: the indicator goes back where it was.
        setSortIndicator(m_sortColumn >= 0 ? set.at(m_sortColumn).id.toString() : QString(),
                         m_sortOrder);
        return;
    }
    m_sortColumn = logical;
    m_sortOrder = order;
}

void LibraryTrackTable::saveLayout()
{
    if (!m_applyingLayout) {
        Q_EMIT columnLayoutEdited(encodeColumnLayout(columnLayout()));
    }
}

void LibraryTrackTable::showColumnMenu(const QPoint& pos)
{
    QMenu menu(this);
    QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < m_model.columns().count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const TableColumnSpec& spec = m_model.columns().at(logical);
        QString title = spec.header.toString();
        if (title.isEmpty()) {
            title = QStringLiteral("Artwork");
        }
        QAction* action = menu.addAction(title);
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

void LibraryTrackTable::startRowDrag(int row)
{
    if (!m_dragFiles || row < 0) {
        return;
    }
    const QStringList ids = dragIdsFrom(row);
    const QStringList files = m_dragFiles(ids);
    if (files.isEmpty()) {
        return;
    }
    QList<QUrl> urls;
    urls.reserve(files.size());
    for (const QString& file : files) {
        urls.append(QUrl::fromLocalFile(file));
    }
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    mime->setData(QLatin1String(kRowDragType), ids.join(u'\n').toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // Copy only: after a move, file managers really move the user's file.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void LibraryTrackTable::afterRowsMoved(int first, int last, bool inserted)
{
    if (inserted) {
        m_anchor.placeCurrentIn(*this, rowOfId());
    }
    const int count = last - first + 1;
    if (m_pressRow >= first) {
        if (inserted) {
            m_pressRow += count;
        } else {
            m_pressRow = m_pressRow > last ? m_pressRow - count : -1;
        }
    }
    if (m_pressRow < 0) {
        m_narrowOnRelease = false;
    }
    mirrorSelection();
    m_restTimer.start();
}

void LibraryTrackTable::afterReset()
{
    mirrorSelection();
    // A sort or a new list that keeps the selection keeps the anchor on a row it selects.
    m_anchor.followIn(*this, m_selected, rowOfId());
    m_pressRow = -1;
    m_narrowOnRelease = false;
    m_restTimer.start();
}

}  // namespace quelto::library
