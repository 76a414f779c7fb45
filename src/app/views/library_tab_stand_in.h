#pragma once

#include <QStackedWidget>
#include <QWidget>
#include <functional>

#include "app/views/onboarding_page.h"
#include "ui/theme.h"

class QAbstractButton;

namespace quelto {
class Preferences;
}

namespace quelto::import {
class ImportSessionStore;
}

namespace quelto::app {

class PlaceholderView;
class ShellModels;

// One coloured strip at the top of the Library tab that reports a result of a watched-folder
// scan: a symbol, a sentence and buttons at the right end.
class ScanResultStrip : public QWidget {
    Q_OBJECT
public:
    // `color` is a colour token of the scheme in force (accent, warning...).
    ScanResultStrip(const QString& symbol, QColor ui::theme::Scheme::*color, const QString& text,
                    QWidget* parent = nullptr);

    QAbstractButton* addButton(const QString& title);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QColor ui::theme::Scheme::*m_color;
    QString m_text;
};

// The Library tab until the library browser takes its place: the first-run onboarding page
// while the library is empty and imports can be made, a themed placeholder otherwise. Its
// "Choose Music Folder…" asks for a folder and hands it to the library, which watches or
// imports it. Above either, the strips of the import session's scan prompts: new files found
// (Later, Import) and files missing (Later).
class LibraryTabStandIn : public QWidget {
    Q_OBJECT
public:
    // `actions.importFolder` is ignored: the stand-in asks for the folder itself. Without an
    // import session no strip is shown.
    LibraryTabStandIn(ShellModels& models, Preferences& preferences,
                      OnboardingPage::Actions actions,
                      import::ImportSessionStore* importSession = nullptr,
                      QWidget* parent = nullptr);

    OnboardingPage* onboarding() const { return m_onboarding; }
    PlaceholderView* placeholder() const { return m_placeholder; }
    QWidget* currentWidget() const { return m_stack->currentWidget(); }
    bool isShowingOnboarding() const { return currentWidget() == m_onboarding; }
    ScanResultStrip* newFilesStrip() const { return m_newFiles; }
    ScanResultStrip* missingFilesStrip() const { return m_missingFiles; }

    // How the folder is asked for; a test replaces the dialog.
    void setFolderChooser(std::function<QString()> chooser) { m_chooseFolder = std::move(chooser); }

private:
    void follow();
    void followPrompts();
    void importPromptedFiles();

    ShellModels& m_models;
    import::ImportSessionStore* m_importSession;
    QStackedWidget* m_stack = nullptr;
    OnboardingPage* m_onboarding = nullptr;
    PlaceholderView* m_placeholder = nullptr;
    ScanResultStrip* m_newFiles = nullptr;
    ScanResultStrip* m_missingFiles = nullptr;
    std::function<QString()> m_chooseFolder;
};

}  // namespace quelto::app
