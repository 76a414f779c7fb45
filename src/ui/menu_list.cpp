#include "ui/menu_list.h"

#include <algorithm>
#include <cmath>

#include <QAbstractListModel>
#include <QActionEvent>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionMenuItem>
#include <QWidgetAction>

#include "ui/filter_submenu.h"
#include "ui/text_elide.h"

namespace quelto::ui {

namespace {

// Widths of texts measured before, per font, shared by every list: the options change with
// each batch edit and each change makes a new list, which then measures only the new texts
// (a new label) instead of all 10,000 artists again. GUI thread only.
QHash<QString, qreal>& knownTextWidths(const QFont& font, qsizetype entries)
{
    static QHash<QString, QHash<QString, qreal>> byFont;
    const QString key = font.key();
    if (!byFont.contains(key) && !byFont.isEmpty()) {
        byFont.clear();  // one font at a time: a font change measures afresh
    }
    QHash<QString, qreal>& widths = byFont[key];
    // Bounded: texts of lists long gone are dropped once it holds far more than a list.
    if (widths.size() > 4 * entries + 20'000) {
        widths.clear();
    }
    return widths;
}

// Work per idle slice while the texts are measured: well under a frame.
constexpr qint64 kMeasureSliceNs = 4'000'000;
// A list this short is measured whole when its sizes are first asked for, closed or not: it
// takes about a millisecond.
constexpr qsizetype kMeasuredAtOnce = 256;

}  // namespace

// Rows: entry 0, the divider (when there are other entries), then entries 1..n.
class MenuListModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setEntries(const QString& first, const QStringList& others)
    {
        beginResetModel();
        m_first = first;
        m_others = others;
        m_marks.assign(std::size_t(entryCount()), false);
        endResetModel();
    }
    void setMarks(const std::vector<bool>& marks)
    {
        for (std::size_t i = 0; i < m_marks.size(); ++i) {
            m_marks[i] = i < marks.size() && marks[i];
        }
    }

    qsizetype entryCount() const { return 1 + m_others.size(); }
    const QString& text(qsizetype entry) const
    {
        return entry == 0 ? m_first : m_others[entry - 1];
    }
    bool isMarked(qsizetype entry) const { return m_marks[std::size_t(entry)]; }
    // -1 for the divider.
    qsizetype entryAt(int row) const
    {
        if (row <= 0) return 0;
        return row == 1 ? -1 : row - 1;
    }
    int rowOf(qsizetype entry) const { return entry == 0 ? 0 : int(entry + 1); }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_others.isEmpty() ? 1 : entryCount() + 1);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const qsizetype entry = entryAt(index.row());
        if (entry < 0) {
            return {};
        }
        if (role == Qt::ToolTipRole) {
            // A name the entry cuts, whole.
            return boundName(m_font, text(entry)).toolTip;
        }
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) {
            return {};
        }
        return text(entry);  // what typing a name is matched against
    }
    void setFont(const QFont& font) { m_font = font; }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Not selectable: the highlight is the current index, picks act at once.
        return entryAt(index.row()) < 0 ? Qt::NoItemFlags
                                        : Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    }

private:
    QString m_first;
    QStringList m_others;
    std::vector<bool> m_marks;
    QFont m_font;  // the list's, which cuts the names
};

// Draws each row as the style draws a menu entry or divider.
class MenuListDelegate final : public QAbstractItemDelegate {
public:
    explicit MenuListDelegate(MenuList* list) : QAbstractItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const qsizetype entry = m_list->m_model->entryAt(index.row());
        QStyleOptionMenuItem item;
        if (entry < 0) {
            item = MenuList::entryOption(m_list, {}, false);
            item.menuItemType = QStyleOptionMenuItem::Separator;
            item.checkType = QStyleOptionMenuItem::NotCheckable;
        } else {
            // A long name is cut to the bound the menus' entries share.
            item = MenuList::entryOption(
                m_list, elidedText(m_list->font(), m_list->m_model->text(entry), kNameWidth),
                m_list->m_model->isMarked(entry));
            if (index == m_list->currentIndex()) {
                item.state |= QStyle::State_Selected;
            }
        }
        item.rect = option.rect;
        item.menuRect = m_list->viewport()->rect();
        m_list->style()->drawControl(QStyle::CE_MenuItem, &item, painter, m_list);
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const MenuList::Metrics& metrics = m_list->metrics();
        const int width = std::max(metrics.entryWidth, m_list->viewport()->width());
        return {width, m_list->m_model->entryAt(index.row()) < 0 ? metrics.dividerHeight
                                                                 : metrics.entryHeight};
    }

private:
    MenuList* m_list;
};

MenuList::MenuList(QMenu* menu)
    : QListView(menu), m_model(new MenuListModel(this)), m_action(new QWidgetAction(menu))
{
    setModel(m_model);
    m_model->setFont(font());
    setItemDelegate(new MenuListDelegate(this));
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setResizeMode(Adjust);  // rows as wide as the list
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // The menu's own background shows through, as behind its other entries.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);

    m_clock.start();
    m_measureSlices.setInterval(0);
    connect(&m_measureSlices, &QTimer::timeout, this, [this] {
        measureSome(kMeasureSliceNs);
        if (isMeasured() && m_partialMetrics) {
            relayoutMenu();
        }
    });

    m_action->setDefaultWidget(this);
    menu->addAction(m_action);
}

MenuList::~MenuList() = default;

void MenuList::setEntries(const QString& first, const QStringList& others)
{
    m_model->setEntries(first, others);
    remeasure();
}

void MenuList::remeasure()
{
    m_measured = 0;
    m_widestText = 0;
    m_metrics.reset();
    m_partialMetrics.reset();
    m_measureSlices.start();
    updateGeometry();
}

void MenuList::setMarks(const std::vector<bool>& marks)
{
    m_model->setMarks(marks);
    viewport()->update();
}

void MenuList::setHeightLimit(int pixels)
{
    const int limit = std::max(pixels, entryHeight(this));
    if (limit == m_heightLimit) {
        return;
    }
    m_heightLimit = limit;
    relayoutMenu();
}

void MenuList::relayoutMenu()
{
    m_partialMetrics.reset();
    updateGeometry();
    // The menu keeps the sizes it laid out until one of its entries changes.
    if (auto* menu = qobject_cast<QMenu*>(parentWidget())) {
        QActionEvent changed(QEvent::ActionChanged, m_action);
        QCoreApplication::sendEvent(menu, &changed);
    }
}

void MenuList::prepareToOpen()
{
    // The menu is about to take its size: from every text.
    if (!isMeasured() || m_partialMetrics) {
        measureSome(0);
        relayoutMenu();
    }
    // A name typed the last time it was open is forgotten.
    QListView::keyboardSearch(QString());
    m_lastSearchMs = -1;
    m_pointerAtOpening = QCursor::pos();
    m_pointerMoved = false;
    highlight({}, false);
    scrollToTop();
    setFocus(Qt::PopupFocusReason);
}

qsizetype MenuList::entryCount() const { return m_model->entryCount(); }

QString MenuList::entryText(qsizetype entry) const { return m_model->text(entry); }

bool MenuList::isMarked(qsizetype entry) const { return m_model->isMarked(entry); }

QModelIndex MenuList::indexOfEntry(qsizetype entry) const
{
    return m_model->index(m_model->rowOf(entry), 0);
}

QStyleOptionMenuItem MenuList::entryOption(const QWidget* menu, const QString& text, bool marked)
{
    QStyleOptionMenuItem option;
    option.initFrom(menu);
    option.state = QStyle::State_Enabled;
    if (menu->window()->isActiveWindow()) {
        option.state |= QStyle::State_Active;
    }
    option.font = menu->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.checkType = QStyleOptionMenuItem::NonExclusive;
    option.checked = marked;
    option.menuHasCheckableItems = true;
    option.text = menuSafeText(text);
    option.maxIconWidth = 0;
    option.reservedShortcutWidth = 0;
    option.menuRect = menu->rect();
    return option;
}

int MenuList::entryHeight(const QWidget* menu)
{
    const QStyleOptionMenuItem option = entryOption(menu, {}, false);
    return menu->style()
        ->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(0, option.fontMetrics.height()),
                           menu)
        .height();
}

int MenuList::dividerHeight(const QWidget* menu)
{
    QStyleOptionMenuItem option = entryOption(menu, {}, false);
    option.menuItemType = QStyleOptionMenuItem::Separator;
    option.checkType = QStyleOptionMenuItem::NotCheckable;
    return menu->style()
        ->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(2, 2), menu)
        .height();
}

void MenuList::measureSome(qint64 budgetNs) const
{
    const qsizetype count = entryCount();
    if (m_measured < count) {
        const QFontMetricsF metrics(font());
        QElapsedTimer clock;
        clock.start();
        QHash<QString, qreal>& knownWidths = knownTextWidths(font(), count);
        while (m_measured < count) {
            const QString& text = m_model->text(m_measured);
            auto known = knownWidths.constFind(text);
            if (known == knownWidths.cend()) {
                known = knownWidths.insert(text, metrics.horizontalAdvance(text));
            }
            m_widestText = std::max(m_widestText, std::min(*known, kNameWidth));
            ++m_measured;
            if (m_widestText >= kNameWidth) {
                // Entries are cut at the bound: the list is as wide as it gets.
                m_measured = count;
                break;
            }
            if (budgetNs > 0 && m_measured % 32 == 0 && clock.nsecsElapsed() >= budgetNs) {
                return;
            }
        }
    }
    m_measureSlices.stop();
}

MenuList::Metrics MenuList::measuredMetrics() const
{
    const QStyleOptionMenuItem option = entryOption(this, {}, false);
    const QSize text(int(std::ceil(m_widestText)), option.fontMetrics.height());
    return {style()->sizeFromContents(QStyle::CT_MenuItem, &option, text, this).width(),
            entryHeight(this), dividerHeight(this)};
}

const MenuList::Metrics& MenuList::metrics() const
{
    if (!m_metrics) {
        const QWidget* menu = parentWidget();
        if (!isMeasured() && entryCount() > kMeasuredAtOnce && menu && !menu->isVisible()) {
            // A layout of the closed menu asks several times per menu, and a render of the
            // window lays out every hidden menu at once: a slice measured per ask added up to
            // a stall. The sizes come from what the slices have measured, as they stood at the
            // first ask.
            if (!m_partialMetrics) {
                m_partialMetrics = measuredMetrics();
            }
            return *m_partialMetrics;
        }
        measureSome(0);
        m_metrics = measuredMetrics();
    }
    return *m_metrics;
}

int MenuList::contentHeight() const
{
    const qsizetype entries = entryCount();
    return int(entries) * metrics().entryHeight + (entries > 1 ? metrics().dividerHeight : 0);
}

QSize MenuList::sizeHint() const
{
    const int content = contentHeight();
    const int scrollBar =
        content > m_heightLimit ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this)
                                : 0;
    return {metrics().entryWidth + scrollBar, std::min(content, m_heightLimit)};
}

bool MenuList::isEntry(const QModelIndex& index) const
{
    return index.isValid() && m_model->entryAt(index.row()) >= 0;
}

void MenuList::highlight(const QModelIndex& index, bool reveal)
{
    const QModelIndex target = isEntry(index) ? index : QModelIndex();
    if (target != currentIndex()) {
        // Following the pointer must not scroll: the row half shown at the edge would move
        // under it again and again.
        const bool scrolls = hasAutoScroll();
        setAutoScroll(false);
        setCurrentIndex(target);
        setAutoScroll(scrolls);
    }
    if (reveal && target.isValid()) {
        scrollTo(target);
    }
}

void MenuList::pick(const QModelIndex& index)
{
    if (!isEntry(index)) {
        return;
    }
    const qsizetype entry = m_model->entryAt(index.row());
    if (auto* menu = qobject_cast<QMenu*>(parentWidget())) {
        menu->hide();  // as a menu closes before its entry acts
    }
    Q_EMIT entryPicked(entry);
}

void MenuList::keyboardSearch(const QString& search)
{
    m_lastSearchMs = m_clock.elapsed();
    QListView::keyboardSearch(search);
    if (currentIndex().isValid()) {
        scrollTo(currentIndex(), PositionAtCenter);  // with the names around it in view
    }
}

void MenuList::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    auto move = [&](CursorAction action, bool towardsEnd) {
        const qsizetype last = entryCount() - 1;
        if (!current.isValid()) {
            highlight(indexOfEntry(towardsEnd ? 0 : last), true);
        } else {
            const QModelIndex next = moveCursor(action, event->modifiers());
            if (isEntry(next)) {
                highlight(next, true);
            }
        }
        event->accept();
    };
    switch (event->key()) {
    case Qt::Key_Up: move(MoveUp, false); return;
    case Qt::Key_Down: move(MoveDown, true); return;
    case Qt::Key_PageUp: move(MovePageUp, false); return;
    case Qt::Key_PageDown: move(MovePageDown, true); return;
    case Qt::Key_Home: highlight(indexOfEntry(0), true); event->accept(); return;
    case Qt::Key_End: highlight(indexOfEntry(entryCount() - 1), true); event->accept(); return;
    case Qt::Key_Space:
        if (m_lastSearchMs >= 0 &&
            m_clock.elapsed() - m_lastSearchMs < QApplication::keyboardInputInterval()) {
            break;  // a space inside a name being typed ("Artist 1"): the search goes on
        }
        pick(current);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        pick(current);
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        event->accept();
        return;
    case Qt::Key_Escape:
        event->ignore();  // the menu closes
        return;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

void MenuList::mousePressEvent(QMouseEvent* event)
{
    m_pointerMoved = true;
    highlight(indexAt(event->position().toPoint()), false);
    event->accept();
}

void MenuList::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void MenuList::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_pointerMoved && event->globalPosition().toPoint() == m_pointerAtOpening) {
        return;  // the window appeared under the pointer; it did not move
    }
    m_pointerMoved = true;
    highlight(indexAt(event->position().toPoint()), false);
}

void MenuList::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pointerMoved &&
        (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
        pick(indexAt(event->position().toPoint()));
    }
    event->accept();
}

void MenuList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_model->setFont(font());
        remeasure();
    }
    QListView::changeEvent(event);
}

void MenuList::leaveEvent(QEvent* event)
{
    highlight({}, false);
    QListView::leaveEvent(event);
}

}  // namespace quelto::ui
