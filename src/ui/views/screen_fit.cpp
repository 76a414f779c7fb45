#include "ui/views/screen_fit.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quelto::ui {

namespace {

constexpr const char* kKeeperName = "quelto_keepOnScreen";

// The window a not yet shown window opens over.
const QWidget* openedOver(const QWidget* window)
{
    return window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr;
}

QMargins shownFrame(const QWidget* window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

class ScreenKeeper final : public QObject {
public:
    explicit ScreenKeeper(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(QString::fromLatin1(kKeeperName));
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Resizes only: where a window first shows is its own affair (a dialog centres itself
        // over its parent inside the screen after this filter has seen its Show event).
        if (watched == m_window && event->type() == QEvent::Resize && m_window->isVisible()) {
            keepInside();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void keepInside()
    {
        const QScreen* screen = screenOf(m_window);
        if (screen == nullptr) {
            return;
        }
        const QRect framed = m_window->geometry().marginsAdded(windowFrame(m_window));
        const QRect inside = moveInside(framed, screen->availableGeometry());
        if (inside.topLeft() != framed.topLeft()) {
            // A window's position is that of its frame.
            m_window->move(inside.topLeft());
        }
    }

    QWidget* m_window;
};

}  // namespace

QScreen* screenOf(const QWidget* window)
{
    if (!window->isVisible()) {
        if (const QWidget* over = openedOver(window)) {
            return over->screen();
        }
    }
    return window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
}

QMargins windowFrame(const QWidget* window)
{
    if (window->isVisible()) {
        return shownFrame(window);
    }
    // Before it is shown its own frame is not known; it gets the decoration of its kind, which
    // the window it opens over shows.
    const QWidget* over = openedOver(window);
    return over != nullptr && over->isVisible() ? shownFrame(over) : QMargins();
}

QSize roomOnScreen(const QWidget* window)
{
    const QScreen* screen = screenOf(window);
    if (screen == nullptr) {
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    }
    const QMargins frame = windowFrame(window);
    const QSize decoration(frame.left() + frame.right(), frame.top() + frame.bottom());
    return (screen->availableGeometry().size() - decoration).expandedTo(QSize(0, 0));
}

QRect moveInside(const QRect& framed, const QRect& available)
{
    const int left = std::max(
        std::min(framed.x(), available.x() + available.width() - framed.width()), available.x());
    const int top = std::max(
        std::min(framed.y(), available.y() + available.height() - framed.height()), available.y());
    return {QPoint(left, top), framed.size()};
}

void keepOnScreen(QWidget* window)
{
    if (window->findChild<QObject*>(QString::fromLatin1(kKeeperName), Qt::FindDirectChildrenOnly) ==
        nullptr) {
        new ScreenKeeper(window);
    }
}

}  // namespace quelto::ui
