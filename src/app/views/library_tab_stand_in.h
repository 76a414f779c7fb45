#pragma once

#include <QStackedWidget>

#include "app/views/onboarding_page.h"

namespace quelto {
class Preferences;
}

namespace quelto::app {

class PlaceholderView;
class ShellModels;

// The Library tab until the library browser takes its place: the first-run onboarding page
// while the library is empty and imports can be made, a themed placeholder otherwise. Its
// "Choose Music Folder…" asks for a folder and hands it to the library, which watches or
// imports it.
class LibraryTabStandIn : public QStackedWidget {
    Q_OBJECT
public:
    // `actions.importFolder` is ignored: the stand-in asks for the folder itself.
    LibraryTabStandIn(ShellModels& models, Preferences& preferences,
                      OnboardingPage::Actions actions, QWidget* parent = nullptr);

    OnboardingPage* onboarding() const { return m_onboarding; }
    PlaceholderView* placeholder() const { return m_placeholder; }
    bool isShowingOnboarding() const { return currentWidget() == m_onboarding; }

    // How the folder is asked for; a test replaces the dialog.
    void setFolderChooser(std::function<QString()> chooser) { m_chooseFolder = std::move(chooser); }

private:
    void follow();

    ShellModels& m_models;
    OnboardingPage* m_onboarding = nullptr;
    PlaceholderView* m_placeholder = nullptr;
    std::function<QString()> m_chooseFolder;
};

}  // namespace quelto::app
