#include "platform/input_event_clock.h"

#include <algorithm>
#include <cstdint>

#include <QCoreApplication>
#include <QInputEvent>

namespace quelto {

namespace {

// A stamp up to this far before its delivery reads as one of our clock (a delivery held up that
// long is far past the counted delay, but still the same clock); one further off, or after its
// delivery, is of another clock, or of ours read coarsely a tick behind.
constexpr std::uint32_t kSameClockBehindMs = 60'000;

}  // namespace

InputEventClock::InputEventClock(QObject* parent) : QObject(parent)
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
}

InputEventClock::Clock::time_point InputEventClock::requestTime() const
{
    return m_handled.value_or(Clock::now());
}

InputEventClock::Clock::time_point InputEventClock::happenedAt(quint64 timestamp,
                                                                Clock::time_point deliveredAt)
{
    if (timestamp == 0) {
        return deliveredAt;
    }
    using std::chrono::milliseconds;
    // Both in 32 bits of milliseconds, compared around the circle: the window system's count
    // wraps every 49.7 days.
    const auto deliveredMs = static_cast<std::uint32_t>(
        std::chrono::duration_cast<milliseconds>(deliveredAt.time_since_epoch()).count());
    const auto stampMs = static_cast<std::uint32_t>(timestamp);
    const std::uint32_t behind = deliveredMs - stampMs;
    if (behind > kSameClockBehindMs) {
        return deliveredAt;
    }
    return deliveredAt - std::min(milliseconds(behind), kLongestCountedDelay);
}

bool InputEventClock::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Timer:
    case QEvent::MetaCall:
    case QEvent::SockAct:
    case QEvent::SockClose:
        // Not part of handling an input: whatever it asks for, it asks for now.
        m_handled.reset();
        m_endPosted = false;
        break;
    default:
        if (event->isInputEvent()) {
            m_handled = happenedAt(static_cast<const QInputEvent*>(event)->timestamp(),
                                   Clock::now());
            if (!m_endPosted) {
                // The input is handled by the time the application delivers what was posted
                // meanwhile: a queued call, which the case above sees.
                m_endPosted = true;
                QMetaObject::invokeMethod(this, [] {}, Qt::QueuedConnection);
            }
        }
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quelto
