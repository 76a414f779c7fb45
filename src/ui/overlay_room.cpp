#include "ui/overlay_room.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>
#include <functional>
#include <limits>

#include "ui/layout_settle.h"

namespace quelto::ui {

namespace {

// The child object that marks a floor, and the one that keeps a scroll area's room.
const QString kFloorMarkerName = QStringLiteral("quelto.overlayFloor");
const QString kScrollRoomName = QStringLiteral("quelto.scrollRoom");

// An end of range no area sets itself: a range set over it is always heard as a change.
constexpr int kRangeUnheard = std::numeric_limits<int>::max();

bool scrollsPerItem(const QAbstractScrollArea& area)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(&area);
    return view && view->verticalScrollMode() == QAbstractItemView::ScrollPerItem;
}

// The room of one scroll area. The area sets its vertical range itself on every layout pass
// (rows added, resizes); the room is added on top as each new range is announced, before the
// scroll bar bounds its value to it, so a position inside the room is kept.
//
// A range the area sets to the very end the room made announces nothing. So whenever the room
// changes, and whenever the user reaches the end, the end is taken away and the area asked to
// lay out again, which makes it announce its own range afresh.
class ScrollRoomKeeper final : public QObject {
public:
    explicit ScrollRoomKeeper(QAbstractScrollArea& area)
        : QObject(&area), m_area(area), m_bar(area.verticalScrollBar()), m_own(m_bar->maximum())
    {
        setObjectName(kScrollRoomName);
        connect(m_bar, &QAbstractSlider::rangeChanged, this, [this](int, int maximum) {
            if (!m_adjusting) {
                const bool nowFits = maximum <= 0 && m_own > 0;
                m_own = maximum;
                addRoom();
                // What the area holds shrank until it fits: it shows from its top, as without
                // the room. Kept inside the room, a search that leaves a few rows would show
                // them scrolled away above an empty view.
                if (nowFits && m_bar->value() > 0) {
                    m_bar->setValue(0);
                }
            }
        });
        connect(m_bar, &QAbstractSlider::valueChanged, this, [this](int value) {
            if (m_room > 0 && !m_adjusting && value == m_bar->maximum()) {
                m_measureLater.start();
            }
        });
        m_measureLater.setSingleShot(true);
        m_measureLater.setInterval(0);
        connect(&m_measureLater, &QTimer::timeout, this, &ScrollRoomKeeper::measureAgain);
    }

    static ScrollRoomKeeper* of(const QAbstractScrollArea& area)
    {
        return dynamic_cast<ScrollRoomKeeper*>(
            area.findChild<QObject*>(kScrollRoomName, Qt::FindDirectChildrenOnly));
    }

    int room() const { return m_room; }

    void setRoom(int room)
    {
        room = scrollsPerItem(m_area) ? 0 : std::max(0, room);
        if (room != m_room) {
            m_room = room;
            measureAgain();
        }
    }

private:
    void addRoom()
    {
        const int end = m_own + m_room;
        if (m_bar->maximum() != end) {
            const QScopedValueRollback adjusting(m_adjusting, true);
            m_bar->setMaximum(end);
        }
    }

    void measureAgain()
    {
        m_measureLater.stop();
        {
            const QScopedValueRollback adjusting(m_adjusting, true);
            m_bar->setMaximum(kRangeUnheard);
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(&m_area)) {
            view->doItemsLayout();
        } else {
            QEvent request(QEvent::LayoutRequest);  // a QScrollArea sets its range again
            QCoreApplication::sendEvent(&m_area, &request);
        }
        if (m_bar->maximum() == kRangeUnheard) {
            addRoom();  // the area did not answer: the last range it announced holds
        }
    }

    QAbstractScrollArea& m_area;
    QScrollBar* m_bar;
    int m_own;  // the end of the range the area set itself
    int m_room = 0;
    bool m_adjusting = false;
    QTimer m_measureLater;
};

// Tells of every widget that takes the focus from the keyboard or from code.
class FocusWatch final : public QObject {
public:
    FocusWatch(QObject* parent, std::function<void()> focused)
        : QObject(parent), m_focused(std::move(focused))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            switch (static_cast<QFocusEvent*>(event)->reason()) {
                case Qt::TabFocusReason:
                case Qt::BacktabFocusReason:
                case Qt::ShortcutFocusReason:
                case Qt::OtherFocusReason:
                    m_focused();
                    break;
                default:
                    break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_focused;
};

bool insideAnotherArea(const QWidget& widget, const QWidget& host)
{
    for (const QWidget* above = widget.parentWidget(); above && above != &host;
         above = above->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(above)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void setBottomRoom(QAbstractScrollArea& area, int room)
{
    ScrollRoomKeeper* keeper = ScrollRoomKeeper::of(area);
    if (!keeper) {
        if (room <= 0) {
            return;
        }
        keeper = new ScrollRoomKeeper(area);
    }
    keeper->setRoom(room);
}

int bottomRoom(const QAbstractScrollArea& area)
{
    const ScrollRoomKeeper* keeper = ScrollRoomKeeper::of(area);
    return keeper ? keeper->room() : 0;
}

OverlayRoom::OverlayRoom(QWidget& host) : QObject(&host), m_host(host)
{
    m_settled.setSingleShot(true);
    m_settled.setInterval(0);
    connect(&m_settled, &QTimer::timeout, this, &OverlayRoom::placementChanged);
    m_focusSettled.setSingleShot(true);
    m_focusSettled.setInterval(0);
    connect(&m_focusSettled, &QTimer::timeout, this, &OverlayRoom::bringFocusClear);
    m_keySettled.setSingleShot(true);
    m_keySettled.setInterval(0);
    connect(&m_keySettled, &QTimer::timeout, this, &OverlayRoom::bringCurrentRowClear);
}

void OverlayRoom::markFloor(QWidget* strip)
{
    if (!strip->findChild<QObject*>(kFloorMarkerName, Qt::FindDirectChildrenOnly)) {
        (new QObject(strip))->setObjectName(kFloorMarkerName);
    }
}

int OverlayRoom::floorFor(int left, int right) const
{
    int floor = m_host.height();
    for (const QObject* marker : m_host.findChildren<QObject*>(kFloorMarkerName)) {
        const auto* strip = qobject_cast<const QWidget*>(marker->parent());
        if (!strip || !strip->isVisible()) {
            continue;
        }
        const QRect shown(strip->mapTo(&m_host, QPoint(0, 0)), strip->size());
        if (shown.left() <= right && shown.right() >= left) {
            floor = std::min(floor, shown.top());
        }
    }
    return floor;
}

void OverlayRoom::setCover(const QRect& cover)
{
    m_cover = cover;
    giveRoom();
    followFocus(!m_cover.isEmpty());
}

void OverlayRoom::followFocus(bool follow)
{
    if (follow == (m_focusWatch != nullptr)) {
        return;
    }
    if (follow) {
        m_focusWatch = new FocusWatch(this, [this] { m_focusSettled.start(); });
        QCoreApplication::instance()->installEventFilter(m_focusWatch);
    } else {
        delete m_focusWatch;  // which leaves the application's filters
        m_focusWatch = nullptr;
        m_focusSettled.stop();
    }
}

void OverlayRoom::bringFocusClear()
{
    QWidget* focus = QApplication::focusWidget();
    if (m_cover.isEmpty() || !focus || !m_host.isAncestorOf(focus)) {
        return;
    }
    // Where the control lies once what the focus change showed or hid has been laid out (a
    // list of suggestions that closed above it).
    settleLayouts();
    // The area given room: the outermost one whose content holds the control.
    QAbstractScrollArea* area = nullptr;
    for (QWidget* above = focus->parentWidget(); above && above != &m_host;
         above = above->parentWidget()) {
        if (auto* outer = qobject_cast<QAbstractScrollArea*>(above);
            outer && outer->viewport()->isAncestorOf(focus)) {
            area = outer;
        }
    }
    if (!area || scrollsPerItem(*area)) {
        return;
    }
    // With its clearance.
    scrollClear(*area, QRect(focus->mapTo(&m_host, QPoint(0, 0)), focus->size())
                           .adjusted(0, 0, 0, kFocusClearance));
}

void OverlayRoom::bringCurrentRowClear()
{
    QAbstractItemView* list = m_keyedList;
    // A key that took the focus elsewhere (Tab) moved no row.
    if (m_cover.isEmpty() || !list || !list->hasFocus() || scrollsPerItem(*list)) {
        return;
    }
    const QModelIndex current = list->currentIndex();
    const QRect cell = current.isValid() ? list->visualRect(current) : QRect();
    if (cell.isEmpty()) {
        return;
    }
    // The row, across the list.
    const QWidget* port = list->viewport();
    scrollClear(*list, QRect(port->mapTo(&m_host, QPoint(0, cell.top())),
                             QSize(port->width(), cell.height())));
}

void OverlayRoom::scrollClear(QAbstractScrollArea& area, const QRect& shown)
{
    const QRect port(area.viewport()->mapTo(&m_host, QPoint(0, 0)), area.viewport()->size());
    if (!shown.intersected(port).intersects(m_cover)) {
        return;
    }
    // Right above the card; what is taller than the view above the card shows its top.
    const int clearBottom = std::min(port.bottom() + 1, m_cover.top());
    const int by = std::min(shown.bottom() + 1 - clearBottom, shown.top() - port.top());
    if (by > 0) {
        QScrollBar* bar = area.verticalScrollBar();
        bar->setValue(bar->value() + by);
    }
}

void OverlayRoom::giveRoom()
{
    if (m_cover.isEmpty()) {
        for (const QPointer<QAbstractScrollArea>& area : m_roomy) {
            if (area) {
                setBottomRoom(*area, 0);
            }
        }
        m_roomy.clear();
        m_keySettled.stop();
        return;
    }
    for (const QObject* marker : m_host.findChildren<QObject*>(kFloorMarkerName)) {
        if (auto* strip = qobject_cast<QWidget*>(marker->parent())) {
            watch(strip);
        }
    }
    std::vector<QPointer<QAbstractScrollArea>> roomy;
    for (QAbstractScrollArea* area : m_host.findChildren<QAbstractScrollArea*>()) {
        if (area->window() != m_host.window() ||
            area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ||
            insideAnotherArea(*area, m_host)) {
            continue;
        }
        watch(area);
        watch(area->viewport());
        if (!area->isVisible()) {
            continue;  // a hidden page keeps its room until it shows again
        }
        // Inside the frame, scroll bars included: the room makes a scroll bar come, which must
        // not change the room (else the two would take turns without end).
        const QRect shown = area->contentsRect().translated(area->mapTo(&m_host, QPoint(0, 0)));
        int room = shown.intersects(m_cover)
                       ? std::min(shown.bottom() + 1 - m_cover.top(), shown.height())
                       : 0;
        // What lies below the view (a sideways scroll bar) holds no row: it takes nothing, as
        // long as the card still covers some of the view. (A card over that strip alone keeps
        // its room: the scroll bar the room brings may be what brought the strip.)
        const int below = area->contentsRect().bottom() - area->viewport()->geometry().bottom();
        if (below > 0 && room > below) {
            room -= below;
        }
        setBottomRoom(*area, room);
        if (room > 0) {
            roomy.emplace_back(area);
        }
    }
    for (const QPointer<QAbstractScrollArea>& area : m_roomy) {
        if (area && !area->isVisible() &&
            std::find(roomy.begin(), roomy.end(), area) == roomy.end()) {
            roomy.push_back(area);
        }
    }
    m_roomy = std::move(roomy);
}

void OverlayRoom::watch(QWidget* widget)
{
    const auto known = std::find(m_watched.begin(), m_watched.end(), widget);
    if (known != m_watched.end()) {
        return;
    }
    std::erase_if(m_watched, [](const QPointer<QWidget>& gone) { return gone.isNull(); });
    widget->installEventFilter(this);
    m_watched.emplace_back(widget);
}

bool OverlayRoom::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            if (!m_cover.isEmpty()) {
                m_settled.start();
            }
            break;
        case QEvent::KeyPress:
            // The list handles the key after this: its current row is looked at once it has.
            if (auto* list = qobject_cast<QAbstractItemView*>(watched); list && !m_cover.isEmpty()) {
                m_keyedList = list;
                m_keySettled.start();
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quelto::ui
