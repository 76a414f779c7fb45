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

// The first part of a batch is asked for (see LaterPart).
bool firstTurnAsked = false;

}  // namespace

void runAfterPendingInput(QObject* context, std::function<void()> fn)
{
    QMetaObject::invokeMethod(
        context,
        [context, fn = std::move(fn)]() mutable { QTimer::singleShot(0, context, std::move(fn)); },
        Qt::QueuedConnection);
}

LaterPart::LaterPart(QObject* owner, std::function<void()> make)
    : QObject(owner), m_make(std::move(make))
{
    waiting().emplace_back(this);
    // Parts are asked for in a long turn (a tab being built): the window first answers what
    // came during it, then the parts come one per turn.
    if (!turnTimer().isActive() && !firstTurnAsked) {
        firstTurnAsked = true;
        runAfterPendingInput(&turnTimer(), [] {
            firstTurnAsked = false;
            makeNext();
        });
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
