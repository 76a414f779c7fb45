#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <functional>

namespace quelto::storage {
class DatabaseBootstrap;
}

namespace quelto::app {

class ContentView;
class LoadingView;

// The main window's root: "Opening Library…" while the library opens, the main window content
// once it is open, the recovery screen when opening failed. It follows every state the
// bootstrap publishes, and starts the opening itself when the progress screen first appears.
class RootView : public QStackedWidget {
    Q_OBJECT
public:
    using ContentFactory = std::function<ContentView*(QWidget* parent)>;
    using RecoveryFactory =
        std::function<QWidget*(storage::DatabaseBootstrap& bootstrap, QWidget* parent)>;

    RootView(storage::DatabaseBootstrap& bootstrap, ContentFactory makeContent,
             RecoveryFactory makeRecovery, QWidget* parent = nullptr);

    // The content, once the library has been open; it is built once and kept.
    ContentView* content() const { return m_content; }
    bool isShowingContent() const;
    QWidget* recoveryScreen() const { return m_recovery; }
    LoadingView* loadingView() const { return m_loading; }

Q_SIGNALS:
    // The content came to the front, or left it.
    void contentShownChanged(bool shown);

private:
    void follow();
    void startSetup();

    storage::DatabaseBootstrap& m_bootstrap;
    ContentFactory m_makeContent;
    RecoveryFactory m_makeRecovery;
    LoadingView* m_loading = nullptr;
    QPointer<ContentView> m_content;
    QPointer<QWidget> m_recovery;
    bool m_setupStarted = false;
    bool m_inFirstSetup = false;
    bool m_contentShown = false;
};

}  // namespace quelto::app
