#pragma once

#include <QMargins>
#include <QRect>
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

// Where a window beside the main window opens, as its own (client) geometry: `wanted`, shrunk
// to fit `available` with its `frame` (the window manager's title bar and borders) but never
// below `minimum`, centred on `over` (the main window's frame; the middle of `available` when
// empty), then moved so that the framed window lies inside `available`. A window larger than
// the area keeps its top-left corner, and so its title bar, on the screen.
QRect auxiliaryWindowGeometry(QSize wanted, QSize minimum, const QRect& available,
                              const QRect& over, const QMargins& frame);

}  // namespace quelto::app
