#include "app/views/window_stacking.h"

#include <QGuiApplication>
#include <QHash>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace quelto::app {

#if QT_CONFIG(xcb)
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
using TreeReply = std::unique_ptr<xcb_query_tree_reply_t, FreeReply>;

TreeReply queryTree(xcb_connection_t* connection, xcb_window_t window)
{
    return TreeReply(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
}

// A window manager puts a client window into a frame or two; none nests deeper than this.
constexpr int kMaxFrameDepth = 8;

}  // namespace

QList<QWidget*> windowSystemStacking(const QList<QWidget*>& windows)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return {};
    }
    // The root's children are in stacking order, bottom to top; each window is found there by
    // the child of the root that holds it.
    QHash<xcb_window_t, QWidget*> byTopWindow;
    xcb_window_t root = XCB_WINDOW_NONE;
    for (QWidget* widget : windows) {
        const QWindow* handle = widget->windowHandle();
        if (handle == nullptr || !handle->handle()) {
            continue;  // never shown: not stacked
        }
        auto id = static_cast<xcb_window_t>(handle->winId());
        for (int depth = 0; depth < kMaxFrameDepth && id != XCB_WINDOW_NONE; ++depth) {
            const TreeReply tree = queryTree(connection, id);
            if (!tree) {
                id = XCB_WINDOW_NONE;  // gone meanwhile
                break;
            }
            root = tree->root;
            if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) {
                break;
            }
            id = tree->parent;
        }
        if (id != XCB_WINDOW_NONE) {
            byTopWindow.insert(id, widget);
        }
    }
    if (byTopWindow.isEmpty() || root == XCB_WINDOW_NONE) {
        return {};
    }
    const TreeReply top = queryTree(connection, root);
    if (!top) {
        return {};
    }
    const xcb_window_t* children = xcb_query_tree_children(top.get());
    const int count = xcb_query_tree_children_length(top.get());
    QList<QWidget*> order;
    for (int i = 0; i < count; ++i) {
        if (QWidget* widget = byTopWindow.value(children[i])) {
            order.append(widget);
        }
    }
    return order;
}

#else

QList<QWidget*> windowSystemStacking(const QList<QWidget*>&) { return {}; }

#endif

}  // namespace quelto::app
