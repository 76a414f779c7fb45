#include "app/views/library_tab.h"

#include <QFileInfo>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>

#include "analysis/waveform_peaks_cache.h"
#include "app/main_window_state.h"
#include "app/shell_models.h"
#include "app/views/import_panels.h"
#include "import/bookmark_store.h"
#include "import/import_session_store.h"
#include "library/library_drop.h"
#include "library/library_table_model.h"
#include "library/library_view_model.h"
#include "library/track_drag.h"
#include "library/views/library_table_pane.h"
#include "library/views/library_track_table.h"
#include "platform/preferences.h"
#include "storage/artwork_cache.h"
#include "ui/info_strip.h"
#include "watch/volume_path.h"
#include "watch/watch_folder_logic.h"

namespace quelto::app {

namespace {

// How long a drag waits for its files: a stat on a dead mount can hang.
constexpr std::chrono::milliseconds kDragResolveLimit{2000};

}  // namespace

LibraryTab::LibraryTab(ShellModels& models, Preferences& preferences,
                       OnboardingPage::Actions actions, import::ImportSessionStore* importSession,
                       Links links, QWidget* parent)
    : QWidget(parent),
      m_models(models),
      m_preferences(preferences),
      m_importSession(importSession),
      m_links(std::move(links))
{
    if (m_links.library) {
        m_tracks = &m_links.library->tracks();
    } else {
        m_emptyList = std::make_unique<library::TrackList>();
        m_tracks = m_emptyList.get();
    }
    m_model = new library::LibraryTableModel(*m_tracks, this);

    library::LibraryTablePane::Actions paneActions;
    paneActions.importPaths = [this](const QStringList& paths) {
        if (m_links.library && m_models.canImport()) {
            // Directly, not as the model's import task: a running import goes on.
            auto running = m_links.library->importURLs(paths);
            Q_UNUSED(running);
        } else {
            m_models.importPaths(paths);
        }
    };
    paneActions.removeTracks = [this](const QStringList& ids) {
        m_missingScanIds.reset();
        applyNarrowing();
        if (m_links.library) {
            auto running = m_links.library->moveTracksToRecentlyDeleted(QSet<QString>(ids.begin(), ids.end()));
            Q_UNUSED(running);
        }
    };
    paneActions.showMissing = [this](const QStringList& ids) {
        clearAllFilters();
        m_missingScanIds = QSet<QString>(ids.begin(), ids.end());
        applyNarrowing();
    };
    paneActions.narrowToVolume = [this](const std::optional<QString>& volume) {
        m_volumeFilter = volume;
        applyNarrowing();
    };
    paneActions.clearAllFilters = [this] { clearAllFilters(); };
    paneActions.dropPaths = [this](const QStringList& paths) { dropPaths(paths); };
    paneActions.revealFile = m_links.revealFile;
    paneActions.mounts = m_links.mounts;
    m_pane = new library::LibraryTablePane(*m_tracks, *m_model, importSession, paneActions, this);

    library::LibraryTrackTable* table = m_pane->table();
    if (m_links.library) {
        m_artworkCache = std::make_unique<library::ArtworkCache>();
        m_artwork = new library::ArtworkLoader(*m_artworkCache, m_links.library->libraryFolder(),
                                               library::decodeArtworkFile, this);
        connect(m_artwork, &library::ArtworkLoader::imageReady, table->viewport(),
                qOverload<>(&QWidget::update));
        table->setArtworkLoader(m_artwork);
        connect(m_links.library, &library::LibraryViewModel::statusOverrideChanged, this,
                [this] { m_pane->setStatusOverride(m_links.library->statusOverride()); });
        m_pane->setStatusOverride(m_links.library->statusOverride());
    }
    if (m_links.peaks) {
        analysis::WaveformPeaksCache* peaks = m_links.peaks;
        table->setPeaksLoader([peaks](const QString& id) { return peaks->loadAsync(id); });
    }
    table->setDragFiles([this](const QStringList& ids) { return dragFiles(ids); });
    if (const std::optional<QString> stored =
            m_preferences.stringValue(library::kColumnLayoutKey.toString())) {
        table->applyColumnLayout(library::decodeColumnLayout(*stored));
    }
    connect(table, &library::LibraryTrackTable::columnLayoutEdited, this,
            [this](const QString& json) {
                m_preferences.setValue(library::kColumnLayoutKey.toString(), json);
            });
    if (MainWindowState* state = m_links.state) {
        table->setSelectedIds(state->librarySelection());
        connect(table, &library::LibraryTrackTable::selectionEdited, state,
                &MainWindowState::setLibrarySelection);
        connect(state, &MainWindowState::selectionsChanged, table,
                [table, state] { table->setSelectedIds(state->librarySelection()); });
        connect(state, &MainWindowState::playingRevealChanged, this,
                [this](const PlayingReveal& reveal) {
                    if (reveal.tab == AppTab::Library) {
                        m_pane->scrollToTrack(reveal.trackId);
                    }
                });
    }

    m_chooseFolder = [this] { return chooseMusicFolder(window()); };
    actions.importFolder = [this] {
        const QString folder = m_chooseFolder ? m_chooseFolder() : QString();
        if (!folder.isEmpty() && m_models.canImport()) {
            m_models.importFolder(folder);
        }
    };
    m_onboarding = new OnboardingPage(preferences, std::move(actions), this);
    const auto followFirstRun = [this] {
        m_pane->setFirstRunPage(m_models.canImport() ? m_onboarding : nullptr);
        m_onboarding->setVisible(m_pane->isShowingFirstRun());
    };
    connect(&m_models, &ShellModels::tracksChanged, this, followFirstRun);
    followFirstRun();

    if (m_importSession) {
        // Whatever ends the missing-files prompt ends its narrowing.
        connect(m_importSession, &import::ImportSessionStore::watchMissingPromptChanged, this,
                [this] {
                    if (!m_importSession->watchMissingPrompt() && m_missingScanIds) {
                        m_missingScanIds.reset();
                        applyNarrowing();
                    }
                });
    }
    // A narrowed list follows the library as it changes.
    const auto followList = [this] {
        if (m_missingScanIds || m_volumeFilter) {
            applyNarrowing();
        }
    };
    connect(m_tracks, &QAbstractItemModel::modelReset, this, followList);
    connect(m_tracks, &QAbstractItemModel::rowsInserted, this, followList);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_pane);
}

LibraryTab::~LibraryTab() = default;

bool LibraryTab::isShowingOnboarding() const { return m_pane->isShowingFirstRun(); }

ui::InfoStrip* LibraryTab::newFilesStrip() const { return m_pane->newFilesStrip(); }

ui::InfoStrip* LibraryTab::missingFilesStrip() const { return m_pane->missingFilesStrip(); }

void LibraryTab::setCurrentTrack(const std::optional<QString>& trackId, bool playing)
{
    m_model->setCurrentTrackId(trackId);
    m_model->setPlaying(playing);
}

void LibraryTab::clearAllFilters()
{
    m_missingScanIds.reset();
    m_volumeFilter.reset();
    applyNarrowing();
}

void LibraryTab::followMounts()
{
    m_pane->refreshStrips();
    if (m_volumeFilter) {
        applyNarrowing();
    }
}

void LibraryTab::applyNarrowing()
{
    m_pane->setVolumeFilter(m_volumeFilter);
    m_pane->setHasActiveFilters(m_missingScanIds || m_volumeFilter);
    m_model->setRowLimit(library::kTablePageSize);
    if (!m_missingScanIds && !m_volumeFilter) {
        if (!m_model->followsAllTracks()) {
            m_model->showAllTracks();
        }
        return;
    }
    const MountTable mounts = m_links.mounts ? m_links.mounts() : MountTable();
    QStringList ids;
    for (const storage::Track& track : m_tracks->tracks()) {
        if (m_missingScanIds && !m_missingScanIds->contains(track.id.value)) {
            continue;
        }
        if (m_volumeFilter) {
            const std::optional<watch::VolumeRoot> root =
                watch::VolumePath::volumeRoot(track.filePath, mounts);
            if (!root || root->name.compare(*m_volumeFilter, Qt::CaseInsensitive) != 0) {
                continue;
            }
        }
        ids.append(track.id.value);
    }
    m_model->setDisplayedIds(ids);
}

void LibraryTab::dropPaths(const QStringList& paths)
{
    if (!m_links.library || !m_models.canImport()) {
        return;
    }
    auto running = library::handleLibraryDrop(*m_links.library, paths,
                                              watch::WatchFolderLogic::watchOnImport(m_preferences));
    Q_UNUSED(running);
}

QStringList LibraryTab::dragFiles(const QStringList& trackIds)
{
    std::vector<library::DragSource> sources;
    sources.reserve(static_cast<size_t>(trackIds.size()));
    for (const QString& id : trackIds) {
        if (const storage::Track* track = m_tracks->find(id)) {
            sources.push_back(library::DragSource::of(*track));
        }
    }
    const std::vector<library::DragResolution> resolutions = library::resolveDragSourcesWithin(
        m_links.pool, import::BookmarkResolver(), std::move(sources), kDragResolveLimit);
    library::DragHooks hooks;
    hooks.postUnreachable = m_links.postUnreachable;
    if (std::shared_ptr<storage::DatabasePool> pool = m_links.pool) {
        hooks.persistRefreshed = [pool](const QString& id, const QByteArray& bookmark) {
            // The drag does not wait for the write.
            (void)QtConcurrent::run([pool, id, bookmark] {
                import::BookmarkStore::persistRefreshedBookmark(*pool, id, bookmark);
            });
        };
    }
    return library::applyDragResolutions(resolutions, hooks);
}

}  // namespace quelto::app
