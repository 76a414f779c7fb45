#include "ui/later_part.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <deque>

namespace quelto::ui {

namespace {

// The parts waiting, oldest first. Parts live on the GUI thread only.
std::deque<QPointer<LaterPart>>& waiting()
{
    static std::deque<QPointer<LaterPart>> parts;
    return parts;
}

void makeNext();

// A timer, not a posted call: Qt lets timers wait while posted events keep coming, so a chain of
// posted calls would run every part before the window answers again.
QTimer& turnTimer()
{
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, &makeNext);
    }
    return *timer;
}

// One part per turn.
void makeNext()
{
    std::deque<QPointer<LaterPart>>& parts = waiting();
    while (!parts.empty()) {
        QPointer<LaterPart> part = parts.front();
        parts.pop_front();
        if (part && !part->isMade()) {
            part->ensure();
            break;
        }
    }
    if (!parts.empty()) {
        turnTimer().start();
    }
}

}  // namespace

LaterPart::LaterPart(QObject* owner, std::function<void()> make)
    : QObject(owner), m_make(std::move(make))
{
    waiting().emplace_back(this);
    if (!turnTimer().isActive()) {
        turnTimer().start();
    }
}

void LaterPart::ensure()
{
    if (!m_make) {
        return;
    }
    // Cleared first: making the part may ask for it again.
    const std::function<void()> make = std::move(m_make);
    m_make = nullptr;
    make();
}

}  // namespace quelto::ui
