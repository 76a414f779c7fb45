/*
 * Shows the outcome of an update check as a notice. The constructor connects the updater's
 * checkFinished signal to present, which picks title, detail and icon by outcome, closes an alert
 * left from an earlier check, then opens the new one and remembers it in m_alert.
 */
#include "app/views/update_presenter.h"

#include <QMessageBox>
#include <QPushButton>

#include "app/app_links.h"
#include "app/updater_controller.h"
#include "platform/version.h"
#include "app/views/shell_texts.h"
#include "ui/views/confirmation_alert.h"

namespace quelto::app {

UpdatePresenter::UpdatePresenter(UpdaterController& updater, QWidget* window,
                                 std::function<void(const QUrl&)> openLink, QObject* parent)
    : QObject(parent), m_updater(updater), m_window(window), m_openLink(std::move(openLink))
{
    connect(&m_updater, &UpdaterController::checkFinished, this, &UpdatePresenter::present);
}

void UpdatePresenter::present(const UpdateCheckResult& result)
{
    using Outcome = UpdateCheckResult::Outcome;
    QString title;
    QString detail;
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (result.outcome) {
        case Outcome::PackageManager:
            title = texts::kPackageManagerUpdates.toString();
            detail = texts::kPackageManagerHint.toString();
            break;
        case Outcome::UpToDate:
            title = texts::kUpToDate.toString();
            detail = texts::kUpToDateDetail.toString().arg(appVersionString());
            break;
        case Outcome::UpdateFound:
            title = texts::kUpdateFound.toString();
            // Both versions go into one arg call, so a % sequence inside the first is not taken
            // for a placeholder.
            detail = texts::kUpdateFoundDetail.toString().arg(result.update.displayVersion(),
                                                              appVersionString());
            break;
        case Outcome::Failed:
            title = texts::kUpdateFailed.toString();
            // The text comes from the check itself, and this is the one outcome that uses the
            // warning icon.
            detail = result.errorMessage;
            icon = QMessageBox::Warning;
            break;
    }
    // m_alert is a QPointer, so it is null once the earlier alert has been deleted.
    if (m_alert) {
        m_alert->close();
    }
    QMessageBox* alert = ui::makeNotice(m_window, {title, detail, texts::kOk.toString(), icon});
    // Copied because the click handler runs after present has returned, when the result reference
    // may no longer be valid.
    const QUrl notes = result.update.releaseNotes;
    // The button needs both a found update and a link that passes isOpenableLink; otherwise the
    // notice opens without it.
    if (result.outcome == Outcome::UpdateFound && isOpenableLink(notes)) {
        QPushButton* notesButton =
            alert->addButton(texts::kReleaseNotes.toString(), QMessageBox::HelpRole);
        connect(notesButton, &QPushButton::clicked, this, [this, notes] {
            if (m_openLink) {
                m_openLink(notes);
            }
        });
    }
    m_alert = alert;
    // open() returns at once instead of waiting for an answer, so another result can arrive while
    // this alert is showing.
    alert->open();
}

}  // namespace quelto::app
