#include "app/views/auxiliary_window.h"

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

void AuxiliaryWindow::present()
{
    show();
    raise();
    activateWindow();
}

}  // namespace quelto::app
