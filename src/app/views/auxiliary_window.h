#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

namespace quelto::app {

// A window beside the main window (Statistics, Settings): one of each per process, reopened
// rather than duplicated, and kept in front of the main window by the window manager.
class AuxiliaryWindow : public QWidget {
    Q_OBJECT
public:
    AuxiliaryWindow(const QString& title, QWidget* content, QSize minimum, QSize initial,
                    QWidget* mainWindow);

    QWidget* content() const { return m_content; }
    // Shows the window, or brings it to the front when it shows already.
    void present();

private:
    QWidget* m_content;
};

}  // namespace quelto::app
