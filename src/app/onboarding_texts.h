/*
 * Holds the fixed wording of the onboarding page as constants, with no logic. The feature entries
 * come in pairs, a title and the text under it, followed by the wording of settings and buttons.
 * Being inline, each constant is one object shared by every source file that includes the header,
 * where a plain const would give each its own copy.
 */
#pragma once

#include <QString>

// Texts of the library onboarding page, written as UTF-8.
namespace quelto::app::texts {

inline const QString kOnboardingWordmark = QStringLiteral("QUELTO");
inline const QString kOnboardingTagline = QStringLiteral("The music player built for producers.");
// The compiler joins neighbouring literals without adding anything, so the blank that ends the
// first piece is what keeps "and" and "drag" apart.
inline const QString kOnboardingIntro = QStringLiteral(
    "Play your own collection with key, BPM and LUFS on screen, filter it by any of them, and "
    "drag any track into your DAW.");

inline const QString kFeatureFolderTitle = QStringLiteral("Add your music folder");
// A promise to the user: indexing work that moved or wrote to the files would make it untrue.
inline const QString kFeatureFolderText = QStringLiteral(
    "QUELTO indexes your files where they are and never moves or changes them.");
inline const QString kFeatureNumbersTitle = QStringLiteral("Every track gets its numbers");
inline const QString kFeatureNumbersText = QStringLiteral(
    "On import, QUELTO measures each track’s key, BPM, loudness, true peak, crest and frequency "
    "curve.");
inline const QString kFeatureListenTitle = QStringLiteral("Play it the way producers listen");
// Mono, side and phone are the values of ChannelMode besides Normal; a mode added or renamed there
// has to be matched here.
inline const QString kFeatureListenText = QStringLiteral(
    "From the player bar you can loop a section, solo a band, and check the mix in mono, side "
    "or phone.");
inline const QString kFeatureLabelsTitle = QStringLiteral("Compare your own tracks with labels");
inline const QString kFeatureLabelsText = QStringLiteral(
    "QUELTO builds a sound profile for each label in your library, scores how close your track "
    "sits to it, and keeps a log of every demo you send.");

inline const QString kSkipShorterThan = QStringLiteral("Skip files shorter than");
inline const QString kMatchLoudnessOnPlayback = QStringLiteral("Match loudness on playback");
inline const QString kSixtySeconds = QStringLiteral("60 seconds");
inline const QString kThirtySeconds = QStringLiteral("30 seconds");
inline const QString kOff = QStringLiteral("Off");
// Loudness targets as the player writes them: a typographic minus (U+2212), " LUFS".
inline const QString kLufs12 = QStringLiteral("−12 LUFS");
// The same characters as formatLufs(-14) returns; a typed hyphen would give one level two
// spellings.
inline const QString kLufs14 = QStringLiteral("−14 LUFS");
inline const QString kLufs16 = QStringLiteral("−16 LUFS");
inline const QString kLufs18 = QStringLiteral("−18 LUFS");

inline const QString kKeepWatching = QStringLiteral("Keep watching this folder for new files");
inline const QString kChooseMusicFolder = QStringLiteral("Choose Music Folder…");  // U+2026
inline const QString kChooseMusicFolderTip = QStringLiteral("Choose a music folder");
inline const QString kDropTip = QStringLiteral("Tip: drop a folder anywhere on this window.");
inline const QString kOpenHelp = QStringLiteral("Open Help");
inline const QString kOpenHelpTip = QStringLiteral("Open the bundled user guide PDF");

}  // namespace quelto::app::texts
