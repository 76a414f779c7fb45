#pragma once

#include <array>

#include <QStringView>

// Every settings key of the program with the value a reader assumes while it is absent. Stored
// values: never rename. Each subsystem reads its keys with the defaults below; a Settings pane
// shows the default while a key is absent and writes the key only when the user changes it.
namespace quelto::settings {

// --- Settings window, General pane and import.

// Integer: the id of the selected Settings pane; an id that names no pane shows General.
inline constexpr QStringView kSelectedTab = u"quelto.settings.selectedTab";
inline constexpr int kSelectedTabDefault = 0;
// Boolean: the Library table stores and restores its sort. Absent means off, here and in the
// Library alike.
inline constexpr QStringView kPersistSortOrder = u"persistSortOrder";
inline constexpr bool kPersistSortOrderDefault = false;
// Boolean: the browsing views store and restore their filters.
inline constexpr QStringView kPersistFilterState = u"persistFilterState";
inline constexpr bool kPersistFilterStateDefault = false;
// Boolean, on when absent or not a Boolean: the import takes the mix type from the title.
inline constexpr QStringView kAutoExtractMixType = u"autoExtractMixType";
inline constexpr bool kAutoExtractMixTypeDefault = true;
// Text "60", "30" or "off": imports skip shorter files; anything else counts as "60".
inline constexpr QStringView kImportMinimumDuration = u"quelto.import.minimumDuration";
inline constexpr QStringView kImportMinimumDurationDefault = u"60";
// Boolean, on when absent: an imported folder also becomes a watched folder.
inline constexpr QStringView kWatchOnImport = u"quelto.watchedFolders.watchOnImport";
inline constexpr bool kWatchOnImportDefault = true;

// --- Analysis, reference curves and label matching.

// Text: a built-in curve's raw value, or "custom:" and a custom curve's id.
inline constexpr QStringView kFrequencyReferenceCurve = u"frequencyReferenceCurve";
inline constexpr QStringView kFrequencyReferenceCurveDefault = u"electronic";
// Text "lenient", "balanced" or "strict"; anything else counts as "balanced".
inline constexpr QStringView kFitScoringStrictness = u"fitScoringStrictness";
inline constexpr QStringView kFitScoringStrictnessDefault = u"balanced";
// Integer 3...10: label matches listed in the track inspector.
inline constexpr QStringView kLabelMatchesShown = u"labelMatchesShown";
inline constexpr int kLabelMatchesShownDefault = 5;
inline constexpr int kLabelMatchesShownMin = 3;
inline constexpr int kLabelMatchesShownMax = 10;
// Boolean: the analysis worker is paused. Only ever stored false.
inline constexpr QStringView kAnalysisWorkerPaused = u"analysisWorker.isPaused";
inline constexpr bool kAnalysisWorkerPausedDefault = false;

// --- Playback.

// Boolean, off when absent: playback matches each track's loudness to the target below.
inline constexpr QStringView kMatchLoudness = u"quelto.playback.matchLoudness";
inline constexpr bool kMatchLoudnessDefault = false;
// Text, "-14" when absent: the loudness-matching target ("-12", "-14", "-16", "-18", "custom").
inline constexpr QStringView kLoudnessTarget = u"quelto.playback.loudnessTarget";
inline constexpr QStringView kLoudnessTargetDefault = u"-14";
inline constexpr QStringView kLoudnessTargetCustomChoice = u"custom";
// Double: the custom loudness-matching target in LUFS, used when the target is "custom".
inline constexpr QStringView kLoudnessTargetCustom = u"quelto.playback.loudnessTargetCustom";
inline constexpr double kLoudnessTargetCustomDefault = -14.0;
// Float 0...1: the player's volume; 1 when absent, clamped when outside.
inline constexpr QStringView kPlaybackVolume = u"playbackVolume";
inline constexpr double kPlaybackVolumeDefault = 1.0;
// List of twelve numbers: the six band-solo ranges as low, high, low, high...
inline constexpr QStringView kPlaybackSoloBands = u"playbackSoloBands";
// List of two numbers: the phone range, low and high.
inline constexpr QStringView kPlaybackPhoneBand = u"playbackPhoneBand";

// --- Artist profile, appearance and diagnostics.

// Bytes: the UTF-8 JSON of the artist profile.
inline constexpr QStringView kArtistProfile = u"quelto.artistProfile";
// Text "narrow" or "wide"; anything else reads as narrow.
inline constexpr QStringView kInspectorWidth = u"quelto.inspector.width";
inline constexpr QStringView kInspectorWidthDefault = u"narrow";
// Text: the id of a colour scheme.
inline constexpr QStringView kThemeId = u"quelto.themeId";
inline constexpr QStringView kThemeIdDefault = u"nocturne";
// Boolean, on when absent: crash and error reports are sent (read once at start).
inline constexpr QStringView kCrashReportingEnabled = u"crashReportingEnabled";
inline constexpr bool kCrashReportingEnabledDefault = true;
// Text: a random UUID made when crash reporting starts and finds none.
inline constexpr QStringView kAnonymousInstallId = u"anonymousInstallID";

// --- Table layouts and sort.

inline constexpr QStringView kLibraryColumnLayout = u"quelto.library.colLayout";
inline constexpr QStringView kMyTracksColumnLayout = u"quelto.mytracks.colLayout";
inline constexpr QStringView kLabelsColumnLayout = u"quelto.labels.colLayout";
inline constexpr QStringView kLibrarySortColumnId = u"quelto.library.sortColumnID";
inline constexpr QStringView kLibrarySortDirection = u"quelto.library.sortDirection";

// --- Families of filter keys: prefix plus member.

inline constexpr QStringView kLibraryFilterPrefix = u"libraryFilter.";
inline constexpr QStringView kMyTracksFilterPrefix = u"quelto.mytracks.filter.";
inline constexpr QStringView kLabelsFilterPrefix = u"quelto.labels.filter.";

// The keys the library reset removes, each once. Every other key keeps its value, apart from
// "analysisWorker.isPaused" (stored false) and "quelto.playback.loudnessTarget" (stored "-14"
// when it holds "custom").
inline constexpr std::array<QStringView, 35> kResetRemovedKeys = {
    u"quelto.import.minimumDuration",
    u"quelto.playback.loudnessTargetCustom",
    u"quelto.library.colLayout",
    u"quelto.mytracks.colLayout",
    u"quelto.labels.colLayout",
    u"quelto.library.sortColumnID",
    u"quelto.library.sortDirection",
    u"libraryFilter.label",
    u"libraryFilter.key",
    u"libraryFilter.camelot",
    u"libraryFilter.year",
    u"libraryFilter.bpmBucketLow",
    u"libraryFilter.lufsBucket",
    u"libraryFilter.durationBucket",
    u"libraryFilter.minRating",
    u"libraryFilter.played",
    u"libraryFilter.ownWork",
    u"libraryFilter.fileType",
    u"libraryFilter.mixType",
    u"libraryFilter.genre",
    u"libraryFilter.artist",
    u"quelto.mytracks.filter.label",
    u"quelto.mytracks.filter.key",
    u"quelto.mytracks.filter.camelot",
    u"quelto.mytracks.filter.year",
    u"quelto.mytracks.filter.bpmBucketLow",
    u"quelto.mytracks.filter.lufsBucket",
    u"quelto.mytracks.filter.durationBucket",
    u"quelto.mytracks.filter.minRating",
    u"quelto.mytracks.filter.played",
    u"quelto.mytracks.filter.fileType",
    u"quelto.mytracks.filter.mixType",
    u"quelto.mytracks.filter.genre",
    u"quelto.mytracks.filter.artist",
    u"quelto.mytracks.filter.ownWork",
};

}  // namespace quelto::settings
