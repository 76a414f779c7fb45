#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

class QWidget;

namespace quelto::app {

struct UpdateCheckResult;
class UpdaterController;

// Tells the user how a check for updates they asked for ended: updates come from the package
// manager, they are up to date, a newer release exists (with its release notes), or the check
// failed. Alerts are window-modal on `window`.
class UpdatePresenter : public QObject {
    Q_OBJECT
public:
    UpdatePresenter(UpdaterController& updater, QWidget* window,
                    std::function<void(const QUrl&)> openLink, QObject* parent = nullptr);

    // The alert shown now, if any.
    QMessageBox* activeAlert() const { return m_alert; }
    void present(const UpdateCheckResult& result);

private:
    UpdaterController& m_updater;
    QPointer<QWidget> m_window;
    std::function<void(const QUrl&)> m_openLink;
    QPointer<QMessageBox> m_alert;
};

}  // namespace quelto::app
