#include "ui/views/screen_fit.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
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
    return frameAround(window->frameGeometry(), window->geometry());
}

class ScreenKeeper final : public QObject {
public:
    ScreenKeeper(QWidget* window, bool fitsSize)
        : QObject(window), m_window(window), m_fitsSize(fitsSize)
    {
        setObjectName(QString::fromLatin1(kKeeperName));
        window->installEventFilter(this);
        // The frame's size may become known only after the last event that tells of the
        // framing (a busy window manager sets it late): until it is, it is looked for now and
        // then for a few seconds, so that a window fitted without its title bar is fitted again.
        m_frameLook.setInterval(kFrameLookMs);
        connect(&m_frameLook, &QTimer::timeout, this, [this] {
            if (!m_awaitingFrame || !m_window->isVisible() || ++m_frameLooks > kFrameLooks) {
                m_frameLook.stop();
            } else if (fitOnceFramed()) {
                m_frameLook.stop();
            }
        });
    }

    void fitSizeToo() { m_fitsSize = true; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window) {
            return QObject::eventFilter(watched, event);
        }
        switch (event->type()) {
        case QEvent::Show:
            // A dialog centres itself over its parent inside the screen after this filter has
            // seen its Show event: where it first shows is its own affair.
            if (m_fitsSize) {
                m_showing = true;
                fit();
                m_showing = false;
                m_awaitingFrame = !hasFrame();
                if (m_awaitingFrame) {
                    m_frameLooks = 0;
                    m_frameLook.start();
                }
            }
            break;
        case QEvent::Move:
        case QEvent::WindowActivate:
            // The window manager frames a window after it is shown, and tells of it with one of
            // these: the window is fitted again with its title bar.
            if (m_window->isVisible()) {
                (void)fitOnceFramed();
            }
            break;
        case QEvent::Resize:
            if (m_window->isVisible() && !fitOnceFramed()) {
                keepInside();
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool hasFrame() const { return !windowFrame(m_window).isNull(); }

    // A window fitted before the window manager framed it is fitted again, once, when its frame
    // is known. True when it was fitted now.
    bool fitOnceFramed()
    {
        if (!m_awaitingFrame || !hasFrame()) {
            return false;
        }
        m_awaitingFrame = false;
        fit();
        return true;
    }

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

    void fit()
    {
        const QScreen* screen = screenOf(m_window);
        if (screen == nullptr ||
            (m_window->windowState() &
             (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
            return;
        }
        const QRect now = m_window->geometry();
        const QMargins frame = windowFrame(m_window);
        const QRect fitted =
            fittedGeometry(now, m_window->minimumSize(), screen->availableGeometry(), frame);
        if (fitted.size() != now.size()) {
            m_window->resize(fitted.size());
        }
        // Not placed yet (being shown, and never moved): the window manager places it, at the
        // size that fits. Placed by the window's own geometry at (0, 0), it kept its title bar
        // above the screen whenever the frame was not known in time.
        const bool placed = m_window->isVisible() && !m_showing;
        if ((placed || m_window->testAttribute(Qt::WA_Moved)) &&
            fitted.topLeft() != now.topLeft()) {
            // A window's position is that of its frame: the window manager puts the decoration
            // inside it, even where Qt took the frame's margins too early and split them wrong.
            m_window->move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
        }
    }

    static constexpr int kFrameLookMs = 100;
    static constexpr int kFrameLooks = 50;

    QWidget* m_window;
    bool m_fitsSize;
    bool m_awaitingFrame = false;
    bool m_showing = false;
    QTimer m_frameLook;
    int m_frameLooks = 0;
};

ScreenKeeper* keeperOf(QWidget* window)
{
    return static_cast<ScreenKeeper*>(window->findChild<QObject*>(
        QString::fromLatin1(kKeeperName), Qt::FindDirectChildrenOnly));
}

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

QMargins frameAround(const QRect& frame, const QRect& window)
{
    if (!frame.contains(window)) {
        return {};
    }
    return {window.left() - frame.left(), window.top() - frame.top(),
            frame.right() - window.right(), frame.bottom() - window.bottom()};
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

QRect fittedGeometry(const QRect& geometry, QSize minimum, const QRect& available,
                     const QMargins& frame)
{
    const QSize decoration(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize size =
        geometry.size().boundedTo(available.size() - decoration).expandedTo(minimum);
    const QRect placed = moveInside(
        QRect(geometry.topLeft() - QPoint(frame.left(), frame.top()), size + decoration),
        available);
    return {placed.topLeft() + QPoint(frame.left(), frame.top()), size};
}

QRect geometryOver(QSize wanted, QSize minimum, const QRect& available, const QRect& over,
                   const QMargins& frame)
{
    const QSize decoration(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize size = wanted.boundedTo(available.size() - decoration).expandedTo(minimum);
    const QSize framed = size + decoration;
    const QPoint centre = over.isEmpty() ? available.center() : over.center();
    const QPoint frameTopLeft(centre.x() - framed.width() / 2, centre.y() - framed.height() / 2);
    return fittedGeometry(QRect(frameTopLeft + QPoint(frame.left(), frame.top()), size), minimum,
                          available, frame);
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
    if (keeperOf(window) == nullptr) {
        new ScreenKeeper(window, false);
    }
}

void fitOnScreen(QWidget* window)
{
    if (ScreenKeeper* keeper = keeperOf(window)) {
        keeper->fitSizeToo();
    } else {
        new ScreenKeeper(window, true);
    }
}

}  // namespace quelto::ui
