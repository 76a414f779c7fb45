#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <vector>

class QAbstractItemView;
class QAbstractScrollArea;
class QWidget;

namespace quelto::ui {

// Keeps what a floating card covers within reach, without taking a band from the layout under
// it. The card floats over a corner of a host widget (the main window's tab area), and the
// content keeps its size:
//
// - each scroll area shown under the card gets room at the end of its vertical range, as tall
//   as the part of its viewport the card hides, so that its last row or last control scrolls
//   clear of the card (setBottomRoom); the room goes when the card does;
// - a strip marked as a floor (a list's count line, an inspector's action row) is never
//   covered: the card rests above it (floorFor);
// - a control inside such an area that takes the focus from the keyboard or from code (Tab,
//   a shortcut, setFocus) while it lies under the card is scrolled clear of it, to rest
//   kFocusClearance above the card (the last ones as near as the room lets them come). A
//   click's focus moves nothing: the control would slip from under the pointer mid-click;
// - a list's current row that the keyboard moves under the card (the arrow keys, Page Down,
//   End, typing a name) is scrolled clear of it, to rest right above it. A click moves nothing,
//   as above.
//
// The owner places the card, asking floorFor where its bottom may reach, then says where it lies
// (setCover). When a scroll area or floor under the host resizes, moves, shows or hides while a
// card shows, placementChanged() asks for placing again, once the event loop has settled.
// Scroll areas inside another one's content are left to the outer one; areas that never scroll
// vertically (a row of chips) get no room.
class OverlayRoom final : public QObject {
    Q_OBJECT
public:
    // The room a focused control keeps below it, clear of the card: for the frame that some
    // fields draw around their editor.
    static constexpr int kFocusClearance = 12;

    explicit OverlayRoom(QWidget& host);

    // Marks a strip at a view's foot that floating cards rest above.
    static void markFloor(QWidget* strip);

    // The host's y (exclusive) down to which a card over the host's columns [left, right] may
    // reach: the top of the highest shown floor under any of those columns, else the host's
    // bottom.
    int floorFor(int left, int right) const;

    // Where the card lies in the host, less a shadow around it that takes no clicks; an empty
    // rectangle when no card shows. Gives the covered scroll areas their room now.
    void setCover(const QRect& cover);
    QRect cover() const { return m_cover; }

Q_SIGNALS:
    void placementChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void giveRoom();
    void watch(QWidget* widget);
    void followFocus(bool follow);
    void bringFocusClear();
    void bringCurrentRowClear();
    // Scrolls `area` by as little as it takes for `shown` (the host's rectangle of something in
    // its content) to lie clear of the card, or for its top to stay in sight.
    void scrollClear(QAbstractScrollArea& area, const QRect& shown);

    QWidget& m_host;
    QRect m_cover;
    std::vector<QPointer<QAbstractScrollArea>> m_roomy;  // given room, to take it back
    std::vector<QPointer<QWidget>> m_watched;
    QTimer m_settled;
    QObject* m_focusWatch = nullptr;  // sees the application's focus changes while a card shows
    QTimer m_focusSettled;            // once the focus change has scrolled the area its own way
    QPointer<QAbstractItemView> m_keyedList;  // a list given a key while a card shows
    QTimer m_keySettled;                      // once the key has moved its current row
};

// Room past the end of a scroll area's vertical range: `room` pixels below its last row or
// control, so that much of the area's bottom may be covered and its end still be seen whole.
// The area keeps its size and its own range; the range follows the area's changes (rows added,
// resizes) with the room kept on top, and a scroll position inside the room survives them.
// For areas whose content follows the scroll bar pixel by pixel (a QScrollArea, an item view
// scrolled per pixel); an item view scrolled per item gets none.
void setBottomRoom(QAbstractScrollArea& area, int room);
int bottomRoom(const QAbstractScrollArea& area);

}  // namespace quelto::ui
