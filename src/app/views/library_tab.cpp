/*
 * Joins the library engine, the track table, the header, the empty-library pages and the inspector
 * into one tab. User actions go to the engine, often as edits of its filter state; the engine's
 * signals then run the follow methods, which copy the outcome to the table model, the pane and the
 * window state. The follow methods read the current state afresh, so they can run at a signal or
 * by hand during set-up. The row limit and the label and artist filters travel both ways, and are
 * compared before they are written so that the two sides settle.
 */
#include "app/views/library_tab.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>

#include "analysis/waveform_peaks_cache.h"
#include "app/app_notifications.h"
#include "app/main_window_state.h"
#include "app/shell_models.h"
#include "app/views/import_panels.h"
#include "app/views/inspector_settings.h"
#include "app/views/library_inspector_slot.h"
#include "app/views/loading_view.h"
#include "app/views/track_drag_files.h"
#include "import/bookmark_store.h"
#include "labels/reference_curve_store.h"
#include "labels/scoring_strictness.h"
#include "import/import_session_store.h"
#include "library/library_browser_engine.h"
#include "library/library_drop.h"
#include "library/library_table_model.h"
#include "library/library_view_model.h"
#include "library/track_drag.h"
#include "library/views/library_dialogs.h"
#include "library/views/library_header.h"
#include "library/views/library_table_pane.h"
#include "library/views/library_track_table.h"
#include "platform/preferences.h"
#include "storage/artwork_cache.h"
#include "ui/area_stack.h"
#include "ui/empty_state_view.h"
#include "ui/focus_handover.h"
#include "ui/info_strip.h"
#include "watch/volume_path.h"
#include "watch/watch_folder_logic.h"

namespace quelto::app {

namespace {

const QString kAnalysingMessage =
    QStringLiteral("Analyzing your library…\nTracks will appear here as analysis completes.");
const QString kEmptyTrashMessage = QStringLiteral(
    "Recently Deleted is empty.\nRemoved tracks land here. Restore them, or empty trash in "
    "Settings → Data.");

}  // namespace

// Builds in order of need: track lists, engine, table model, pane, then the connections. The
// header and the dialogs come later still, so callbacks set up before them may touch m_header and
// m_dialogs when they run, but not while they are being set up.
LibraryTab::LibraryTab(ShellModels& models, Preferences& preferences,
                       OnboardingPage::Actions actions, import::ImportSessionStore* importSession,
                       Links links, QWidget* parent)
    : QWidget(parent),
      m_models(models),
      m_preferences(preferences),
      m_importSession(importSession),
      m_links(std::move(links))
{
    // The tracks come from the library if there is one, else from the lists in the links, else
    // from empty lists owned here. The engine and the model take references, so a list has to
    // exist in each case.
    if (m_links.library) {
        m_tracks = &m_links.library->tracks();
        m_engine = new library::LibraryBrowserEngine(*m_links.library, this);
    } else {
        if (!m_links.tracks) {
            m_emptyList = std::make_unique<library::TrackList>();
        }
        if (!m_links.trashedTracks) {
            m_emptyTrash = std::make_unique<library::TrackList>();
        }
        m_tracks = m_links.tracks ? m_links.tracks : m_emptyList.get();
        const library::TrackList* trash =
            m_links.trashedTracks ? m_links.trashedTracks : m_emptyTrash.get();
        m_engine = new library::LibraryBrowserEngine(*m_tracks, *trash, this);
    }
    // The filter state is restored before any engine signal is connected. What it changed is
    // therefore read by hand: the row limit and the ids just below, the rest by followEngine and
    // followSort further down.
    m_engine->setMountWatcher(m_links.mountWatcher);
    m_engine->setPreferences(&m_preferences);
    m_engine->restoreFilterStateOnce();
    m_model = new library::LibraryTableModel(*m_tracks, this);
    m_model->setDeletedTracks(trashList());
    m_model->setRowLimit(m_engine->tableRowLimit());
    m_model->setDisplayedIds(m_engine->displayedTrackIds(), true);
    // The table's list is the engine's, which answers for it from its rows.
    m_model->setDisplaysTrack([this](const QString& id) { return m_engine->displays(id); });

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
    // Ends the missing-files narrowing first. This happens without a library too, although no
    // track is moved then.
    paneActions.removeTracks = [this](const QStringList& ids) {
        editState([](library::LibraryFilterState& state) { state.missingScanIDs.reset(); });
        if (m_links.library) {
            auto running = m_links.library->moveTracksToRecentlyDeleted(QSet<QString>(ids.begin(), ids.end()));
            Q_UNUSED(running);
        }
    };
    // Wraps the ids in the same form as the kShowMissingTracks notice, so the pane's button and a
    // request on the bus take one path through the engine.
    paneActions.showMissing = [this](const QStringList& ids) {
        m_engine->handleShowMissingTracksNotice({{QStringLiteral("trackIDs"), ids}});
    };
    // A volume narrows the list to it; no value takes the drive filter off again.
    paneActions.narrowToVolume = [this](const std::optional<QString>& volume) {
        editState([&volume](library::LibraryFilterState& state) {
            state.unreachableVolumeFilter = volume;
        });
    };
    // The no-match notice's "Clear All Filters": as the pill row's Clear All, the user goes on
    // typing in the search field, whatever held the keyboard (a click gives the button none).
    paneActions.clearAllFilters = [this] {
        clearAllFilters();
        m_header->searchField()->setFocus(Qt::OtherFocusReason);
    };
    paneActions.dropPaths = [this](const QStringList& paths) { dropPaths(paths); };
    paneActions.revealFile = m_links.revealFile;
    paneActions.mounts = m_links.mounts;
    m_pane = new library::LibraryTablePane(*m_tracks, *m_model, importSession, paneActions, this);

    // The engine decides what is displayed and how many rows the table holds; the table's
    // paging bar and reveals raise the limit through the model.
    connect(m_engine, &library::LibraryBrowserEngine::displayedTracksChanged, this,
            &LibraryTab::followEngine);
    connect(m_engine, &library::LibraryBrowserEngine::filterStateChanged, this,
            &LibraryTab::followEngine);
    connect(m_engine, &library::LibraryBrowserEngine::tableRowLimitChanged, this,
            [this] { m_model->setRowLimit(m_engine->tableRowLimit()); });
    connect(m_model, &library::LibraryTableModel::displayedChanged, this, [this] {
        // Writes back only a limit that differs, which ends the round trip. If the paging bar
        // raises the model from 500 to 1000, the engine is set to 1000, its signal sets the model
        // to 1000 again, and this test then finds them equal.
        if (m_model->rowLimit() != m_engine->tableRowLimit()) {
            m_engine->setTableRowLimit(m_model->rowLimit());
        }
        // The row menus act on the selection: tracks a filter hid leave it; tracks past the row
        // limit are still listed and stay. An inspector with unsaved edits keeps its track, and
        // the track is selected again once it shows.
        if (MainWindowState* state = m_links.state) {
            // No value means that the selection needs no change, and nothing is written to the
            // window state.
            if (const std::optional<QSet<QString>> listed =
                    m_model->displayedAmong(state->librarySelection())) {
                // Has to come before the narrowed selection is written: that write makes the
                // inspector slot follow, and without a hold in place it would find nothing
                // selected and hide with the edits unsaved.
                if (m_inspector) {
                    m_inspector->beforeNarrowing(state->librarySelection(), *listed);
                }
                state->setLibrarySelection(*listed);
            }
            // An empty selection is required, so a track the user picked in the meantime is not
            // replaced by the held one.
            if (m_inspector && m_inspector->heldTrack() && state->librarySelection().isEmpty() &&
                m_model->displayedPosition(*m_inspector->heldTrack()) >= 0) {
                state->setLibrarySelection({*m_inspector->heldTrack()});
            }
        }
    });
    connect(m_engine, &library::LibraryBrowserEngine::sortOrderChanged, this,
            &LibraryTab::followSort);
    connect(m_engine, &library::LibraryBrowserEngine::filterStateChanged, this,
            &LibraryTab::followSort);
    connect(m_pane->table(), &library::LibraryTrackTable::sortRequested, this,
            [this](const QString& columnId, Qt::SortOrder order) {
                const library::SortDirection direction = order == Qt::AscendingOrder
                                                             ? library::SortDirection::Forward
                                                             : library::SortDirection::Reverse;
                // The clicked column goes to the front and its older entry is dropped by key,
                // whatever its direction. With Title then Artist in force, a click that asks for
                // Artist in reverse gives Artist reversed, then Title.
                library::TrackSortOrder sort{library::trackSortComparator(columnId, direction)};
                // The earlier columns break ties, as they did before the click.
                for (const library::TrackComparator& earlier : m_engine->sortOrder()) {
                    if (earlier.key != sort.front().key) {
                        sort.push_back(earlier);
                    }
                }
                m_engine->setSortOrder(sort);
            });

    library::LibraryTrackTable* table = m_pane->table();
    // Artwork needs the library's folder, so without a library the table gets no loader. The cache
    // may be lent through the links; if not, the tab makes and owns one, which has to outlive the
    // loader that refers to it.
    if (m_links.library) {
        library::ArtworkCache* cache = m_links.artworkCache;
        if (!cache) {
            m_artworkCache = std::make_unique<library::ArtworkCache>();
            cache = m_artworkCache.get();
        }
        m_artwork = new library::ArtworkLoader(*cache, m_links.library->libraryFolder(),
                                               library::decodeArtworkFile, this);
        table->setArtworkLoader(m_artwork);
        connect(m_links.library, &library::LibraryViewModel::statusOverrideChanged, this,
                [this] { m_pane->setStatusOverride(m_links.library->statusOverride()); });
        // The signal reports later changes; an override already in force has to be read once here.
        m_pane->setStatusOverride(m_links.library->statusOverride());
    }
    table->setPeaksCache(m_links.peaks);
    table->setDragFiles([this](const QStringList& ids) { return dragFiles(ids); });
    if (const std::optional<QString> stored =
            m_preferences.stringValue(library::kColumnLayoutKey.toString())) {
        table->applyColumnLayout(library::decodeColumnLayout(*stored));
    }
    connect(table, &library::LibraryTrackTable::columnLayoutEdited, this,
            [this](const QString& json) {
                m_preferences.setValue(library::kColumnLayoutKey.toString(), json);
            });
    // A layout written elsewhere (the Data pane's reset, the library reset) is shown at once;
    // applying it writes nothing back.
    connect(&m_preferences, &Preferences::changed, table, [this, table](const QString& key) {
        if (key != library::kColumnLayoutKey) {
            return;
        }
        // A key that was removed has no value, and the default columns come back; a stored text is
        // decoded as at start-up.
        const std::optional<QString> stored = m_preferences.stringValue(key);
        table->applyColumnLayout(stored ? library::decodeColumnLayout(*stored)
                                        : library::defaultColumnLayout());
    });
    // The window state holds the selection for the table and the inspector alike. An edit in the
    // table goes to the state and returns through selectionsChanged, the same way a change made
    // elsewhere arrives.
    if (MainWindowState* state = m_links.state) {
        table->setSelectedIds(state->librarySelection());
        connect(table, &library::LibraryTrackTable::selectionEdited, state,
                &MainWindowState::setLibrarySelection);
        connect(state, &MainWindowState::selectionsChanged, table,
                [table, state] { table->setSelectedIds(state->librarySelection()); });
        connect(state, &MainWindowState::playingRevealChanged, this,
                [this](const PlayingReveal& reveal) {
                    // The window state announces reveals for other tabs too; those leave this
                    // table where it is scrolled.
                    if (reveal.tab == AppTab::Library) {
                        m_pane->scrollToTrack(reveal.trackId);
                    }
                });
    }

    // The chooser is a member called at the time of the import, so another function can take its
    // place without touching the action below.
    m_chooseFolder = [this] { return chooseMusicFolder(window()); };
    // Overrides any importFolder the caller supplied. An empty path means no folder was chosen,
    // and canImport is asked after the dialog has closed, so the state at that moment decides.
    actions.importFolder = [this] {
        const QString folder = m_chooseFolder ? m_chooseFolder() : QString();
        if (!folder.isEmpty() && m_models.canImport()) {
            m_models.importFolder(folder);
        }
    };
    // Kept as a member because the onboarding page that uses the actions is made later, on first
    // need.
    m_onboardingActions = std::move(actions);
    // An empty library: the opening indicator before the first load (reading a big library
    // takes a second or more, and a blank window then looks hung), the analysing note while an
    // analysis runs, else the first-run page.
    m_emptyLibrary = new ui::AreaStack(this);
    // Must stay the first widget added: followMainArea fetches the loading page by index 0.
    m_emptyLibrary->addWidget(new LoadingView(m_emptyLibrary));
    m_analysing = new ui::EmptyStateView(kAnalysingMessage, m_emptyLibrary);
    m_emptyLibrary->addWidget(m_analysing);
    connect(&m_models, &ShellModels::tracksChanged, this, &LibraryTab::followMainArea);
    connect(&m_models, &ShellModels::analysisInFlightChanged, this, &LibraryTab::followMainArea);
    connect(m_engine, &library::LibraryBrowserEngine::filterStateChanged, this,
            &LibraryTab::followMainArea);
    connect(m_engine, &library::LibraryBrowserEngine::displayedTracksChanged, this,
            &LibraryTab::followMainArea);

    if (m_importSession) {
        // Whatever ends the missing-files prompt ends its narrowing.
        connect(m_importSession, &import::ImportSessionStore::watchMissingPromptChanged, this,
                [this] {
                    // The signal also fires when a prompt appears; the narrowing is left alone
                    // then and goes once there is no prompt.
                    if (!m_importSession->watchMissingPrompt()) {
                        editState([](library::LibraryFilterState& state) {
                            state.missingScanIDs.reset();
                        });
                    }
                });
    }
    if (m_links.bus) {
        observeRequests(*m_links.bus);
    }
    if (MainWindowState* state = m_links.state) {
        // The label and artist filters are the window's: both sides follow each other.
        connect(state, &MainWindowState::selectionsChanged, this, [this, state] {
            // followSharedFilters is in the middle of writing both sets; what the window state
            // holds at this point may be half old.
            if (m_writingSharedFilters) {
                return;
            }
            const library::LibraryFilterState& current = m_engine->filterState();
            // Selection changes raise this signal as well, so equal filters are the common case
            // and leave the engine untouched. If they differ, both sets go in with one edit.
            if (current.labelFilters != state->libraryLabelFilters() ||
                current.artistFilters != state->libraryArtistFilters()) {
                editState([state](library::LibraryFilterState& s) {
                    s.labelFilters = state->libraryLabelFilters();
                    s.artistFilters = state->libraryArtistFilters();
                });
            }
        });
        connect(m_engine, &library::LibraryBrowserEngine::filterStateChanged, this,
                &LibraryTab::followSharedFilters);
        // At the start the engine wins: the filters it restored replace those of the window state,
        // not the other way round.
        followSharedFilters();
    }
    // Tracks that leave their list leave the selection.
    connect(m_tracks, &QAbstractItemModel::modelReset, this,
            [this] { pruneSelection(library::TrackListKind::Live); });
    connect(m_tracks, &QAbstractItemModel::rowsRemoved, this,
            [this] { pruneSelection(library::TrackListKind::Live); });
    if (const library::TrackList* trash = trashList()) {
        connect(trash, &QAbstractItemModel::modelReset, this,
                [this] { pruneSelection(library::TrackListKind::Trash); });
        connect(trash, &QAbstractItemModel::rowsRemoved, this,
                [this] { pruneSelection(library::TrackListKind::Trash); });
    }
    // These changes decide between the empty pages, the trash message and the header. An edit to
    // an existing row alters none of them, so dataChanged is left out.
    for (const library::TrackList* list : {m_tracks, trashList()}) {
        if (list) {
            connect(list, &QAbstractItemModel::modelReset, this, &LibraryTab::followMainArea);
            connect(list, &QAbstractItemModel::rowsInserted, this, &LibraryTab::followMainArea);
            connect(list, &QAbstractItemModel::rowsRemoved, this, &LibraryTab::followMainArea);
        }
    }
    // Brings over what the engine settled before its signals were connected, the restored filters
    // and sort included.
    followEngine();
    followSort();

    library::LibraryHeader::Actions headerActions;
    headerActions.findNewFiles = [this] {
        auto running = m_models.rescanWatchedFolders(true);
        Q_UNUSED(running);
    };
    headerActions.importTracks = [this] {
        // A file chooser set in m_chooseFiles is used in place of the standard dialog. An empty
        // list means nothing was picked, and nothing is imported.
        const QStringList paths =
            m_chooseFiles ? m_chooseFiles() : chooseFilesAndFolders(window());
        if (!paths.isEmpty() && m_models.canImport()) {
            m_models.importPaths(paths);
        }
    };
    m_dialogs = std::make_unique<library::LibraryDialogs>(this, m_links.library, *m_engine);
    headerActions.createPlaylist = [this] { m_dialogs->askNewPlaylist(); };
    headerActions.renamePlaylist = [this](const QString& id, const QString& name) {
        m_dialogs->askRenamePlaylist(id, name);
    };
    headerActions.deletePlaylist = [this](const QString& id) { m_dialogs->askDeletePlaylist(id); };
    // Without an export link the header's action stays an empty function, instead of one that
    // would call an empty link.
    if (m_links.exportTracks) {
        headerActions.exportTracks = [this](const std::optional<QStringList>& ids,
                                            const QString& fileTag) {
            m_links.exportTracks(ids, fileTag, window());
        };
    }
    m_header = new library::LibraryHeader(*m_engine, std::move(headerActions), this);
    // One lambda serves both signals and the first fill. Qt stores its own copy of it at each
    // connect, so the local may go out of scope; it captures this by value and no local by
    // reference. The same holds for the lambdas for tags, playlists and the trash count below.
    const auto followWatch = [this] {
        m_header->setWatchState(m_models.hasWatchedFolders(), m_models.isFindingNewFiles());
        m_header->setAnalysisInFlight(m_models.isAnalysisInFlight());
    };
    connect(&m_models, &ShellModels::watchStateChanged, this, followWatch);
    connect(&m_models, &ShellModels::analysisInFlightChanged, this, followWatch);
    followWatch();
    // Tags, playlists and the trash count come from the library. Without one, the header gets none
    // of the three from here.
    if (library::LibraryViewModel* library = m_links.library) {
        const auto followTags = [this, library] {
            // The list is built anew at each change and moved into the header, so renamed and
            // removed tags need no handling of their own.
            std::vector<std::pair<QString, QString>> tags;
            for (const storage::Tag& tag : library->allTags()) {
                tags.emplace_back(tag.id.value, tag.name);
            }
            m_header->setTags(std::move(tags));
        };
        connect(library, &library::LibraryViewModel::tagsChanged, this, followTags);
        followTags();
        const auto followPlaylists = [this, library] {
            std::vector<std::pair<QString, QString>> playlists;
            for (const storage::Playlist& playlist : library->allPlaylists()) {
                playlists.emplace_back(playlist.id.value, playlist.name);
            }
            m_header->setPlaylists(std::move(playlists));
        };
        connect(library, &library::LibraryViewModel::playlistsChanged, this, followPlaylists);
        followPlaylists();
        const auto followTrash = [this, library] {
            m_header->setTrashedCount(library->trashedTracks().size());
        };
        // The three signals that can alter the number of rows; an edit to a trashed track leaves
        // the count as it is.
        connect(&library->trashedTracks(), &QAbstractItemModel::modelReset, this, followTrash);
        connect(&library->trashedTracks(), &QAbstractItemModel::rowsInserted, this, followTrash);
        connect(&library->trashedTracks(), &QAbstractItemModel::rowsRemoved, this, followTrash);
        followTrash();
    }
    // Ctrl+F from anywhere in the window while the tab shows (a hidden tab's shortcut sleeps).
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, m_header, &library::LibraryHeader::focusSearch);

    setUpRowActions();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    // The stretch of 1 gives the table all spare width, while the inspector slot keeps its own
    // fixed width.
    body->addWidget(m_pane, 1);
    // The slot needs tracks from a library and a selection from the window state. If either is
    // absent, m_inspector stays null, and for that reason the displayedChanged handler tests it.
    if (m_links.library && m_links.state) {
        inspector::TrackInspectorView::Links inspectorLinks;
        inspectorLinks.model.library = m_links.library;
        inspectorLinks.model.pool = m_links.pool;
        inspectorLinks.model.labels = m_links.labels;
        inspectorLinks.links.normalize = m_links.normalizeLink;
        inspectorLinks.links.open = m_links.openLink;
        inspectorLinks.model.revealFile = m_links.revealFile;
        inspectorLinks.model.spectrumCache = m_links.spectrumCache;
        // Has to happen before the links are moved into the slot. Later changes are followed from
        // the callback below, which waits for the view because it needs the view's model.
        readInspectorSettings(inspectorLinks, m_preferences);
        m_inspector = new LibraryInspectorSlot(
            *m_engine, *m_links.state, *m_tracks, trashList(), m_preferences,
            std::move(inspectorLinks),
            [this](inspector::TrackInspectorView& view) {
                followInspectorSettings(view.model(), m_preferences, m_links.bus);
            },
            this);
        // The table is offered first and the search field second, for when the table is not on
        // show, as with an empty-library page. The widgets are looked up when focus moves, not
        // now.
        m_inspector->setFocusSuccessor([this] {
            return ui::firstShown({m_pane->table(), m_header->searchField()});
        });
        body->addWidget(m_inspector);
    }
    column->addLayout(body, 1);
    // Files and folders dropped anywhere on the tab are taken, the header included; the search
    // field would only paste their addresses as text.
    m_pane->setDropArea(this);
    m_header->searchField()->setAcceptDrops(false);
    // Repeated at the end because the header exists by now, and its visibility is part of what
    // this decides.
    followMainArea();
}

// Defined in this file, where the types of the owned objects are complete, as deleting them
// requires.
LibraryTab::~LibraryTab() = default;

// Makes the page at the first call and returns the same one afterwards. Making it adds it to the
// stack but does not turn the stack to it; followMainArea does that.
OnboardingPage* LibraryTab::onboarding()
{
    if (!m_onboarding) {
        m_onboarding = new OnboardingPage(m_preferences, m_onboardingActions, m_emptyLibrary);
        m_emptyLibrary->addWidget(m_onboarding);
    }
    return m_onboarding;
}

// Reads m_onboarding directly, so that asking does not make the page. The pane is asked first
// because the stack keeps its current widget even while tracks cover it.
bool LibraryTab::isShowingOnboarding() const
{
    return m_pane->isShowingFirstRun() && m_onboarding &&
           m_emptyLibrary->currentWidget() == m_onboarding;
}

bool LibraryTab::isShowingAnalysingNote() const
{
    return m_pane->isShowingFirstRun() && m_emptyLibrary->currentWidget() == m_analysing;
}

// Chooses the empty-library page, the trash message and the header's visibility from the current
// state. The page goes by priority: loading before analysing, analysing before onboarding. Where
// none applies, because importing is not possible, page stays null and the pane gets no first-run
// page.
void LibraryTab::followMainArea()
{
    const library::LibraryFilterState& state = m_engine->filterState();
    const library::TrackList* trash = trashList();
    const bool trashEmpty = !trash || trash->isEmpty();
    const bool analysing = m_models.isAnalysisInFlight();
    // No live track: the empty-library pages, except on Recently Deleted, whose tracks stay
    // listed (and restorable) while nothing else is left.
    const bool loaded = !m_tracks->isEmpty() || m_models.isLibraryEmpty() || !m_models.isBound();
    QWidget* page = nullptr;
    if (!loaded) {
        page = m_emptyLibrary->widget(0);
    } else if (analysing) {
        page = m_analysing;
    } else if (m_models.canImport()) {
        // The pane shows these pages only while no track is live: with tracks, the first-run
        // page waits to be made until it can be seen.
        page = m_tracks->isEmpty() || m_onboarding ? onboarding() : m_emptyLibrary->currentWidget();
    }
    if (page) {
        m_emptyLibrary->setCurrentWidget(page);
    }
    const bool emptyPage = page && !state.selectedPlaylist.isRecentlyDeleted();
    // Hands the page over only when it changes; this method runs at many signals, most of which
    // leave the page the same.
    if (m_pane->firstRunPage() != (emptyPage ? m_emptyLibrary : nullptr)) {
        m_pane->setFirstRunPage(emptyPage ? m_emptyLibrary : nullptr);
    }
    // Asked after setFirstRunPage, because the pane's answer depends on the page it was just
    // given.
    m_emptyLibrary->setVisible(m_pane->isShowingFirstRun());
    m_pane->setEmptyScopeMessage(state.selectedPlaylist.isRecentlyDeleted() && trashEmpty
                                     ? std::optional<QString>(kEmptyTrashMessage)
                                     : std::nullopt);
    // The header stays while anything can be listed or narrowed, so the scope can change.
    const bool showMain = !m_tracks->isEmpty() || analysing || !trashEmpty ||
                          library::hasActiveFilters(state);
    // Equal values mean the header is in the wrong state: hidden although it should show, or shown
    // although it should not. isHidden reads the header's own flag, so a tab in the background
    // does not look like a hidden header. m_header is null while the constructor has not reached
    // it.
    if (m_header && m_header->isHidden() == showMain) {
        m_header->setVisible(showMain);
    }
}

ui::InfoStrip* LibraryTab::newFilesStrip() const { return m_pane->newFilesStrip(); }

ui::InfoStrip* LibraryTab::missingFilesStrip() const { return m_pane->missingFilesStrip(); }

void LibraryTab::setCurrentTrack(const std::optional<QString>& trackId, bool playing)
{
    m_model->setCurrentTrackId(trackId);
    m_model->setPlaying(playing);
}

std::optional<QSet<QString>> LibraryTab::missingScanIds() const
{
    return m_engine->filterState().missingScanIDs;
}

std::optional<QString> LibraryTab::volumeFilter() const
{
    return m_engine->filterState().unreachableVolumeFilter;
}

// Moves focus before the engine clears, because the notice disappears with the filters, and Qt
// would then choose the next widget in the focus chain. The pane's button and the bus request both
// come through here.
void LibraryTab::clearAllFilters()
{
    // The no-match notice goes with the filters: typing goes on in the search field.
    ui::passFocusFrom({m_pane->noMatches()}, m_header->searchField());
    m_engine->clearAllFilters();
}

const library::TrackList* LibraryTab::trashList() const
{
    if (m_links.library) {
        return &m_links.library->trashedTracks();
    }
    return m_links.trashedTracks ? m_links.trashedTracks : m_emptyTrash.get();
}

// The handlers reach the header and the dialogs when a notice arrives. This method runs before
// either is made, so it must not use them itself.
void LibraryTab::observeRequests(NotificationBus& bus)
{
    bus.observe(note::kClearOnscreenFilters, this, [this](const UserInfo&) { clearAllFilters(); });
    bus.observe(note::kShowMissingTracks, this, [this](const UserInfo& info) {
        m_engine->handleShowMissingTracksNotice(info);
    });
    bus.observe(note::kShowAddedTracks, this, [this](const UserInfo& info) {
        m_engine->handleShowAddedTracksNotice(info);
    });
    bus.observe(note::kApplyActionFilter, this, [this](const UserInfo& info) {
        m_engine->handleApplyActionFilterNotice(info);
    });
    // A label or artist request narrows to it alone, whatever the tab shows at the time.
    bus.observe(note::kViewTracksForLabel, this, [this](const UserInfo& info) {
        // A notice without the name is ignored. Clearing and setting happen in one edit, so the
        // table never passes through an unfiltered list. From a filter on one label and one
        // artist, a request for another label leaves just that label.
        if (const std::optional<QString> name = textEntry(info, u"labelName")) {
            editState([&name](library::LibraryFilterState& s) {
                library::clearAllFilters(s);
                s.labelFilters = {*name};
            });
        }
    });
    bus.observe(note::kViewArtistInLibrary, this, [this](const UserInfo& info) {
        if (const std::optional<QString> name = textEntry(info, u"artistName")) {
            editState([&name](library::LibraryFilterState& s) {
                library::clearAllFilters(s);
                s.artistFilters = {*name};
            });
        }
    });
    bus.observe(note::kNewPlaylist, this, [this](const UserInfo&) { m_dialogs->askNewPlaylist(); });
    bus.observe(note::kReExtractAll, this, [this](const UserInfo&) { m_dialogs->askReExtractAll(); });
}

// Writes the engine's label and artist filters to the window state; it is called only when there
// is one. Say the engine drops its artist and changes its label: after the first write the window
// has the new label but the old artist, and without the flag its signal would put that artist back
// into the engine.
void LibraryTab::followSharedFilters()
{
    MainWindowState* state = m_links.state;
    const library::LibraryFilterState& current = m_engine->filterState();
    // The first write must not read the other set back before it is written too.
    const QScopedValueRollback<bool> writing(m_writingSharedFilters, true);
    if (state->libraryLabelFilters() != current.labelFilters) {
        state->setLibraryLabelFilters(current.labelFilters);
    }
    if (state->libraryArtistFilters() != current.artistFilters) {
        state->setLibraryArtistFilters(current.artistFilters);
    }
}

// The argument names the list that changed. The shared helper weighs it against the scope in view
// and gives no value when the selection can stay, so the window state is written only for a real
// change.
void LibraryTab::pruneSelection(library::TrackListKind list)
{
    MainWindowState* state = m_links.state;
    const library::TrackList* tracks = list == library::TrackListKind::Live ? m_tracks : trashList();
    if (!state || !tracks || state->librarySelection().isEmpty()) {
        return;  // nothing to prune; spares a pass over the whole list at each reset
    }
    if (const std::optional<QSet<QString>> kept = library::pruneSelection(
            state->librarySelection(), m_engine->filterState().selectedPlaylist, list,
            [tracks](const QString& id) { return tracks->contains(id); })) {
        state->setLibrarySelection(*kept);
    }
}

void LibraryTab::followMounts()
{
    // The strips are redrawn from the new mounts first. The watcher handed over after that is the
    // one the engine already has; setting it again is what tells the engine of the change.
    m_pane->refreshStrips();
    // The drive filter reads the new table.
    m_engine->setMountWatcher(m_links.mountWatcher);
}

// Edits a copy and hands it over whole, so several changes in one edit reach the engine as one new
// state. An edit that changes nothing, such as resetting a narrowing that was not set, stops here
// and causes no refresh.
void LibraryTab::editState(const std::function<void(library::LibraryFilterState&)>& edit)
{
    library::LibraryFilterState state = m_engine->filterState();
    edit(state);
    if (!(state == m_engine->filterState())) {
        m_engine->setFilterState(state);
    }
}

// Runs for changes of the filters and of the displayed list alike, so one user action may call it
// twice; the second pass finds the ids equal and does not set them again.
void LibraryTab::followEngine()
{
    const library::LibraryFilterState& state = m_engine->filterState();
    m_pane->setVolumeFilter(state.unreachableVolumeFilter);
    m_pane->setHasActiveFilters(library::hasActiveFilters(state));
    // Goes ahead of the ids: setting those can raise displayedChanged, whose handler copies the
    // model's limit to the engine if the two differ, and an outdated limit would then overwrite
    // the engine's.
    m_model->setRowLimit(m_engine->tableRowLimit());
    // A track that came, went or moved patches the table's copy of the list: 50,000 ids copied
    // and let go per analysis result would cost more than the rest of the change.
    // The comparison after it is cheap (the same strings) and keeps the table right should
    // its list ever have missed one.
    const QStringList& ids = m_engine->displayedTrackIds();
    // No edits means the change cannot be expressed as a patch, and the comparison below then
    // leads to the full list being set.
    if (const library::DisplayedEdits* edits = m_engine->displayedEdits()) {
        m_model->patchDisplayedIds(*edits, ids);
    }
    if (m_model->displayedIds() != ids) {
        m_model->setDisplayedIds(ids, true, m_engine->displayedChange());
    }
}

// Shows the first comparator alone, as the others merely break ties: Artist reversed then Title
// gives a descending mark on Artist. An empty order or position order passes an empty column name.
void LibraryTab::followSort()
{
    // Position order shows no column as sorted; setting the indicator asks for no new sort.
    const library::TrackSortOrder& sort = m_engine->sortOrder();
    std::optional<QString> column;
    if (!m_engine->filterState().sortByPosition && !sort.empty()) {
        column = library::trackSortColumnID(sort.front());
    }
    const Qt::SortOrder order = !sort.empty() && sort.front().direction == library::SortDirection::Reverse
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    m_pane->table()->setSortIndicator(column.value_or(QString()), order);
}

// Takes drops only with a library that can import, and ignores them otherwise. The watch
// preference is read at each drop, so a change in the settings applies from the next one.
void LibraryTab::dropPaths(const QStringList& paths)
{
    if (!m_links.library || !m_models.canImport()) {
        return;
    }
    auto running = library::handleLibraryDrop(*m_links.library, paths,
                                              watch::WatchFolderLogic::watchOnImport(m_preferences));
    Q_UNUSED(running);
}

// The table calls this for the rows being dragged. The scope is read at that moment, so a drag
// from Recently Deleted looks its ids up among the trashed tracks, where the live list would not
// have them.
QStringList LibraryTab::dragFiles(const QStringList& trackIds)
{
    // The rows are those of the list the table shows: Recently Deleted has its own.
    const library::TrackList* trash = trashList();
    const library::TrackList& rows =
        trash && m_engine->filterState().selectedPlaylist.isRecentlyDeleted() ? *trash : *m_tracks;
    return trackDragFiles(rows, m_links.pool, m_links.postUnreachable, trackIds);
}

}  // namespace quelto::app
