#include "platform/input_event_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace quelto {
namespace {

using namespace std::chrono_literals;
using Clock = InputEventClock::Clock;

// The window system's stamp of a moment: its milliseconds of the monotonic clock, in 32 bits.
quint64 windowSystemStamp(Clock::time_point at)
{
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
}

// An input event counts from the moment its stamp names when the stamp is one of our clock,
// up to a second before its delivery; a stamp of another clock (a remote display, a test tool
// that counts its own time), none, or one a little after the delivery counts from the delivery.
TEST(InputEventClockTest, AnEventCountsFromItsStampOnOurClock)
{
    // A delivery whose milliseconds are whole, so that the stamps below name exact moments.
    const Clock::time_point delivered{std::chrono::duration_cast<std::chrono::milliseconds>(
        Clock::now().time_since_epoch())};
    const quint64 now = windowSystemStamp(delivered);
    const struct {
        const char* name;
        quint64 stamp;
        std::chrono::milliseconds before;  // how long before the delivery the event counts
    } cases[] = {
        {"delivered at once", now, 0ms},
        {"delivered 40 ms late", now - 40, 40ms},
        {"delivered 900 ms late", now - 900, 900ms},
        {"delivered 5 s late: a stalled application, one second counts", now - 5000, 1000ms},
        {"no stamp", 0, 0ms},
        {"stamped a tick after the delivery (a coarse clock)", now + 4, 0ms},
        {"another clock, far behind", now - 3'600'000, 0ms},
        {"another clock, far ahead", now + 3'600'000, 0ms},
        {"a 64-bit stamp of our clock", (quint64(7) << 32) | (now - 40), 40ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InputEventClock::happenedAt(c.stamp, delivered), delivered - c.before);
    }
}

// The window system's 32-bit milliseconds wrap every 49.7 days: a stamp just before the wrap
// delivered just after it still counts from its moment.
TEST(InputEventClockTest, AStampAcrossTheWrapOfTheWindowSystemsCount)
{
    const Clock::time_point delivered{std::chrono::milliseconds((quint64(3) << 32) + 20)};
    ASSERT_EQ(windowSystemStamp(delivered), 20u);
    EXPECT_EQ(InputEventClock::happenedAt(0xFFFF'FFFFu - 29, delivered), delivered - 50ms);
}

}  // namespace
}  // namespace quelto
