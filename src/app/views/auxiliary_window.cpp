#include "app/views/auxiliary_window.h"

#include <algorithm>

#include <QScreen>
#include <QVBoxLayout>

namespace quelto::app {

AuxiliaryWindow::AuxiliaryWindow(const QString& title, QWidget* content, QSize minimum,
                                 QSize initial, QWidget* mainWindow, Qt::WindowType type)
    : QWidget(mainWindow, type), m_content(content)
{
    setWindowTitle(title);
    setMinimumSize(minimum);
    resize(initial);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(this);
    layout->addWidget(content);
}

QRect auxiliaryWindowGeometry(QSize wanted, QSize minimum, const QRect& available,
                              const QRect& over, const QMargins& frame)
{
    const QSize decoration(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize size = wanted.boundedTo(available.size() - decoration).expandedTo(minimum);
    const QSize framed = size + decoration;
    const QPoint centre = over.isEmpty() ? available.center() : over.center();
    int left = centre.x() - framed.width() / 2;
    int top = centre.y() - framed.height() / 2;
    left = std::max(std::min(left, available.x() + available.width() - framed.width()), available.x());
    top = std::max(std::min(top, available.y() + available.height() - framed.height()), available.y());
    return {QPoint(left + frame.left(), top + frame.top()), size};
}

void AuxiliaryWindow::placeOnScreen()
{
    QWidget* mainWindow = parentWidget();
    const bool besideMain = mainWindow != nullptr && mainWindow->isVisible();
    const QScreen* screen = besideMain ? mainWindow->screen() : this->screen();
    if (screen == nullptr) {
        return;
    }
    QRect over;
    QMargins frame;
    if (besideMain) {
        // This window gets the same decoration as the main window; before it is shown its
        // own is not known yet.
        over = mainWindow->frameGeometry();
        const QRect inner = mainWindow->geometry();
        frame = QMargins(inner.left() - over.left(), inner.top() - over.top(),
                         over.right() - inner.right(), over.bottom() - inner.bottom());
    }
    setGeometry(auxiliaryWindowGeometry(size(), minimumSize(), screen->availableGeometry(), over,
                                        frame));
}

void AuxiliaryWindow::present()
{
    if (!m_placed) {
        m_placed = true;
        placeOnScreen();
    }
    show();
    raise();
    activateWindow();
}

}  // namespace quelto::app
