#pragma once

#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/views/onboarding_page.h"
#include "platform/mount_table.h"

namespace quelto {
class Preferences;
}

namespace quelto::analysis {
class WaveformPeaksCache;
}

namespace quelto::import {
class ImportSessionStore;
}

namespace quelto::storage {
class DatabasePool;
}

namespace quelto::ui {
class InfoStrip;
}

namespace quelto::library {
class ArtworkCache;
class ArtworkLoader;
class LibraryTableModel;
class LibraryTablePane;
class LibraryViewModel;
class TrackList;
}  // namespace quelto::library

namespace quelto::app {

class MainWindowState;
class ShellModels;

// The Library tab until the library browser's filters take their place: the track table with
// every live analysed track in the library's order, its strips, paging bar and count line, and
// the first-run page while the library is empty and imports can be made. The strips' narrowing
// (missing files, one drive) is the only filter it knows.
class LibraryTab : public QWidget {
    Q_OBJECT
public:
    struct Links {
        library::LibraryViewModel* library = nullptr;  // none: an empty list
        MainWindowState* state = nullptr;              // the selection's owner; may be null
        std::shared_ptr<storage::DatabasePool> pool;   // bookmark reads of drags
        analysis::WaveformPeaksCache* peaks = nullptr;
        std::function<MountTable()> mounts;
        // The unreachable-track notice of a dragged track whose file is gone (no alert).
        std::function<void(const QString& trackId, const QString& title)> postUnreachable;
        std::function<void(const QString& path)> revealFile;
    };

    // `actions.importFolder` is ignored: the tab asks for the folder itself.
    LibraryTab(ShellModels& models, Preferences& preferences, OnboardingPage::Actions actions,
               import::ImportSessionStore* importSession, Links links, QWidget* parent = nullptr);
    ~LibraryTab() override;

    library::LibraryTablePane* pane() const { return m_pane; }
    library::LibraryTableModel& tableModel() const { return *m_model; }
    OnboardingPage* onboarding() const { return m_onboarding; }
    bool isShowingOnboarding() const;
    ui::InfoStrip* newFilesStrip() const;
    ui::InfoStrip* missingFilesStrip() const;

    // The player's current track and whether it plays.
    void setCurrentTrack(const std::optional<QString>& trackId, bool playing);
    // The strips' narrowing.
    const std::optional<QSet<QString>>& missingScanIds() const { return m_missingScanIds; }
    const std::optional<QString>& volumeFilter() const { return m_volumeFilter; }
    void clearAllFilters();

    // How the folder is asked for; a test replaces the dialog.
    void setFolderChooser(std::function<QString()> chooser) { m_chooseFolder = std::move(chooser); }
    // Re-reads the mount table for the drive strips and the drive narrowing.
    void followMounts();

private:
    void applyNarrowing();
    void dropPaths(const QStringList& paths);
    QStringList dragFiles(const QStringList& trackIds);

    ShellModels& m_models;
    Preferences& m_preferences;
    import::ImportSessionStore* m_importSession;
    Links m_links;
    std::unique_ptr<library::TrackList> m_emptyList;  // when no library model is linked
    const library::TrackList* m_tracks = nullptr;
    std::unique_ptr<library::ArtworkCache> m_artworkCache;
    library::ArtworkLoader* m_artwork = nullptr;
    library::LibraryTableModel* m_model = nullptr;
    library::LibraryTablePane* m_pane = nullptr;
    OnboardingPage* m_onboarding = nullptr;
    std::function<QString()> m_chooseFolder;
    std::optional<QSet<QString>> m_missingScanIds;
    std::optional<QString> m_volumeFilter;
};

}  // namespace quelto::app
