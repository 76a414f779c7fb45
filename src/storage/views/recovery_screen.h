#pragma once

#include <QMessageBox>
#include <QPointer>
#include <functional>

#include "platform/result.h"
#include "storage/recovery_explanation.h"
#include "ui/views/themed_widget.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;

namespace quelto::ui {
class PrimaryActionButton;
}

namespace quelto::storage {

class DatabaseBootstrap;

// Shown in place of the library while the bootstrap has failed to open it: what went wrong,
// what to do about it, the technical details on request, and four ways out (Retry, Show in
// File Manager, Reset Local Library after a confirmation, Quit). When another process has the
// library open the reset is left out: it would delete the files under that process.
//
// Built by the root window from the failure and the bootstrap. It does not watch the
// bootstrap: the root window replaces it when the state changes, and builds a new one for a
// new failure. Retry and the reset run on the bootstrap from the event loop, after the click
// has returned, so the screen may be deleted by the state change they cause.
class RecoveryScreen : public ui::ThemedWidget {
    Q_OBJECT
public:
    // `quit` ends the application; by default QCoreApplication::quit, from the event loop.
    RecoveryScreen(Error error, DatabaseBootstrap& bootstrap, QWidget* parent = nullptr,
                   std::function<void()> quit = {});
    ~RecoveryScreen() override;

    const RecoveryExplanation& explanation() const { return m_explanation; }

    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }
    // Null when the explanation has no advice.
    QLabel* adviceLabel() const { return m_advice; }
    QToolButton* detailsToggle() const { return m_detailsToggle; }
    QLabel* detailsText() const { return m_detailsText; }
    QAbstractButton* retryButton() const;
    QPushButton* showInFileManagerButton() const { return m_showInFileManager; }
    // Null when the explanation offers no reset.
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* quitButton() const { return m_quit; }
    // The reset confirmation while it is open, else null.
    QMessageBox* resetConfirmation() const;

protected:
    void applyScheme(const ui::theme::Scheme& scheme) override;
    void paintBackground(QPainter& painter) override;

private:
    void retry();
    void confirmReset();
    void setDetailsShown(bool shown);

    Error m_error;
    RecoveryExplanation m_explanation;
    DatabaseBootstrap& m_bootstrap;
    std::function<void()> m_quitApplication;

    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
    QLabel* m_advice = nullptr;
    QToolButton* m_detailsToggle = nullptr;
    QLabel* m_detailsText = nullptr;
    ui::PrimaryActionButton* m_retry = nullptr;
    QPushButton* m_showInFileManager = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_quit = nullptr;
    QPointer<QMessageBox> m_confirmation;
};

}  // namespace quelto::storage
