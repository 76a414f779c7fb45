#include "ui/layout_settle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>

namespace quelto::ui {

namespace {

// A layout that keeps asking for another pass must not hold the caller: past this many levels
// the rest is left to the event loop.
constexpr int kMostLevels = 32;

// Counts the layout passes a turn of posted events holds.
class LayoutPasses final : public QObject {
public:
    LayoutPasses() { QCoreApplication::instance()->installEventFilter(this); }
    ~LayoutPasses() override { QCoreApplication::instance()->removeEventFilter(this); }
    LayoutPasses(const LayoutPasses&) = delete;
    LayoutPasses& operator=(const LayoutPasses&) = delete;

    int seen = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest) {
            ++seen;
        }
        return false;
    }
};

}  // namespace

void settleLayouts()
{
    LayoutPasses passes;
    for (int level = 0; level < kMostLevels; ++level) {
        passes.seen = 0;
        // Passes queued while these run wait for the next call: one level each time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (passes.seen == 0) {
            return;
        }
    }
}

void settleIfTabbedAway(const QFocusEvent& event)
{
    if (event.reason() == Qt::TabFocusReason || event.reason() == Qt::BacktabFocusReason) {
        settleLayouts();
    }
}

}  // namespace quelto::ui
