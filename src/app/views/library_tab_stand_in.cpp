#include "app/views/library_tab_stand_in.h"

#include "app/shell_models.h"
#include "app/views/import_panels.h"
#include "app/views/placeholder_view.h"
#include "app/views/shell_texts.h"

namespace quelto::app {

using namespace Qt::StringLiterals;

LibraryTabStandIn::LibraryTabStandIn(ShellModels& models, Preferences& preferences,
                                     OnboardingPage::Actions actions, QWidget* parent)
    : QStackedWidget(parent), m_models(models)
{
    m_chooseFolder = [this] { return chooseMusicFolder(window()); };
    actions.importFolder = [this] {
        const QString folder = m_chooseFolder ? m_chooseFolder() : QString();
        if (!folder.isEmpty() && m_models.canImport()) {
            m_models.importFolder(folder);
        }
    };
    m_onboarding = new OnboardingPage(preferences, std::move(actions), this);
    m_placeholder = new PlaceholderView(u"music.note.list"_s, texts::kTabLibrary.toString(),
                                        texts::kNothingHereYet.toString(), this);
    addWidget(m_onboarding);
    addWidget(m_placeholder);
    connect(&m_models, &ShellModels::tracksChanged, this, &LibraryTabStandIn::follow);
    follow();
}

void LibraryTabStandIn::follow()
{
    const bool firstRun = m_models.canImport() && m_models.isLibraryEmpty();
    setCurrentWidget(firstRun ? static_cast<QWidget*>(m_onboarding) : m_placeholder);
}

}  // namespace quelto::app
