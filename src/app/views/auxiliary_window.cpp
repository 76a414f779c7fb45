#include "app/views/auxiliary_window.h"

#include <QAction>
#include <QKeySequence>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/views/screen_fit.h"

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
    // Escape and Ctrl+W close the window, as in the desktop's other windows of this kind.
    auto* closeWindow = new QAction(this);
    closeWindow->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    closeWindow->setShortcutContext(Qt::WindowShortcut);
    connect(closeWindow, &QAction::triggered, this, &QWidget::close);
    addAction(closeWindow);
}

void AuxiliaryWindow::placeOnScreen()
{
    QWidget* mainWindow = parentWidget();
    const bool besideMain = mainWindow != nullptr && mainWindow->isVisible();
    const QScreen* screen = ui::screenOf(this);
    if (screen == nullptr) {
        return;
    }
    // Before it is shown, this window's frame is taken to be the main window's: the same
    // decoration.
    setGeometry(ui::geometryOver(size(), minimumSize(), screen->availableGeometry(),
                                 besideMain ? mainWindow->frameGeometry() : QRect(),
                                 ui::windowFrame(this)));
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
