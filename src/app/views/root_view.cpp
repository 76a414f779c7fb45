#include "app/views/root_view.h"

#include <QTimer>

#include "app/views/content_view.h"
#include "app/views/loading_view.h"
#include "storage/database_bootstrap.h"

namespace quelto::app {

using State = storage::DatabaseBootstrap::State;

RootView::RootView(storage::DatabaseBootstrap& bootstrap, ContentFactory makeContent,
                   RecoveryFactory makeRecovery, QWidget* parent)
    : QStackedWidget(parent),
      m_bootstrap(bootstrap),
      m_makeContent(std::move(makeContent)),
      m_makeRecovery(std::move(makeRecovery)),
      m_loading(new LoadingView(this))
{
    addWidget(m_loading);
    connect(m_loading, &LoadingView::appeared, this, &RootView::startSetup);
    connect(&m_bootstrap, &storage::DatabaseBootstrap::stateChanged, this, &RootView::follow);
    follow();
}

bool RootView::isShowingContent() const { return m_content && currentWidget() == m_content; }

void RootView::startSetup()
{
    // Only the first appearance opens the library; later openings (retry, reset) belong to
    // the recovery screen.
    if (m_setupStarted || m_bootstrap.state() != State::Loading) {
        return;
    }
    m_setupStarted = true;
    m_inFirstSetup = true;
    m_bootstrap.setup();
    m_inFirstSetup = false;
}

void RootView::follow()
{
    switch (m_bootstrap.state()) {
        case State::Loading:
            setCurrentWidget(m_loading);
            break;
        case State::Ready:
            if (!m_content && m_inFirstSetup) {
                // The content is built in the next turn: opening the library and building the
                // content in one turn kept the window from answering for longer than a frame.
                QTimer::singleShot(1, this, &RootView::follow);
                break;
            }
            if (!m_content) {
                m_content = m_makeContent(this);
                addWidget(m_content);
            }
            setCurrentWidget(m_content);
            break;
        case State::Failed: {
            QWidget* previous = m_recovery;
            m_recovery = m_makeRecovery(m_bootstrap, this);
            addWidget(m_recovery);
            setCurrentWidget(m_recovery);
            if (previous) {
                removeWidget(previous);
                previous->deleteLater();
            }
            break;
        }
    }
    const bool shown = isShowingContent();
    if (shown != m_contentShown) {
        m_contentShown = shown;
        Q_EMIT contentShownChanged(shown);
    }
}

}  // namespace quelto::app
