#include "library/views/library_table_pane.h"

#include <algorithm>
#include <memory>

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "import/import_session_store.h"
#include "library/library_table_model.h"
#include "library/library_table_state.h"
#include "library/library_table_texts.h"
#include "library/library_texts.h"
#include "library/track_list.h"
#include "library/views/library_track_table.h"
#include "library/views/list_parts.h"
#include "ui/action_button.h"
#include "ui/area_stack.h"
#include "ui/divider.h"
#include "ui/empty_state_view.h"
#include "ui/focus_handover.h"
#include "ui/info_strip.h"
#include "ui/overlay_room.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/symbols.h"
#include "ui/theme_environment.h"

namespace quelto::library {

namespace t = table_texts;
using namespace Qt::StringLiterals;

namespace {

constexpr int kPadH = 12;
constexpr int kPadV = 8;
constexpr int kSpacing = 10;

// The count line: small tertiary text at the right end.
class CountLine final : public QWidget {
public:
    using QWidget::QWidget;
    void setText(const QString& text)
    {
        if (text == m_text) {
            return;
        }
        m_text = text;
        setAccessibleName(text);
        update();
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        return {QFontMetrics(ui::theme::font11()).horizontalAdvance(m_text) + 2 * kPadH,
                QFontMetrics(ui::theme::font11()).height() + 2 * kPadV};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::SchemePtr scheme = ui::schemeFor(this);
        QPainter painter(this);
        painter.setFont(ui::theme::font11());
        painter.setPen(scheme->textTertiary);
        painter.drawText(rect().adjusted(kPadH, kPadV, -kPadH, -kPadV),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
    }

private:
    QString m_text;
};

// The drop highlight: a rounded accent outline over the whole drop area that takes no clicks.
class DropHighlight final : public QWidget {
public:
    explicit DropHighlight(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ui::schemeFor(this)->accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
    }
};

}  // namespace

LibraryTablePane::LibraryTablePane(const TrackList& library, LibraryTableModel& model,
                                   import::ImportSessionStore* session, Actions actions,
                                   QWidget* parent)
    : QWidget(parent),
      m_library(library),
      m_model(model),
      m_session(session),
      m_actions(std::move(actions))
{
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_newFiles = new ui::InfoStrip(u"plus.circle"_s, &ui::theme::Scheme::accent, t::kNewFilesFound, this);
    connect(m_newFiles->addButton(t::kLater), &QAbstractButton::clicked, this,
            [this] { m_session->setWatchImportPrompt(std::nullopt); });
    connect(m_newFiles->addButton(t::kImport), &QAbstractButton::clicked, this, [this] {
        const std::optional<import::WatchImportPrompt> prompt = m_session->watchImportPrompt();
        m_session->setWatchImportPrompt(std::nullopt);
        if (prompt && m_actions.importPaths) {
            m_actions.importPaths(prompt->filePaths);
        }
    });
    m_missingFiles = new ui::InfoStrip(u"exclamationmark.triangle"_s, &ui::theme::Scheme::warning,
                                       t::kSomeFilesMissing, this);
    const auto promptIds = [this] {
        QStringList ids;
        if (const auto& prompt = m_session->watchMissingPrompt()) {
            for (const storage::TrackId& id : prompt->trackIds) {
                ids.append(id.value);
            }
        }
        return ids;
    };
    connect(m_missingFiles->addButton(t::kShow), &QAbstractButton::clicked, this,
            [this, promptIds] {
                if (m_actions.showMissing) {
                    m_actions.showMissing(promptIds());
                }
            });
    connect(m_missingFiles->addButton(t::kRemove), &QAbstractButton::clicked, this,
            [this, promptIds] {
                const QStringList ids = promptIds();
                m_session->setWatchMissingPrompt(std::nullopt);
                if (m_actions.removeTracks) {
                    m_actions.removeTracks(ids);
                }
            });
    connect(m_missingFiles->addButton(t::kLater), &QAbstractButton::clicked, this,
            [this] { m_session->setWatchMissingPrompt(std::nullopt); });
    column->addWidget(m_newFiles);
    column->addWidget(m_missingFiles);

    m_body = new ui::AreaStack(this);
    column->addWidget(m_body, 1);

    m_tablePage = new QWidget(m_body);
    auto* tableColumn = new QVBoxLayout(m_tablePage);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(0);
    m_libraryGroup = new QWidget(m_tablePage);
    auto* groupColumn = new QVBoxLayout(m_libraryGroup);
    groupColumn->setContentsMargins(0, 0, 0, 0);
    groupColumn->setSpacing(0);
    m_permission = new ui::InfoStrip(u"lock.shield.fill"_s, &ui::theme::Scheme::error, QString(),
                                     m_libraryGroup);
    m_permission->setSecondLine(t::kPermissionAdvice);
    m_permission->setBottomLine(true);
    connect(m_permission->addButton(t::kShowInFileManager), &QAbstractButton::clicked, this,
            [this] {
                const QString path = firstDeniedPath();
                if (m_actions.revealFile && !path.isEmpty()) {
                    m_actions.revealFile(path);
                }
            });
    groupColumn->addWidget(m_permission);
    m_driveColumn = new QVBoxLayout;
    m_driveColumn->setSpacing(0);
    groupColumn->addLayout(m_driveColumn);
    tableColumn->addWidget(m_libraryGroup);

    m_pagingBar = new FilledRow(&ui::theme::Scheme::bgSurface2, &ui::theme::Scheme::borderDefault,
                                m_tablePage);
    m_pagingRow = new QHBoxLayout(m_pagingBar);
    m_pagingRow->setContentsMargins(kPadH, kPadV, kPadH, kPadV + 1);
    m_pagingRow->setSpacing(kSpacing);
    tableColumn->addWidget(m_pagingBar);

    auto* tableStack = new ui::AreaStack(m_tablePage);
    m_table = new LibraryTrackTable(m_model, tableStack);
    auto* noMatches = new NoMatchState(tableStack);
    connect(noMatches->button(), &ui::ActionButton::triggered, this, [this] {
        if (m_actions.clearAllFilters) {
            m_actions.clearAllFilters();
        }
    });
    m_noMatches = noMatches;
    m_emptyScope = new ui::EmptyStateView(QString(), tableStack);
    tableStack->addWidget(m_table);
    tableStack->addWidget(m_noMatches);
    tableStack->addWidget(m_emptyScope);
    tableColumn->addWidget(tableStack, 1);
    m_body->addWidget(m_tablePage);

    column->addWidget(new ui::Divider(this));  // the line above the count line
    auto* countLine = new CountLine(this);
    column->addWidget(countLine);
    ui::OverlayRoom::markFloor(countLine);  // a floating card rests above it
    m_countLine = countLine;

    m_dropArea = this;
    m_dropHighlight = new DropHighlight(this);

    connect(&m_model, &LibraryTableModel::displayedChanged, this, &LibraryTablePane::followDisplayed);
    m_stripsLater.setSingleShot(true);
    connect(&m_stripsLater, &QTimer::timeout, this, [this] {
        if (m_stripsStale) {
            refreshStrips();
        }
    });
    // A reload of the whole library counts the strips beside the load, off the GUI thread, with
    // the mount table of the moment the load began: a library whose drive went away has tens of
    // thousands of tracks to count.
    m_stripsPreparer = m_library.addPreparer([this]() -> PrepareJob {
        return [mounts = currentMounts(), userName = m_userName](const std::vector<storage::Track>& tracks) {
            return PreparedData(std::make_shared<StripCounts>(countStrips(tracks, mounts, userName)));
        };
    });
    // Every other change of the list adjusts the counts by the tracks it touched: a rescan that
    // finds a drive gone marks tens of thousands of tracks a slice at a time, and a pass over
    // the library per slice would cost the window a stall each time.
    connect(&m_library, &QAbstractItemModel::modelReset, this, [this] {
        if (const TrackListSplice* splice = m_library.announcedSplice()) {
            // Rows removed and inserted in place: as many removals and insertions.
            for (const QString& id : splice->removedIds) {
                followStripTrack(id, nullptr);
            }
            for (int row : splice->insertedRows) {
                const storage::Track& track = m_library.at(row);
                followStripTrack(track.id.value, &track);
            }
        } else {
            m_stripsStale = !adoptPreparedStrips();
        }
        queueStripsRefresh();
    });
    connect(&m_library, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                for (int row = first; row <= last; ++row) {
                    const storage::Track& track = m_library.at(row);
                    followStripTrack(track.id.value, &track);
                }
                queueStripsRefresh();
            });
    connect(&m_library, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                for (int row = first; row <= last; ++row) {
                    const QString& id = m_library.at(row).id.value;
                    if (m_strips.tracks.contains(id)) {
                        m_stripsLeaving.append(id);
                    }
                }
            });
    connect(&m_library, &QAbstractItemModel::rowsRemoved, this, [this] {
        for (const QString& id : std::as_const(m_stripsLeaving)) {
            followStripTrack(id, nullptr);
        }
        m_stripsLeaving.clear();
        queueStripsRefresh();
    });
    connect(&m_library, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                m_library.forEachChangedRow(topLeft.row(), bottomRight.row(), [this](int row) {
                    const storage::Track& track = m_library.at(row);
                    followStripTrack(track.id.value, &track);
                });
                queueStripsRefresh();
            });
    if (m_session) {
        connect(m_session, &import::ImportSessionStore::watchImportPromptChanged, this,
                &LibraryTablePane::followPrompts);
        connect(m_session, &import::ImportSessionStore::watchMissingPromptChanged, this,
                &LibraryTablePane::followPrompts);
    }
    followPrompts();
    refreshStrips();
    followDisplayed();
}

LibraryTablePane::~LibraryTablePane()
{
    m_library.removePreparer(m_stripsPreparer);
}

void LibraryTablePane::setFirstRunPage(QWidget* page)
{
    if (m_firstRun) {
        m_body->removeWidget(m_firstRun);
    }
    m_firstRun = page;
    if (page) {
        m_body->addWidget(page);
    }
    followBody();
}

bool LibraryTablePane::isShowingFirstRun() const
{
    return m_firstRun && m_body->currentWidget() == m_firstRun;
}

void LibraryTablePane::setEmptyScopeMessage(const std::optional<QString>& message)
{
    if (message != m_emptyScopeMessage) {
        m_emptyScopeMessage = message;
        m_emptyScope->setMessage(message.value_or(QString()));
        followDisplayed();
    }
}

bool LibraryTablePane::isShowingEmptyScope() const
{
    return static_cast<QStackedWidget*>(m_table->parentWidget())->currentWidget() == m_emptyScope;
}

void LibraryTablePane::setHasActiveFilters(bool active)
{
    if (active != m_hasActiveFilters) {
        m_hasActiveFilters = active;
        followDisplayed();
    }
}

void LibraryTablePane::setStatusOverride(const std::optional<QString>& text)
{
    if (text != m_statusOverride) {
        m_statusOverride = text;
        followDisplayed();
    }
}

void LibraryTablePane::setVolumeFilter(const std::optional<QString>& volumeName)
{
    // The strips read every track: a search or any other filter leaves them as they are.
    if (volumeName == m_volumeFilter) {
        return;
    }
    m_volumeFilter = volumeName;
    if (m_stripsStale) {
        refreshStrips();
    } else {
        showStrips();
    }
}

void LibraryTablePane::scrollToTrack(const QString& trackId)
{
    m_model.setRowLimit(rowLimitForPosition(m_model.displayedPosition(trackId), m_model.rowLimit(),
                                            m_model.displayedCount()));
    m_table->scrollToRowOf(trackId);
}

void LibraryTablePane::queueStripsRefresh()
{
    if (m_stripsRefreshQueued) {
        return;
    }
    m_stripsRefreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_stripsRefreshQueued = false;
            if (m_stripsStale) {
                refreshStripsSoon();
            } else if (m_stripsChanged) {
                showStrips();
            }
            followDisplayed();
        },
        Qt::QueuedConnection);
}

void LibraryTablePane::refreshStripsSoon()
{
    // Each count is a pass over the library. In a large one, changes that come in a burst (a
    // rescan that finds a drive gone publishes tens of thousands of marks, a slice per turn) are
    // counted at most once per gap, not once per slice.
    const bool slow = m_library.size() >= kLargeLibraryTracks;
    const qint64 since = m_stripsCounted.isValid() ? m_stripsCounted.elapsed() : kStripsCountGapMs;
    if (!slow || since >= kStripsCountGapMs) {
        m_stripsLater.stop();
        refreshStrips();
    } else if (!m_stripsLater.isActive()) {
        m_stripsLater.start(static_cast<int>(kStripsCountGapMs - since));
    }
}

bool LibraryTablePane::countsInStrips(const storage::Track& track)
{
    return track.analysisStatus == analysis::AnalysisStatus::Unreachable || isPermissionDenied(track);
}

LibraryTablePane::StripKey LibraryTablePane::stripKeyOf(const storage::Track& track)
{
    return {track.analysisStatus == analysis::AnalysisStatus::Unreachable,
            isPermissionDenied(track), track.filePath};
}

LibraryTablePane::StripCounts LibraryTablePane::countStrips(
    const std::vector<storage::Track>& tracks, const std::optional<MountTable>& mounts,
    const QString& userName)
{
    // One pass over the library picks out the tracks the strips count; the counts and the
    // drives come from those few (a pass over 50,000 tracks each cost the window a stall).
    std::vector<const storage::Track*> counted;
    for (const storage::Track& track : tracks) {
        if (countsInStrips(track)) {
            counted.push_back(&track);
        }
    }
    StripCounts counts;
    counts.mounts = mounts;
    // Sized once: a library whose drive went away counts nearly every track.
    counts.tracks.reserve(static_cast<qsizetype>(counted.size()));
    for (const storage::Track* track : counted) {
        counts.tracks.insert(track->id.value, stripKeyOf(*track));
    }
    counts.denied = permissionDeniedCount(counted);
    if (mounts) {
        counts.volumes = volumeTallies(counted, *mounts, userName);
    }
    return counts;
}

void LibraryTablePane::followStripTrack(const QString& id, const storage::Track* now)
{
    if (m_stripsStale) {
        return;  // a count of the whole list is on its way
    }
    const bool counts = now && countsInStrips(*now);
    const auto counted = m_strips.tracks.find(id);
    if (counted == m_strips.tracks.end() && !counts) {
        return;  // most changes: a track the strips never saw
    }
    const StripKey key = counts ? stripKeyOf(*now) : StripKey{};
    if (counted != m_strips.tracks.end()) {
        if (counts && *counted == key) {
            return;
        }
        tallyStripKey(*counted, -1);
        m_strips.tracks.erase(counted);
    }
    if (counts) {
        tallyStripKey(key, 1);
        m_strips.tracks.insert(id, key);
    }
    m_stripsChanged = true;
}

void LibraryTablePane::tallyStripKey(const StripKey& key, int delta)
{
    if (key.denied) {
        m_strips.denied += delta;
    }
    // The drive of a path is worked out with the table the counts were made with; a new table
    // has them counted again (refreshStrips()).
    if (!key.unreachable || !m_strips.mounts) {
        return;
    }
    const std::optional<watch::VolumeRoot> root =
        watch::VolumePath::volumeRoot(key.filePath, *m_strips.mounts, m_userName);
    if (!root) {
        return;
    }
    watch::UnreachableGroup& group = m_strips.volumes[root->path];
    if (group.rootPath.isEmpty()) {
        group = watch::UnreachableGroup{root->name, root->path, 0};
    }
    group.trackCount += delta;
    if (group.trackCount <= 0) {
        m_strips.volumes.remove(root->path);
    }
}

QString LibraryTablePane::firstDeniedPath() const
{
    if (m_strips.denied <= 0) {
        return {};
    }
    const std::vector<storage::Track>& tracks = m_library.tracks();
    const auto first = std::find_if(tracks.begin(), tracks.end(),
                                    [](const storage::Track& track) { return isPermissionDenied(track); });
    return first != tracks.end() ? first->filePath : QString();
}

std::optional<MountTable> LibraryTablePane::currentMounts() const
{
    return m_actions.mounts ? std::optional(m_actions.mounts()) : std::nullopt;
}

bool LibraryTablePane::adoptPreparedStrips()
{
    const auto prepared =
        std::static_pointer_cast<StripCounts>(m_library.preparedFor(m_stripsPreparer));
    // A drive that came or went while the list loaded: the strips count again.
    if (!prepared || prepared->mounts != currentMounts()) {
        return false;
    }
    // What the strips counted before goes back with the prepared data, which the list frees
    // off the GUI thread.
    std::swap(m_strips, *prepared);
    showStrips();
    return true;
}

void LibraryTablePane::refreshStrips()
{
    m_strips = countStrips(m_library.tracks(), currentMounts(), m_userName);
    m_stripsStale = false;
    m_stripsCounted.start();
    showStrips();
}

void LibraryTablePane::showStrips()
{
    m_stripsChanged = false;
    if (m_strips.denied > 0) {
        m_permission->setText(permissionDeniedText(m_strips.denied));
    }
    m_permission->setVisible(m_strips.denied > 0);

    std::vector<watch::UnreachableGroup> groups;
    if (m_strips.mounts) {
        groups = disconnectedVolumeGroups(m_strips.volumes, *m_strips.mounts);
    }
    // Most list changes (an analysis result, an edit) leave the drives as they were, and a
    // rescan that finds more of a drive's tracks missing changes only its count: the strips
    // stay, so the pane is neither laid out again nor painted more than their text.
    const auto sameDrive = [](const watch::UnreachableGroup& a, const watch::UnreachableGroup& b) {
        return a.rootPath == b.rootPath && a.volumeName == b.volumeName;
    };
    if (m_volumeFilter == m_stripsVolumeFilter && m_driveStrips.size() == groups.size() &&
        std::equal(groups.begin(), groups.end(), m_driveGroups.begin(), m_driveGroups.end(), sameDrive)) {
        for (size_t i = 0; i < groups.size(); ++i) {
            if (groups[i].trackCount != m_driveGroups[i].trackCount) {
                m_driveStrips[i]->setText(driveDisconnectedText(groups[i].volumeName, groups[i].trackCount));
            }
        }
        m_driveGroups = std::move(groups);
        followBody();
        return;
    }
    m_stripsVolumeFilter = m_volumeFilter;
    // The strips are made anew ("Show Tracks" becomes "Show All"): the button a click or the
    // keyboard gave the focus to hands it to its drive's new button, else to the list, rather
    // than to nothing when it is deleted.
    const ui::RowFocus focus(m_libraryGroup, driveStripEntries());
    for (ui::InfoStrip* strip : m_driveStrips) {
        strip->hide();
        strip->deleteLater();
    }
    m_driveStrips.clear();
    m_driveGroups = std::move(groups);
    for (const watch::UnreachableGroup& group : m_driveGroups) {
        auto* strip = new ui::InfoStrip(u"externaldrive.badge.xmark"_s, &ui::theme::Scheme::warning,
                                        driveDisconnectedText(group.volumeName, group.trackCount),
                                        m_libraryGroup);
        strip->setSecondLine(t::kDriveAdvice);
        strip->setBottomLine(true);
        const bool narrowed = isNarrowedToVolume(m_volumeFilter, group.volumeName);
        QAbstractButton* button = strip->addButton(narrowed ? t::kShowAll : t::kShowTracks);
        const QString name = group.volumeName;
        connect(button, &QAbstractButton::clicked, this, [this, narrowed, name] {
            if (m_actions.narrowToVolume) {
                m_actions.narrowToVolume(narrowed ? std::nullopt : std::optional<QString>(name));
            }
        });
        m_driveColumn->addWidget(strip);
        strip->show();  // at once, not a turn later: the focus may go on to its button
        m_driveStrips.push_back(strip);
    }
    followBody();
    focus.handOn(driveStripEntries(), ui::firstShown({m_table}));
}

QList<ui::RowEntry> LibraryTablePane::driveStripEntries() const
{
    QList<ui::RowEntry> entries;
    for (std::size_t i = 0; i < m_driveStrips.size() && i < m_driveGroups.size(); ++i) {
        const QList<QAbstractButton*> buttons =
            m_driveStrips[i]->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
        entries.append({m_driveGroups[i].rootPath, nullptr,
                        buttons.isEmpty() ? nullptr : buttons.front()});
    }
    return entries;
}

void LibraryTablePane::followPrompts()
{
    m_newFiles->setVisible(m_session && m_session->watchImportPrompt());
    m_missingFiles->setVisible(m_session && m_session->watchMissingPrompt());
}

void LibraryTablePane::followBody()
{
    const bool firstRun = m_firstRun && m_library.isEmpty();
    m_body->setCurrentWidget(firstRun ? m_firstRun : m_tablePage);
    m_libraryGroup->setVisible(!m_library.isEmpty());
}

void LibraryTablePane::followDisplayed()
{
    const int displayed = m_model.displayedCount();
    const bool emptyScope = displayed == 0 && m_emptyScopeMessage.has_value();
    const bool noMatches = displayed == 0 && m_hasActiveFilters && !emptyScope;
    auto* stack = static_cast<QStackedWidget*>(m_table->parentWidget());
    stack->setCurrentWidget(emptyScope  ? static_cast<QWidget*>(m_emptyScope)
                            : noMatches ? m_noMatches
                                        : static_cast<QWidget*>(m_table));
    static_cast<NoMatchState*>(m_noMatches)->setDetail(hiddenByFiltersText(m_library.size()));
    const bool paging = !noMatches && displayed > m_model.rowLimit();
    if (!paging) {
        // The bar goes: a focus on its button (a click gives it one) goes on in the list.
        ui::passFocusFrom({m_pagingBar}, ui::firstShown({m_table}));
    }
    rebuildPaging();
    m_pagingBar->setVisible(paging);
    static_cast<CountLine*>(m_countLine)
        ->setText(trackCountText(m_statusOverride, m_hasActiveFilters, displayed, m_library.size()));
    followBody();
}

void LibraryTablePane::rebuildPaging()
{
    std::vector<PagingButton> buttons = pagingButtons(m_model.displayedCount(), m_model.rowLimit());
    // The same buttons again (a change that kept the count's page): the bar stays as it is.
    if (buttons == m_pagingButtons && m_pagingRow->count() > 0) {
        return;
    }
    // As many buttons as before (a track came or went): they take their new titles, which
    // costs no new widgets and no new layout of the bar.
    const QList<QPushButton*> shown = m_pagingBar->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    if (m_pagingRow->count() > 0 && shown.size() == static_cast<qsizetype>(buttons.size())) {
        for (qsizetype i = 0; i < shown.size(); ++i) {
            shown[i]->setText(buttons[static_cast<std::size_t>(i)].title);
        }
        m_pagingButtons = std::move(buttons);
        return;
    }
    m_pagingButtons = std::move(buttons);
    // Deleted, a button that holds the focus would leave the keyboard nowhere: the list has it.
    ui::passFocusFrom({m_pagingBar}, ui::firstShown({m_table}));
    while (QLayoutItem* item = m_pagingRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_pagingRow->addStretch(1);
    for (std::size_t i = 0; i < m_pagingButtons.size(); ++i) {
        auto* button = new QPushButton(m_pagingButtons[i].title, m_pagingBar);
        button->setFont(ui::theme::font12());
        ui::addPointingHandCursor(button);
        connect(button, &QAbstractButton::clicked, this, [this, i] {
            // Queued: the button may go away with the bar it sits in. Its limit is read then,
            // as its title may have changed since the bar was made.
            QMetaObject::invokeMethod(
                this,
                [this, i] {
                    if (i < m_pagingButtons.size()) {
                        m_model.setRowLimit(m_pagingButtons[i].newLimit);
                    }
                },
                Qt::QueuedConnection);
        });
        m_pagingRow->addWidget(button);
    }
}

QStringList LibraryTablePane::pagingButtonTitles() const
{
    QStringList titles;
    if (m_pagingBar->isHidden()) {
        return titles;
    }
    for (const QPushButton* button : m_pagingBar->findChildren<QPushButton*>()) {
        titles.append(button->text());
    }
    return titles;
}

QString LibraryTablePane::countText() const { return static_cast<CountLine*>(m_countLine)->text(); }

bool LibraryTablePane::isShowingNoMatches() const
{
    return static_cast<QStackedWidget*>(m_table->parentWidget())->currentWidget() == m_noMatches;
}

QString LibraryTablePane::noMatchDetail() const
{
    return static_cast<NoMatchState*>(m_noMatches)->detail();
}

bool LibraryTablePane::isDropHighlighted() const { return m_dropHighlight->isVisible(); }

QStringList LibraryTablePane::localPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        // Remote places (smb://, sftp://, http:) are not the user's local files.
        if (url.isLocalFile() && url.host().isEmpty()) {
            paths.append(url.toLocalFile());
        }
    }
    return paths;
}

void LibraryTablePane::setDropArea(QWidget* area)
{
    if (!area || area == m_dropArea) {
        return;
    }
    if (m_dropArea != this) {
        m_dropArea->removeEventFilter(this);
    }
    m_dropArea = area;
    const bool own = area == this;
    // The pane itself lets drags pass to the area, which takes them everywhere inside it.
    setAcceptDrops(own);
    if (!own) {
        area->setAcceptDrops(true);
        area->installEventFilter(this);
    }
    m_dropHighlight->setParent(area);
    setDropHighlight(false);
}

bool LibraryTablePane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dropArea && m_dropArea != this) {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove:
                takeDrag(static_cast<QDragMoveEvent*>(event));
                return true;
            case QEvent::DragLeave:
                setDropHighlight(false);
                return true;
            case QEvent::Drop:
                takeDrop(static_cast<QDropEvent*>(event));
                return true;
            case QEvent::Resize:
                m_dropHighlight->setGeometry(m_dropArea->rect());
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LibraryTablePane::dragEnterEvent(QDragEnterEvent* event) { takeDrag(event); }

void LibraryTablePane::dragMoveEvent(QDragMoveEvent* event) { takeDrag(event); }

void LibraryTablePane::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropHighlight(false);
    QWidget::dragLeaveEvent(event);
}

void LibraryTablePane::dropEvent(QDropEvent* event) { takeDrop(event); }

bool LibraryTablePane::isOwnRowDrag(const QDropEvent& event) const
{
    if (LibraryTrackTable::isRowDrag(*event.mimeData())) {
        return true;
    }
    const auto* source = qobject_cast<const QWidget*>(event.source());
    return source && (source == m_dropArea || m_dropArea->isAncestorOf(source));
}

void LibraryTablePane::takeDrag(QDragMoveEvent* event)
{
    // The table's own rows (a small click-drag ending over the list) are no import: a row of
    // Recently Deleted would be revived by it.
    if (!event->mimeData()->hasUrls() || localPaths(event->mimeData()->urls()).isEmpty() ||
        isOwnRowDrag(*event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setDropHighlight(true);
}

void LibraryTablePane::takeDrop(QDropEvent* event)
{
    setDropHighlight(false);
    const QStringList paths = localPaths(event->mimeData()->urls());
    if (paths.isEmpty() || isOwnRowDrag(*event)) {
        event->ignore();
        return;
    }
    // Accepted at once; the folder test and the import run afterwards.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (m_actions.dropPaths) {
        m_actions.dropPaths(paths);
    }
}

void LibraryTablePane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_dropArea == this) {
        m_dropHighlight->setGeometry(rect());
    }
}

void LibraryTablePane::setDropHighlight(bool shown)
{
    m_dropHighlight->setGeometry(m_dropArea->rect());
    m_dropHighlight->setVisible(shown);
    if (shown) {
        m_dropHighlight->raise();
    }
}

}  // namespace quelto::library
