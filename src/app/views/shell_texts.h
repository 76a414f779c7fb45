/*
 * Holds the interface wording as inline constexpr QStringView constants, so the files that include
 * it share one definition of each. The views point at string literals, which live for the whole
 * program; code that needs a QString calls toString(), as UpdatePresenter does. Texts with %1 or
 * %2 are templates that must be filled through arg() before they are shown. Wording that varies
 * with a count or a pair of values is built by enqueueAllTitle and soloBandTitle instead.
 */
#pragma once

#include <QString>
#include <QStringView>

// The texts of the application shell's windows, menus and alerts, as the user sees them.
namespace quelto::app::texts {

// Other texts here, such as kHelpItem, kAboutItem and kUpToDateDetail, spell the name out instead
// of using this constant, so a new name has to be changed there too.
inline constexpr QStringView kAppName = u"QUELTO";
inline constexpr QStringView kOpeningLibrary = u"Opening Library…";

// Menus.
inline constexpr QStringView kFileMenu = u"&File";
// In a Qt menu title the & marks the next letter as the keyboard mnemonic and is not drawn. The
// letters of the menu titles here (F, E, V, P, H) all differ, which keeps each one unambiguous in
// a shared menu bar.
inline constexpr QStringView kEditMenu = u"&Edit";
inline constexpr QStringView kViewMenu = u"&View";
// Kept apart from kPlaybackAlertTitle, which has no & because a window title does not treat it as
// a mnemonic marker.
inline constexpr QStringView kPlaybackMenu = u"&Playback";
// Title of the alert a track that could not start shows.
inline constexpr QStringView kPlaybackAlertTitle = u"Playback";
inline constexpr QStringView kHelpMenu = u"&Help";
// The alert a help document shows when the desktop has no application that opens it.
inline constexpr QStringView kHelpCantOpenTitle = u"Can't Open Help";
// The %1 at the end takes the document to open by hand. The adjacent literals join into one text,
// hence the space before the first closing quote.
inline constexpr QStringView kHelpCantOpenMessage =
    u"No application on this computer opens PDF files. Install a PDF viewer, or open the "
    u"document yourself: %1";

inline constexpr QStringView kNewPlaylist = u"New Playlist…";
inline constexpr QStringView kNewLabel = u"New Label…";
inline constexpr QStringView kImportFolder = u"Import Folder…";
inline constexpr QStringView kFindNewFiles = u"Find New Files";
// The in-progress wording of kFindNewFiles; keep the two in step.
inline constexpr QStringView kFindingNewFiles = u"Finding New Files…";
inline constexpr QStringView kExportTracks = u"Export Tracks…";
inline constexpr QStringView kExportLabels = u"Export Labels…";
inline constexpr QStringView kExportSubmissions = u"Export Submissions…";
inline constexpr QStringView kExportPlaylists = u"Export Playlists…";
inline constexpr QStringView kQuit = u"Quit";

inline constexpr QStringView kCut = u"Cut";
inline constexpr QStringView kCopy = u"Copy";
inline constexpr QStringView kPaste = u"Paste";
inline constexpr QStringView kSelectAll = u"Select All";
inline constexpr QStringView kSettingsItem = u"Settings…";

inline constexpr QStringView kStatisticsItem = u"Statistics…";
inline constexpr QStringView kFullScreen = u"Full Screen";

inline constexpr QStringView kPlayPause = u"Play/Pause";
inline constexpr QStringView kPreviousTrack = u"Previous Track";
inline constexpr QStringView kNextTrack = u"Next Track";
inline constexpr QStringView kLoopSection = u"Loop Section";
inline constexpr QStringView kLoopTrack = u"Loop Track";
inline constexpr QStringView kLoopAll = u"Loop All";
inline constexpr QStringView kLoopOff = u"Loop Off";
inline constexpr QStringView kShuffle = u"Shuffle";
// Just the bare word, unlike kLoopOff, so the surrounding menu has to say what is off.
inline constexpr QStringView kLoudnessOff = u"Off";
inline constexpr QStringView kMono = u"Mono";
inline constexpr QStringView kSide = u"Side";
inline constexpr QStringView kPhone = u"Phone (Small Speaker)";

inline constexpr QStringView kHelpItem = u"QUELTO Help";
inline constexpr QStringView kFaqItem = u"QUELTO FAQ";
// UpdatePresenter also puts this on the button of its update alert, so a change here shows there
// as well.
inline constexpr QStringView kReleaseNotes = u"Release Notes";
inline constexpr QStringView kCheckForUpdates = u"Check for Updates…";
inline constexpr QStringView kPrivacyPolicy = u"Privacy Policy";
inline constexpr QStringView kTermsOfUse = u"Terms of Use";
inline constexpr QStringView kVisitWebsite = u"Visit Website";
inline constexpr QStringView kGiveFeedback = u"Give Feedback";
inline constexpr QStringView kContactUs = u"Contact Us";
inline constexpr QStringView kAboutItem = u"About QUELTO";

// Import panels.
inline constexpr QStringView kChooseImportItems = u"Choose folders or audio files to import";
inline constexpr QStringView kImportButton = u"Import";
inline constexpr QStringView kMusicFolderPanelTitle = u"Choose a music folder";
inline constexpr QStringView kChooseButton = u"Choose";

// "Solo 320–1.3k Hz": the band's edges with an en dash.
QString soloBandTitle(const QString& lowEdge, const QString& highEdge);

// About panel.
inline constexpr QStringView kTagline = u"Your music intelligence layer.";
inline constexpr QStringView kDescription = u"Analyze, organize, reference and make music.";
inline constexpr QStringView kSupport = u"Support:";
// Worded differently from kTermsOfUse, so editing one does not change the other.
inline constexpr QStringView kTermsOfService = u"Terms of Service";
inline constexpr QStringView kVersionLine = u"Version %1";

// Header row.
inline constexpr QStringView kTabLibrary = u"Library";
inline constexpr QStringView kTabMyTracks = u"My Tracks";
inline constexpr QStringView kTabLabels = u"Labels";
// Here the & belongs to the text. Where Qt reads mnemonics, a literal & has to be doubled as && to
// be drawn.
inline constexpr QStringView kTabSubmissions = u"A&R Tracker";
inline constexpr QStringView kUserGuide = u"User Guide";
inline constexpr QStringView kUpdateAvailable = u"Update Available – Click to Install";

// Alerts.
inline constexpr QStringView kCantReachTrack = u"Can't reach this track";
// The track's title in straight double quotes, then this.
inline constexpr QStringView kCantReachTrackMessage =
    u" isn't available. The file may have been moved or deleted.";
inline constexpr QStringView kWatchedFolders = u"Watched Folders";
// Carries no number; the count appears in the title from enqueueAllTitle.
inline constexpr QStringView kEnqueueAllMessage =
    u"All tracks without completed analysis will be queued.";
inline constexpr QStringView kAnalyze = u"Analyze";
inline constexpr QStringView kCancel = u"Cancel";
inline constexpr QStringView kOk = u"OK";
// "Analyze 1 track?", "Analyze 12 tracks?"
QString enqueueAllTitle(int count);

// Windows.
inline constexpr QStringView kStatisticsWindow = u"Statistics";
// The window title has no ellipsis, unlike the menu text kSettingsItem; kStatisticsWindow and
// kStatisticsItem differ in the same way.
inline constexpr QStringView kSettingsWindow = u"Settings";

// Update checks.
inline constexpr QStringView kPackageManagerUpdates =
    u"Updates for QUELTO come from your package manager.";
inline constexpr QStringView kPackageManagerHint =
    u"Use your system's software updater to get the latest version.";
inline constexpr QStringView kUpToDate = u"You're up to date!";
// UpdatePresenter fills %1 with the running version from appVersionString().
inline constexpr QStringView kUpToDateDetail =
    u"QUELTO %1 is currently the newest version available.";
inline constexpr QStringView kUpdateFound = u"A new version of QUELTO is available!";
// %1 is the new version and %2 the installed one: with 2.0 found while 1.5 runs, it reads "QUELTO
// 2.0 is now available—you have 1.5." A rewording may move the markers but must keep their
// numbers.
inline constexpr QStringView kUpdateFoundDetail =
    u"QUELTO %1 is now available—you have %2. Install it the way you installed QUELTO.";
// Has no matching detail constant, because UpdatePresenter shows the check's own error message
// below it.
inline constexpr QStringView kUpdateFailed = u"Can't check for updates";

}  // namespace quelto::app::texts
