/*
 * Fills the menu bar with its actions and keeps their titles, enablement and checkmarks in step
 * with the library, the focus widget, the player and the preferences. The constructor builds the
 * five menus first, because the refresh methods dereference the action pointers that the build
 * methods store. Handlers act through the references and callbacks in the context, and a refresh
 * then reads the resulting state back instead of trusting the checkmark Qt has just flipped. View
 * and Help have no refresh method, as nothing in them changes after they are built.
 */
#include "app/views/app_menus.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QWidget>

#include "app/app_links.h"
#include "app/app_notifications.h"
#include "app/help_documents.h"
#include "app/shell_models.h"
#include "app/updater_controller.h"
#include "app/views/shell_texts.h"
#include "playback/playback_controls.h"
#include "playback/playback_values.h"
#include "platform/preferences.h"
#include "settings/keys.h"

namespace quelto::app {

namespace {

using namespace Qt::StringLiterals;
using playback::bandEdgeLabel;
using playback::ChannelMode;
using playback::formatLufs;
using playback::PlaybackBand;
using playback::PlaybackControls;
using playback::RepeatMode;

// Stands in when no target is stored. It must equal the raw text of one of
// loudnessTargetChoices(), because refreshPlayback compares the two as strings to find the item to
// check.
constexpr auto kDefaultLoudnessTarget = "-14"_L1;

// The handler is moved into the connection and called without the checked value that triggered
// carries. The menu is the connection's context object, so the handler is dropped with the menu.
// An empty key sequence leaves the action without a shortcut.
template <class Handler>
QAction* addItem(QMenu* menu, QStringView title, Handler handler, const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(title.toString());
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
    }
    QObject::connect(action, &QAction::triggered, menu,
                     [handler = std::move(handler)] { handler(); });
    return action;
}

// Qt flips the checkmark of a checkable action on every trigger, and the handler is not told the
// new value. A menu using this has to set the checkmark again from the real state afterwards.
template <class Handler>
QAction* addToggle(QMenu* menu, QStringView title, Handler handler)
{
    QAction* action = addItem(menu, title, std::move(handler));
    action->setCheckable(true);
    return action;
}

// Calls `fn` when it is set.
auto callIfSet(const std::function<void()>& fn)
{
    // The function is copied, so replacing the context's member later has no effect on the item.
    // With an empty function the item does nothing when triggered.
    return [fn] {
        if (fn) {
            fn();
        }
    };
}

// Marks an item that belongs to the main window alone: it works on that window (its library or
// its size), so the other windows do not answer its key.
constexpr const char* kMainWindowOnly = "queltoMainWindowOnly";

// The mark is a dynamic property on the action itself, which applicationWideActions reads later,
// so no separate list has to be kept in step.
void keepInMainWindow(QAction* action) { action->setProperty(kMainWindowOnly, true); }

// Every item of `menu` and of its submenus, in menu order.
void collectItems(const QMenu* menu, QList<QAction*>& items)
{
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (action->isSeparator()) {
            continue;
        }
        // An action that opens a submenu is not collected itself; its place in the list is taken
        // by the submenu's own items.
        if (const QMenu* sub = action->menu()) {
            collectItems(sub, items);
        } else {
            items.append(action);
        }
    }
}

// The focus widget's own editing slot (copy(), paste()...), when it has one.
bool focusHasSlot(const char* signature)
{
    // The lookup needs the full signature with its parentheses, such as "copy()", and gives -1
    // when the widget's class has no such method. Without a focus widget the answer is false.
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus->metaObject()->indexOfMethod(signature) >= 0;
}

}  // namespace

const QList<LoudnessTargetChoice>& loudnessTargetChoices()
{
    // Built once on the first call, so the returned reference stays valid. The order matters: the
    // position of a choice here is also the position of its item in m_loudnessTargets.
    static const QList<LoudnessTargetChoice> choices{
        {u"-12"_s, -12}, {u"-14"_s, -14}, {u"-16"_s, -16}, {u"-18"_s, -18}};
    return choices;
}

AppMenus::AppMenus(Context context, QMenuBar* bar, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_bar(bar)
{
    m_file = bar->addMenu(texts::kFileMenu.toString());
    m_edit = bar->addMenu(texts::kEditMenu.toString());
    m_view = bar->addMenu(texts::kViewMenu.toString());
    m_playback = bar->addMenu(texts::kPlaybackMenu.toString());
    m_help = bar->addMenu(texts::kHelpMenu.toString());
    buildFile();
    buildEdit();
    buildView();
    buildPlayback();
    buildHelp();
    connect(m_file, &QMenu::aboutToShow, this, &AppMenus::refreshFile);
    connect(m_edit, &QMenu::aboutToShow, this, &AppMenus::refreshEdit);
    connect(m_playback, &QMenu::aboutToShow, this, &AppMenus::refreshPlayback);
    // The player can change without the menu being opened, for example when a track ends, so its
    // items are also refreshed on its own signal.
    connect(&m_context.playback, &PlaybackControls::stateChanged, this, &AppMenus::refreshPlayback);
    // The File items' shortcuts work while the menu is closed: their enablement follows the
    // library as it opens, loads and scans.
    ShellModels& models = m_context.models;
    connect(&models, &ShellModels::tracksChanged, this, &AppMenus::refreshFile);
    connect(&models, &ShellModels::watchStateChanged, this, &AppMenus::refreshFile);
    connect(&models, &ShellModels::importSheetVisibilityChanged, this, &AppMenus::refreshFile);
    // The first refresh gives the solo band items their titles, which are empty until then, and
    // sets every initial checkmark.
    refresh();
}

void AppMenus::refresh()
{
    refreshFile();
    refreshEdit();
    refreshPlayback();
}

QList<QAction*> AppMenus::applicationWideActions() const
{
    // Read from the menus themselves, so an item added to a menu is lent with the others.
    QList<QAction*> items;
    // The menu bar holds one action per menu, and each leads to the menu behind it.
    const QList<QAction*> menus = m_bar->actions();
    for (QAction* entry : menus) {
        if (const QMenu* menu = entry->menu()) {
            collectItems(menu, items);
        }
    }
    // The same QAction objects are returned, not copies, so enablement set by a refresh applies in
    // every window they are added to.
    items.removeIf([](const QAction* action) { return action->property(kMainWindowOnly).toBool(); });
    return items;
}

void AppMenus::buildFile()
{
    // Capturing this local reference by reference is sound: the lambdas refer to the bus itself,
    // which has to outlive the menu items.
    NotificationBus& bus = m_context.bus;
    m_libraryActions << addItem(
        m_file, texts::kNewPlaylist, [&bus] { bus.post(note::kNewPlaylist); },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    m_libraryActions << addItem(
        m_file, texts::kNewLabel, [&bus] { bus.post(note::kNewLabel); },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    m_importFolder = addItem(
        m_file, texts::kImportFolder,
        [this] {
            // The conditions are tested again when the item is triggered, since its enablement
            // dates from the last refresh.
            if (!m_context.hasFocusedLibrary() || !m_context.models.canImport() ||
                !m_context.chooseImportPaths) {
                return;
            }
            const QStringList paths = m_context.chooseImportPaths();
            if (!paths.isEmpty()) {
                m_context.models.importPaths(paths);
            }
        },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    keepInMainWindow(m_importFolder);
    m_findNewFiles = addItem(
        m_file, texts::kFindNewFiles,
        [this] {
            // A search already running is not started a second time, even if the item has not been
            // disabled yet.
            if (m_context.hasFocusedLibrary() && !m_context.models.isFindingNewFiles()) {
                (void)m_context.models.rescanWatchedFolders(true);
            }
        },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    keepInMainWindow(m_findNewFiles);
    m_file->addSeparator();
    const std::pair<QStringView, std::function<void()>> exports[] = {
        {texts::kExportTracks, m_context.exportTracks},
        {texts::kExportLabels, m_context.exportLabels},
        {texts::kExportSubmissions, m_context.exportSubmissions},
        {texts::kExportPlaylists, m_context.exportPlaylists},
    };
    for (const auto& [title, run] : exports) {
        QAction* item = addItem(m_file, title, callIfSet(run));
        // An export without a function stays out of m_libraryActions. If it were added,
        // refreshFile would enable it as soon as the library opens.
        if (run) {
            m_libraryActions << item;
        } else {
            item->setEnabled(false);
        }
    }
    m_file->addSeparator();
    // The standard key depends on the platform; where it has no binding, the sequence is empty and
    // addItem sets no shortcut.
    m_quit = addItem(m_file, texts::kQuit, callIfSet(m_context.quit), QKeySequence::Quit);
    m_quit->setMenuRole(QAction::QuitRole);
}

void AppMenus::refreshFile()
{
    // An unset callback counts as no open library, which disables everything this method controls.
    const bool focused = m_context.hasFocusedLibrary && m_context.hasFocusedLibrary();
    ShellModels& models = m_context.models;
    // Without the open library (the recovery screen) there is nothing to add to or export.
    for (QAction* action : std::as_const(m_libraryActions)) {
        action->setEnabled(focused);
    }
    m_importFolder->setEnabled(focused && models.canImport());
    // While a search runs the item shows the "finding" title and is disabled; a later refresh
    // restores both.
    const bool finding = focused && models.isFindingNewFiles();
    m_findNewFiles->setText((finding ? texts::kFindingNewFiles : texts::kFindNewFiles).toString());
    m_findNewFiles->setEnabled(focused && models.hasWatchedFolders() && !finding);
}

void AppMenus::buildEdit()
{
    // The signatures serve two purposes: refreshEdit looks them up whole, and the handler below
    // cuts them at the parenthesis.
    const std::pair<QStringView, const char*> editing[] = {
        {texts::kCut, "cut()"},
        {texts::kCopy, "copy()"},
        {texts::kPaste, "paste()"},
        {texts::kSelectAll, "selectAll()"},
    };
    for (const auto& [title, signature] : editing) {
        QAction* action = addItem(m_edit, title, [signature = QByteArray(signature)] {
            if (QWidget* focus = QApplication::focusWidget()) {
                // invokeMethod wants the bare name, so "selectAll()" is cut at index 9 to
                // "selectAll". The target is whichever widget has the focus at that moment.
                QMetaObject::invokeMethod(focus,
                                          signature.left(signature.indexOf('(')).constData());
            }
        });
        // Kept on the action so that refreshEdit can test the focus widget for the same slot.
        action->setData(QByteArray(signature));
        m_editActions.append(action);
    }
    m_edit->addSeparator();
    m_settings = addItem(m_edit, texts::kSettingsItem, callIfSet(m_context.openSettings),
                         QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settings->setMenuRole(QAction::PreferencesRole);
}

void AppMenus::refreshEdit()
{
    // Enablement depends on the slot existing, not on a selection or the clipboard: Copy is
    // enabled in a text field with nothing selected.
    for (QAction* action : std::as_const(m_editActions)) {
        action->setEnabled(focusHasSlot(action->data().toByteArray().constData()));
    }
}

void AppMenus::buildView()
{
    NotificationBus& bus = m_context.bus;
    addItem(
        m_view, texts::kStatisticsItem, [&bus] { bus.post(note::kOpenStatistics); },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    m_view->addSeparator();
    keepInMainWindow(addItem(m_view, texts::kFullScreen, callIfSet(m_context.toggleFullScreen),
                             QKeySequence::FullScreen));
}

void AppMenus::buildPlayback()
{
    PlaybackControls& player = m_context.playback;
    // Not stored in a member, so no refresh disables it, unlike Previous and Next.
    addItem(m_playback, texts::kPlayPause, [&player] { player.togglePlayPause(); });
    m_previous = addItem(m_playback, texts::kPreviousTrack, [&player] { player.playPrevious(); });
    m_next = addItem(m_playback, texts::kNextTrack, [&player] { player.playNext(); });
    // Loop, loudness, solo and channel toggles always perform their action, whatever the
    // checkmark said; the menu then shows the player's state again. Only Shuffle passes the
    // new value on.
    const auto repeat = [&player](RepeatMode mode) {
        // The mode is captured by value because the parameter is gone by the time the item is
        // triggered.
        return [&player, mode] { player.setRepeatMode(mode); };
    };
    m_loopSection = addToggle(m_playback, texts::kLoopSection, repeat(RepeatMode::Section));
    m_loopTrack = addToggle(m_playback, texts::kLoopTrack, repeat(RepeatMode::Track));
    m_loopAll = addToggle(m_playback, texts::kLoopAll, repeat(RepeatMode::All));
    m_loopOff = addToggle(m_playback, texts::kLoopOff, repeat(RepeatMode::Off));
    m_shuffle = m_playback->addAction(texts::kShuffle.toString());
    m_shuffle->setCheckable(true);
    // Connected directly because addItem would drop the checked value that setShuffle needs.
    connect(m_shuffle, &QAction::triggered, this, [&player](bool on) { player.setShuffle(on); });
    m_playback->addSeparator();

    // Only the switch is stored as off. The chosen target stays in the preferences.
    m_loudnessOff = addToggle(m_playback, texts::kLoudnessOff, [this] {
        m_context.preferences.setValue(settings::kMatchLoudness.toString(), false);
        m_context.playback.applyLoudnessMatching();
    });
    for (const LoudnessTargetChoice& choice : loudnessTargetChoices()) {
        m_loudnessTargets.append(
            addToggle(m_playback, formatLufs(choice.lufs),
                      [this, raw = choice.raw] { chooseLoudnessTarget(raw); }));
    }
    m_playback->addSeparator();

    // The index ties each item to a band of the player: it is passed to toggleSoloBand and used
    // again in refreshPlayback. Titles come from that refresh.
    for (int index = 0; index < 6; ++index) {
        m_soloBands.append(
            addToggle(m_playback, QString(), [&player, index] { player.toggleSoloBand(index); }));
    }
    m_playback->addSeparator();

    const auto channel = [&player](ChannelMode mode) {
        return [&player, mode] { player.setChannelMode(mode); };
    };
    m_mono = addToggle(m_playback, texts::kMono, channel(ChannelMode::Mono));
    m_side = addToggle(m_playback, texts::kSide, channel(ChannelMode::Side));
    m_phone = addToggle(m_playback, texts::kPhone, channel(ChannelMode::Phone));

    // Taken after the last item is added, so new items belong above this line. The queued refresh
    // runs after the handler and after Qt's own flip: clicking the checked Loop Track item
    // unchecks it, and if the player is still in that mode the refresh checks it again.
    const QList<QAction*> all = m_playback->actions();
    for (QAction* action : all) {
        connect(action, &QAction::triggered, this, &AppMenus::refreshPlayback,
                Qt::QueuedConnection);
    }
}

void AppMenus::chooseLoudnessTarget(const QString& raw)
{
    // Both values are stored before the player is told to apply them, so it is never asked to act
    // on a half-written choice.
    m_context.preferences.setValue(settings::kMatchLoudness.toString(), true);
    m_context.preferences.setValue(settings::kLoudnessTarget.toString(), raw);
    m_context.playback.applyLoudnessMatching();
}

void AppMenus::refreshPlayback()
{
    const PlaybackControls& player = m_context.playback;
    const bool current = player.hasCurrentTrack();
    const RepeatMode repeat = player.repeatMode();
    const ChannelMode channel = player.channelMode();

    m_previous->setEnabled(player.hasActiveTrack());
    m_next->setEnabled(player.hasActiveTrack());
    // Looping a section also needs a known length; a duration of 0 keeps the item disabled.
    m_loopSection->setEnabled(current && player.duration() > 0);
    m_loopTrack->setEnabled(current);
    m_loopAll->setEnabled(current);
    // setChecked emits toggled but not triggered, so updating the checkmarks here runs no handler
    // and cannot loop back into the player.
    m_loopSection->setChecked(repeat == RepeatMode::Section);
    m_loopTrack->setChecked(repeat == RepeatMode::Track);
    m_loopAll->setChecked(repeat == RepeatMode::All);
    m_loopOff->setChecked(repeat == RepeatMode::Off);
    // Shuffle is disabled while a section or a single track repeats, but its checkmark still shows
    // the player's setting.
    m_shuffle->setEnabled(current && repeat != RepeatMode::Section && repeat != RepeatMode::Track);
    m_shuffle->setChecked(player.isShuffleOn());

    const Preferences& prefs = m_context.preferences;
    // With nothing stored, matching counts as off and Loudness Off is checked.
    const bool matching = prefs.boolValue(settings::kMatchLoudness.toString()).value_or(false);
    const QString target = prefs.stringValue(settings::kLoudnessTarget.toString())
                               .value_or(QString(kDefaultLoudnessTarget));
    m_loudnessOff->setChecked(!matching);
    for (qsizetype i = 0; i < m_loudnessTargets.size(); ++i) {
        // With matching on and no stored target, the text is "-14" and the item at index 1 is
        // checked. A stored text that equals none of the choices, such as "-15", leaves them all
        // unchecked.
        m_loudnessTargets[i]->setChecked(matching && target == loudnessTargetChoices()[i].raw);
    }

    const QList<PlaybackBand> bands = player.soloBands();
    const QSet<int> soloed = player.soloBandIndices();
    for (int i = 0; i < m_soloBands.size(); ++i) {
        // value() returns a default band when the player reports fewer bands than there are items,
        // so the index cannot run past the list.
        const PlaybackBand band = bands.value(i);
        m_soloBands[i]->setText(
            texts::soloBandTitle(bandEdgeLabel(band.low), bandEdgeLabel(band.high)));
        m_soloBands[i]->setEnabled(current);
        m_soloBands[i]->setChecked(soloed.contains(i));
    }

    m_mono->setEnabled(current);
    m_side->setEnabled(current);
    m_phone->setEnabled(current);
    m_mono->setChecked(channel == ChannelMode::Mono);
    m_side->setChecked(channel == ChannelMode::Side);
    m_phone->setChecked(channel == ChannelMode::Phone);
}

void AppMenus::buildHelp()
{
    // The pointer is kept, not the text, so the name must live as long as the menu, as a constant
    // does. The callback is read from the context at each click.
    const auto document = [this](const char* name) {
        return [this, name] {
            if (m_context.openHelpDocument) {
                m_context.openHelpDocument(QString::fromLatin1(name));
            }
        };
    };
    // Takes a function instead of a finished link, so the address is worked out when the item is
    // clicked.
    const auto web = [this](QUrl (*link)()) {
        return [this, link] {
            if (m_context.openWebLink) {
                m_context.openWebLink(link());
            }
        };
    };
    QAction* helpItem = addItem(m_help, texts::kHelpItem, document(kUserGuide));
    // setShortcuts replaces the whole list, so both keys are given in one call.
    helpItem->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Question), QKeySequence::HelpContents});
    addItem(m_help, texts::kFaqItem, document(kFaq));
    m_help->addSeparator();
    addItem(m_help, texts::kReleaseNotes, web(&links::releaseNotes));
    addItem(m_help, texts::kCheckForUpdates, [this] { m_context.updater.checkForUpdates(); });
    m_help->addSeparator();
    addItem(m_help, texts::kPrivacyPolicy, web(&links::privacy));
    addItem(m_help, texts::kTermsOfUse, web(&links::terms));
    addItem(m_help, texts::kVisitWebsite, web(&links::website));
    m_help->addSeparator();
    addItem(m_help, texts::kGiveFeedback, web(&links::feedback));
    addItem(m_help, texts::kContactUs, web(&links::contactEmail));
    m_help->addSeparator();
    QAction* about = addItem(m_help, texts::kAboutItem, callIfSet(m_context.showAbout));
    // On macOS the role moves the item to the application menu, as the roles of Quit and Settings
    // do for theirs.
    about->setMenuRole(QAction::AboutRole);
}

}  // namespace quelto::app
