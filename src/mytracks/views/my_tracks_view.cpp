#include "mytracks/views/my_tracks_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "inspector/views/inspector_parts.h"
#include "library/library_filter_state.h"
#include "library/library_table_model.h"
#include "library/library_table_state.h"
#include "library/library_view_model.h"
#include "library/track_list.h"
#include "library/views/library_dialogs.h"
#include "library/views/library_toolbar_controls.h"
#include "library/views/list_parts.h"
#include "mytracks/my_tracks_persistence.h"
#include "mytracks/my_tracks_texts.h"
#include "mytracks/views/my_tracks_filter_bar.h"
#include "platform/preferences.h"
#include "storage/artwork_cache.h"
#include "ui/action_button.h"
#include "ui/pill_row.h"
#include "ui/area_stack.h"
#include "ui/divider.h"
#include "ui/empty_state_view.h"
#include "ui/focus_handover.h"
#include "ui/inspector_width.h"
#include "ui/overlay_room.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/theme.h"
#include "ui/themed_text.h"

namespace quelto::mytracks {

namespace {

const QString kColumnLayoutKey = kMyTracksColumnLayoutKey.toString();

// How long the search field must rest before the list follows it.
constexpr int kSearchDebounceMs = 200;

}  // namespace

MyTracksView::MyTracksView(Links links, QWidget* parent)
    : QWidget(parent),
      m_links(std::move(links)),
      m_tracks(*m_links.tracks),
      m_library(m_links.library),
      m_preferences(*m_links.preferences)
{
    const library::TrackList& tracks = m_tracks;
    m_pipeline = std::make_unique<MyTracksPipeline>(tracks.tracks());
    m_model = std::make_unique<MyTracksTableModel>(tracks);
    m_model->setSentSource(m_links.sent);
    m_model->setDisplayedIds({});

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kSearchDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        if (m_state.debouncedSearchQuery != m_state.searchQuery) {
            applySettledSearch(m_state, m_state.searchQuery);
            scheduleRecompute();
        }
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QWidget(this);
    column->setMinimumWidth(600);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(buildFilterArea());
    stack->addWidget(new ui::Divider(column));
    stack->addWidget(buildBody(), 1);
    stack->addWidget(new ui::Divider(column));
    // The count line: small tertiary text at the right edge.
    m_count = new ui::ThemedText(QString(), ui::theme::font11(), &ui::theme::Scheme::textTertiary,
                                 column);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_count->setContentsMargins(12, 8, 12, 8);
    stack->addWidget(m_count);
    ui::OverlayRoom::markFloor(m_count);  // a floating card rests above it
    row->addWidget(column, 1);
    if (m_links.inspector) {
        row->addWidget(buildInspector());
    }

    // Ctrl+F anywhere in the window moves focus to the search field while the tab shows (a
    // hidden tab's shortcut sleeps).
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });

    connect(&tracks, &QAbstractItemModel::modelReset, this, [this] { followTracks(); });
    connect(&tracks, &QAbstractItemModel::rowsInserted, this, [this] { followTracks(); });
    connect(&tracks, &QAbstractItemModel::rowsRemoved, this, [this] { followTracks(); });
    connect(&tracks, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                // Tracks replaced in place: only their keys are made again.
                m_tracks.forEachChangedRow(first.row(), last.row(),
                                           [this](int changed) {
                                               m_pipeline->trackReplaced(changed);
                                           });
                scheduleRecompute();
            });
    if (m_library) {
        connect(m_library, &library::LibraryViewModel::playlistsChanged, this,
                &MyTracksView::followPlaylists);
    }

    attachRowMenu();
    rebuildScopePicker();
    recompute();
}

// The row menu, double click and Space of the table; the menu follows the selection for its
// label ranking.
void MyTracksView::attachRowMenu()
{
    MyTracksRowMenu::Sources sources;
    sources.tracks = &m_tracks;
    sources.library = m_library;
    sources.dialogs = m_dialogs.get();
    sources.displayedIds = [this]() -> const QStringList& { return m_displayed; };
    sources.selection = [this] { return m_selection; };
    sources.currentTrackId = [this] { return m_model->currentTrackId(); };
    m_rowMenu = new MyTracksRowMenu(std::move(m_links.rowMenu), std::move(sources), this);
    m_rowMenu->attach(*m_table);
}

MyTracksView::~MyTracksView()
{
    // The table reads the model while it goes.
    delete m_table;
    m_table = nullptr;
}

QWidget* MyTracksView::buildFilterArea()
{
    auto* area = new QWidget(this);
    auto* stack = new QVBoxLayout(area);
    stack->setContentsMargins(12, 8, 12, 8);
    stack->setSpacing(8);

    auto* toolbarRow = new QWidget(area);
    auto* toolbar = new QHBoxLayout(toolbarRow);
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->setSpacing(8);
    m_searchBox = new library::LibrarySearchBox(texts::kSearchPlaceholder, toolbarRow);
    m_search = m_searchBox->lineEdit();
    m_search->setAccessibleName(QStringLiteral("Search"));
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state.searchQuery = text;
        m_debounce.start();  // a restart drops the text waited for so far
        rebuildChips();
        m_count->setText(countText());
    });
    toolbar->addWidget(m_searchBox, 1);

    m_scope = new library::LibraryScopeButton(toolbarRow);
    m_scopeMenu = new QMenu(m_scope);
    m_scope->setMenu(m_scopeMenu);
    // Built each time it opens: the playlists as they are now.
    connect(m_scopeMenu, &QMenu::aboutToShow, this, &MyTracksView::fillScopeMenu);
    toolbar->addWidget(m_scope);
    if (m_library) {
        library::LibraryDialogs::Scope scope;
        scope.current = [this] { return m_state.selectedPlaylist; };
        scope.show = [view = QPointer<MyTracksView>(this)](const library::PlaylistSelection& to) {
            if (view) {
                view->setScope(to);
            }
        };
        m_dialogs = std::make_unique<library::LibraryDialogs>(this, m_library, std::move(scope));
    }
    toolbar->addStretch(1);
    m_export = new ui::SecondaryActionButton(texts::kExport, QStringLiteral("square.and.arrow.up"),
                                             toolbarRow);
    m_export->setToolTip(texts::kExportHelp);
    connect(m_export, &QAbstractButton::clicked, this, &MyTracksView::exportVisibleTracks);
    toolbar->addWidget(m_export);
    stack->addWidget(toolbarRow);
    reportWidthChanges(toolbarRow, [this](double width) { reportToolbarWidth(width); });

    stack->addWidget(new ui::Divider(area));
    m_filterBar = new MyTracksFilterBar(
        [this]() -> const library::LibraryFilterOptions& { return m_pipeline->options(); }, area);
    connect(m_filterBar, &MyTracksFilterBar::facetsEdited, this, &MyTracksView::setFacets);
    stack->addWidget(m_filterBar);

    // The chips in one line that scrolls sideways, without scroll bars, at most 28 high.
    m_chipsRow = new ui::PillRow(
        texts::kClearAll,
        [this] {
            QMetaObject::invokeMethod(this, [this] { clearAllFilters(); }, Qt::QueuedConnection);
        },
        area);
    m_chipsRow->setFocusSuccessor(m_search);
    stack->addWidget(m_chipsRow);
    m_chipsRow->hide();
    return area;
}

void MyTracksView::reportToolbarWidth(double width)
{
    // Reports of one layout pass reduce to the largest; the bar follows once the pass is over.
    m_reportedWidth = m_widthReportQueued ? std::max(m_reportedWidth, width) : width;
    if (m_widthReportQueued) {
        return;
    }
    m_widthReportQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        m_widthReportQueued = false;
        if (m_reportedWidth != m_filterBarWidth) {
            m_filterBarWidth = m_reportedWidth;
            m_filterBar->setWrapWidth(m_filterBarWidth);
        }
    }, Qt::QueuedConnection);
}

QWidget* MyTracksView::buildBody()
{
    auto* holder = new QWidget(this);
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_body = new ui::AreaStack(holder);
    m_tablePage = new QWidget(m_body);
    auto* tableStack = new QVBoxLayout(m_tablePage);
    tableStack->setContentsMargins(0, 0, 0, 0);
    tableStack->setSpacing(0);
    m_pagingBar = new library::FilledRow(&ui::theme::Scheme::bgSurface2,
                                         &ui::theme::Scheme::borderDefault, m_tablePage);
    m_pagingRow = new QHBoxLayout(m_pagingBar);
    m_pagingRow->setContentsMargins(12, 8, 12, 8 + 1);
    m_pagingRow->setSpacing(10);
    tableStack->addWidget(m_pagingBar);
    m_pagingBar->hide();
    m_table = new library::LibraryTrackTable(*m_model, m_tablePage);
    // A page holds at most a few hundred rows: the view's selection model can carry the ids.
    m_table->setMirrorsSelection(true);
    tableStack->addWidget(m_table, 1);
    m_body->addWidget(m_tablePage);

    if (m_links.dragFiles) {
        m_table->setDragFiles(m_links.dragFiles);
    }
    // Thumbnails load off the GUI thread; each repaints its row when it arrives.
    if (m_library) {
        library::ArtworkCache* cache = m_links.artworkCache;
        if (!cache) {
            m_artworkCache = std::make_unique<library::ArtworkCache>();
            cache = m_artworkCache.get();
        }
        m_artwork = std::make_unique<library::ArtworkLoader>(*cache, m_library->libraryFolder(),
                                                             library::decodeArtworkFile);
        m_table->setArtworkLoader(m_artwork.get());
    }
    m_table->setPeaksCache(m_links.peaks);
    // The tab keeps a column layout of its own; an unreadable one gives the defaults.
    if (const std::optional<QString> stored = m_preferences.stringValue(kColumnLayoutKey)) {
        m_table->applyColumnLayout(library::decodeColumnLayout(*stored, myTracksColumns()));
    }
    connect(m_table, &library::LibraryTrackTable::columnLayoutEdited, this,
            [this](const QString& json) { m_preferences.setValue(kColumnLayoutKey, json); });
    connect(&m_preferences, &Preferences::changed, this, [this](const QString& key) {
        // A layout written elsewhere (the Data pane's column reset) shows at once, a removed one
        // (a reset of the settings) gives the defaults; applying it writes nothing back.
        if (key != kColumnLayoutKey) {
            return;
        }
        const std::optional<QString> stored = m_preferences.stringValue(kColumnLayoutKey);
        m_table->applyColumnLayout(stored ? library::decodeColumnLayout(*stored, myTracksColumns())
                                          : library::defaultColumnLayout(myTracksColumns()));
    });
    connect(m_table, &library::LibraryTrackTable::selectionEdited, this,
            &MyTracksView::editSelection);
    connect(m_table, &library::LibraryTrackTable::sortRequested, this,
            [this](const QString& columnId, Qt::SortOrder order) {
                setSortOrder(orderAfterHeaderClick(m_state.sortOrder, columnId,
                                                   order == Qt::AscendingOrder
                                                       ? library::SortDirection::Forward
                                                       : library::SortDirection::Reverse));
            });

    m_noMatches = new library::NoMatchState(m_body);
    // As the chips row's Clear All: the user goes on typing in the search field, whatever held
    // the keyboard (a click gives the button none).
    connect(m_noMatches->button(), &ui::ActionButton::triggered, this, [this] {
        clearAllFilters();
        m_search->setFocus(Qt::OtherFocusReason);
    });
    m_body->addWidget(m_noMatches);

    m_empty = new ui::EmptyStateView(texts::kNoOwnTracks, m_body);
    m_body->addWidget(m_empty);

    stack->addWidget(m_body, 1);
    return holder;
}

QWidget* MyTracksView::buildInspector()
{
    m_inspectorSlot = new QWidget(this);
    auto* row = new QHBoxLayout(m_inspectorSlot);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new inspector::Divider(m_inspectorSlot, Qt::Vertical));
    m_laterInspector = new ui::LaterPart(m_inspectorSlot, [this, row] {
        inspector::TrackInspectorView::Links links = *m_links.inspector;
        links.onClose = [this] {
            m_inspectorHold.release();
            editSelection({});
            followInspector();  // a held track closes though nothing was selected already
        };
        m_inspector = new inspector::TrackInspectorView(std::move(links), m_inspectorSlot);
        // Discard ends a hold: the form holds nothing unsaved any more.
        connect(&m_inspector->model(), &inspector::TrackInspectorModel::draftReset, this,
                [this](bool byRepublish) {
                    if (!byRepublish && m_inspectorHold.held()) {
                        followInspector();
                    }
                });
        ui::bindInspectorWidth(m_inspector, m_preferences);
        row->addWidget(m_inspector);
        if (m_links.inspectorMade) {
            m_links.inspectorMade(*m_inspector);
        }
    });
    m_inspectorSlot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_inspectorSlot->hide();
    return m_inspectorSlot;
}

inspector::TrackInspectorView* MyTracksView::inspector()
{
    if (m_laterInspector) {
        m_laterInspector->ensure();
    }
    return m_inspector;
}

// --- state ---

void MyTracksView::setFacets(const MyTracksFacets& facets)
{
    const QString before = filterStateSignature(m_state.facets);
    applyFacets(m_state, facets);
    afterFacetsChanged(before);
}

void MyTracksView::afterFacetsChanged(const QString& oldSignature)
{
    m_filterBar->setFacets(m_state.facets);
    if (filterStateSignature(m_state.facets) == oldSignature) {
        return;
    }
    saveFacets(m_preferences, m_state.facets);
    m_state.tableRowLimit = kMyTracksPageSize;
    scheduleRecompute();
}

void MyTracksView::setScope(const library::PlaylistSelection& scope)
{
    if (m_state.selectedPlaylist == scope) {
        return;
    }
    applyScopeChange(m_state, scope);
    rebuildScopePicker();
    scheduleRecompute();
}

void MyTracksView::setSortOrder(const library::TrackSortOrder& order)
{
    applySortChange(m_state, order);
    scheduleRecompute();
}

void MyTracksView::setRowLimit(int limit)
{
    m_state.tableRowLimit = std::max(limit, 0);
    m_model->setRowLimit(m_state.tableRowLimit);
    rebuildPaging();
}

void MyTracksView::clearAllFilters()
{
    // The chips and the no-match notice go with the filters: a focus left in them would pass
    // on to whatever follows them (a paging button, with a focus ring). The search field
    // takes it, where the user goes on typing.
    ui::passFocusFrom({m_chipsRow, m_noMatches}, m_search);
    const QString before = filterStateSignature(m_state.facets);
    m_debounce.stop();
    m_searchBox->setTextQuietly(QString());
    mytracks::clearAllFilters(m_state);
    m_filterBar->setFacets(m_state.facets);
    rebuildScopePicker();
    if (filterStateSignature(m_state.facets) != before) {
        saveFacets(m_preferences, m_state.facets);
    }
    scheduleRecompute();
}

// --- selection ---

void MyTracksView::setSelection(const QSet<QString>& ids)
{
    if (m_selection == ids) {
        return;
    }
    m_selection = ids;
    m_table->setSelectedIds(ids);
    followInspector();
    if (m_links.prefetchDrag) {
        m_links.prefetchDrag(QStringList(ids.cbegin(), ids.cend()));
    }
    if (m_rowMenu) {
        m_rowMenu->selectionChanged(ids);
    }
}

void MyTracksView::submissionsChanged() { m_model->submissionsChanged(); }

void MyTracksView::editSelection(const QSet<QString>& ids)
{
    setSelection(ids);
    Q_EMIT selectionEdited(ids);
}

void MyTracksView::followInspector()
{
    if (!m_inspectorSlot) {
        return;
    }
    const std::optional<QString> id = m_inspectorHold.inspectedId(m_selection);
    const storage::Track* track = id ? m_tracks.find(*id) : nullptr;
    if (track) {
        inspector()->setTrack(*track);
        if (m_selection.isEmpty() &&
            !m_inspectorHold.keepOnlyWithEdits(m_inspector->model().hasUnsavedMetadataChanges())) {
            track = nullptr;  // the held edits were saved or discarded: nothing is selected
        }
    }
    if (!track) {
        m_inspectorHold.release();  // none held, or the held track left the library
        // Closed while it held the keyboard (Save hid the track, its close button, the track
        // removed): the keyboard goes back to the list, not along the focus chain to whatever
        // follows the inspector (the analysis card's Pause).
        ui::passFocusFrom({m_inspectorSlot}, ui::firstShown({m_table, m_search}));
        m_inspectorSlot->setVisible(false);  // the inspector's hide writes pending edits
        return;
    }
    m_inspectorSlot->setVisible(true);
}

bool MyTracksView::isInspectorShown() const
{
    return m_inspectorSlot && !m_inspectorSlot->isHidden();
}

// --- player ---

void MyTracksView::setCurrentTrack(const std::optional<QString>& trackId, bool playing)
{
    m_model->setCurrentTrackId(trackId);
    m_model->setPlaying(playing);
}

void MyTracksView::revealTrack(const QString& trackId)
{
    flush();
    const int position = m_model->displayedPosition(trackId);
    const int limit = library::rowLimitForPosition(position, m_state.tableRowLimit,
                                                   static_cast<int>(m_displayed.size()));
    if (limit != m_state.tableRowLimit) {
        setRowLimit(limit);
    }
    m_table->scrollToRowOf(trackId);
}

// --- export ---

void MyTracksView::exportVisibleTracks()
{
    if (!m_links.exportTracks) {
        return;
    }
    // What the list shows now: a pending recompute is applied first; the typed search counts
    // for the tag even before it settles.
    flush();
    m_links.exportTracks(m_displayed, exportFileTag(m_state), window());
}

// --- following the library ---

void MyTracksView::followTracks()
{
    m_pipeline->tracksChanged();
    if (const std::optional<QSet<QString>> kept = library::keptSelection(
            m_selection, [this](const QString& id) { return m_tracks.contains(id); })) {
        editSelection(*kept);
    }
    scheduleRecompute();
}

void MyTracksView::followPlaylists()
{
    QSet<QString> ids;
    for (const storage::Playlist& playlist : playlists()) {
        ids.insert(playlist.id.value);
    }
    handlePlaylistsChange(m_state, ids);
    rebuildScopePicker();
    scheduleRecompute();
}

void MyTracksView::scheduleRecompute()
{
    if (m_recomputeQueued) {
        return;
    }
    m_recomputeQueued = true;
    // Behind another tab of a shown window the list is made when the tab shows (or a reader
    // flushes): at 50,000 tracks, filtering a list nobody sees at every analysis result held the
    // window longer than the result itself.
    if (!isVisible() && window()->isVisible()) {
        return;
    }
    // A burst of one-track changes gives one recompute.
    QMetaObject::invokeMethod(this, &MyTracksView::recompute, Qt::QueuedConnection);
}

void MyTracksView::flush()
{
    if (m_recomputeQueued) {
        recompute();
    }
    m_model->flushPendingChanges();
}

void MyTracksView::recompute()
{
    m_recomputeQueued = false;
    m_displayed = m_pipeline->displayedIds(
        m_state, m_library ? m_library->playlistTrackMap() : QHash<QString, QStringList>{});
    if (m_rowMenu) {
        m_rowMenu->displayedChanged();
    }
    m_model->setDisplayedIds(m_displayed);
    m_model->setRowLimit(m_state.tableRowLimit);
    // The row menu acts on the selection: tracks a filter hid leave it; tracks past the row
    // limit are still listed and stay. An inspector with unsaved edits keeps its track, and
    // the track is selected again once it shows. The inspector takes the newest row only in
    // followInspector() below: a hold made here for edits that this very write stored (Save)
    // ends there.
    if (const std::optional<QSet<QString>> listed = m_model->displayedAmong(m_selection)) {
        if (m_inspector && isInspectorShown() && m_selection.size() == 1) {
            m_inspectorHold.beforeNarrowing(m_selection, *listed, *m_selection.cbegin(),
                                            m_inspector->model().hasUnsavedMetadataChanges());
        }
        editSelection(*listed);
    }
    if (const std::optional<QString>& held = m_inspectorHold.held();
        held && m_selection.isEmpty() && m_model->displayedPosition(*held) >= 0) {
        editSelection({*held});
    }
    std::optional<QString> column;
    if (!m_state.sortByPosition && !m_state.sortOrder.empty()) {
        column = library::trackSortColumnID(m_state.sortOrder.front());
    }
    m_table->setSortIndicator(column.value_or(QString()),
                              !m_state.sortOrder.empty() &&
                                      m_state.sortOrder.front().direction ==
                                          library::SortDirection::Reverse
                                  ? Qt::DescendingOrder
                                  : Qt::AscendingOrder);
    const int own = m_pipeline->ownWorkCount();
    if (own == 0) {
        m_body->setCurrentWidget(m_empty);
    } else if (m_displayed.isEmpty()) {
        m_noMatches->setDetail(texts::hiddenByFilters(own));
        m_body->setCurrentWidget(m_noMatches);
    } else {
        m_body->setCurrentWidget(m_tablePage);
    }
    m_count->setText(countText());
    rebuildPaging();
    rebuildChips();
    followInspector();
}

void MyTracksView::rebuildPaging()
{
    const std::vector<library::PagingButton> buttons =
        library::pagingButtons(static_cast<int>(m_displayed.size()), m_state.tableRowLimit);
    if (buttons == m_paging) {
        return;
    }
    m_paging = buttons;
    // Deleted, a button that holds the focus would leave the keyboard nowhere: the list has it.
    ui::passFocusFrom({m_pagingBar}, ui::firstShown({m_table}));
    while (QLayoutItem* item = m_pagingRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const library::PagingButton& button : buttons) {
        auto* widget = new ui::SecondaryActionButton(button.title, std::nullopt, m_pagingBar);
        const int limit = button.newLimit;
        connect(widget, &QAbstractButton::clicked, this, [this, limit] {
            // The button goes with the rebuild; the limit changes on the next turn.
            QMetaObject::invokeMethod(this, [this, limit] { setRowLimit(limit); },
                                      Qt::QueuedConnection);
        });
        m_pagingRow->addWidget(widget);
        widget->show();
    }
    m_pagingRow->addStretch(1);
    m_pagingBar->setVisible(!buttons.empty());
}

void MyTracksView::rebuildChips()
{
    const bool active = hasActiveFilters(m_state);
    m_chipsRow->setVisible(active);
    if (!active) {
        m_chipsRow->setPills({});
        return;
    }
    const auto playlistName = [this](const QString& id) -> std::optional<QString> {
        for (const storage::Playlist& playlist : playlists()) {
            if (playlist.id.value == id) {
                return playlist.name;
            }
        }
        return std::nullopt;
    };
    std::vector<ui::PillRow::Pill> pills;
    for (FilterChip& chip : activeFilterChips(m_state, playlistName)) {
        auto remove = std::move(chip.remove);
        pills.push_back({chip.symbol, chip.label, [this, remove] {
                             // Removed on the next turn: the pill goes with the rebuild.
                             QMetaObject::invokeMethod(this, [this, remove] {
                                 const library::PlaylistSelection scope = m_state.selectedPlaylist;
                                 MyTracksState next = m_state;
                                 remove(next);
                                 if (next.selectedPlaylist != scope) {
                                     setScope(next.selectedPlaylist);
                                 }
                                 setFacets(next.facets);
                             }, Qt::QueuedConnection);
                         }});
    }
    m_chipsRow->setPills(pills);
}

void MyTracksView::rebuildScopePicker()
{
    m_scope->setFace(library::scopeTitle(m_state.selectedPlaylist, playlists()),
                     !m_state.selectedPlaylist.isAllTracks());
}

void MyTracksView::fillScopeMenu()
{
    library::ScopeMenuContent content;
    content.current = m_state.selectedPlaylist;
    for (const storage::Playlist& playlist : playlists()) {
        content.playlists.emplace_back(playlist.id.value, playlist.name);
    }
    content.choose = [this](const library::PlaylistSelection& scope) { setScope(scope); };
    if (m_dialogs) {
        content.createPlaylist = [this] { m_dialogs->askNewPlaylist(); };
        content.renamePlaylist = [this](const QString& id, const QString& name) {
            m_dialogs->askRenamePlaylist(id, name);
        };
        content.deletePlaylist = [this](const QString& id) { m_dialogs->askDeletePlaylist(id); };
    }
    library::fillScopeMenu(m_scopeMenu, content);
}

QMenu* MyTracksView::scopeMenu()
{
    fillScopeMenu();
    return m_scopeMenu;
}

void MyTracksView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_hasLoadedFilterState) {
        // Once per view: a tab switch keeps the facets as they are.
        m_hasLoadedFilterState = true;
        MyTracksFacets restored = m_state.facets;
        restoreFacets(m_preferences, restored);
        setFacets(restored);
    }
    // What changed while another tab showed, before the first paint.
    if (m_recomputeQueued) {
        recompute();
    }
}

const std::vector<storage::Playlist>& MyTracksView::playlists() const
{
    static const std::vector<storage::Playlist> none;
    return m_library ? m_library->allPlaylists() : none;
}

// --- reading ---

int MyTracksView::ownWorkCount() const { return m_pipeline->ownWorkCount(); }

QString MyTracksView::countText() const
{
    return library::trackCountText(std::nullopt, hasActiveFilters(m_state),
                                   static_cast<int>(m_displayed.size()), ownWorkCount());
}

bool MyTracksView::isShowingEmptyState() const { return m_body->currentWidget() == m_empty; }
bool MyTracksView::isShowingNoMatches() const { return m_body->currentWidget() == m_noMatches; }
QString MyTracksView::noMatchDetail() const { return m_noMatches->detail(); }

QStringList MyTracksView::pagingButtonTitles() const
{
    QStringList titles;
    for (const library::PagingButton& button : m_paging) {
        titles << button.title;
    }
    return titles;
}

QStringList MyTracksView::playlistActionTitles()
{
    // The menu's plain commands, as it would open now.
    fillScopeMenu();
    QStringList titles;
    for (const QAction* action : m_scopeMenu->actions()) {
        if (!action->isSeparator() && !action->isCheckable()) {
            titles << QString(action->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
        }
    }
    return titles;
}

QStringList MyTracksView::chipLabels() const
{
    return m_chipsRow->isHidden() ? QStringList()
                                  : m_chipsRow->pillLabels() << m_chipsRow->clearAllButton()->text();
}

}  // namespace quelto::mytracks
