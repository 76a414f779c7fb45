#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

namespace quelto::app {

// A window beside the main window (Statistics, Settings): one of each per process, reopened
// rather than duplicated. `type` Qt::Dialog makes it transient for the main window, so the window
// manager keeps it in front of that window; Qt::Window leaves it an ordinary window. Escape and
// Ctrl+W close it.
class AuxiliaryWindow : public QWidget {
    Q_OBJECT
public:
    AuxiliaryWindow(const QString& title, QWidget* content, QSize minimum, QSize initial,
                    QWidget* mainWindow, Qt::WindowType type = Qt::Window);

    QWidget* content() const { return m_content; }
    // Shows the window, or brings it to the front when it shows already. The first time, the
    // window is placed over the main window, inside the screen's available area.
    void present();

private:
    void placeOnScreen();

    QWidget* m_content;
    bool m_placed = false;
};

}  // namespace quelto::app
