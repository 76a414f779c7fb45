#pragma once

#include <chrono>
#include <optional>

#include <QObject>

namespace quelto {

// When the user asked for what the application is doing now. An input event (a click, a key)
// carries the time it happened, in milliseconds of the window system's clock; the time it then
// waits to be handled (a busy event loop, a loaded machine) is part of the user's wait. A
// deadline promised to the user (a silent output reported within 2 s of the click that asked to
// play) counts from that time, not from the moment the application gets round to the request.
//
// X11 and Wayland stamp input with the system's monotonic clock, the one std::chrono::
// steady_clock reads, in 32 bits of milliseconds: a stamp that lies a plausible delivery before
// its delivery is read on that clock. A stamp of another clock (a remote display, a test tool
// that counts its own time) says nothing about ours: that event counts from its delivery. At
// most kLongestCountedDelay before the delivery counts: a longer wait is the application
// stalled, and counting all of it would leave a deadline no time at all.
//
// Watches every event the application delivers, from construction on. An input event's time
// stands for the request while that event is handled: until the application next delivers a
// timer, a queued call or a socket's news, none of which is part of handling it.
class InputEventClock final : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kLongestCountedDelay{1000};

    explicit InputEventClock(QObject* parent = nullptr);

    // While an input event is handled: when it happened; otherwise now.
    Clock::time_point requestTime() const;

    // When an input event stamped `timestamp` (window-system milliseconds; 0: none) and delivered
    // at `deliveredAt` happened, on the steady clock.
    static Clock::time_point happenedAt(quint64 timestamp, Clock::time_point deliveredAt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<Clock::time_point> m_handled;  // when the input being handled happened
    bool m_endPosted = false;
};

}  // namespace quelto
