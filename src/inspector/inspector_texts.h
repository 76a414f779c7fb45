/*
 * Holds the fixed English wording of the track inspector in one place: row captions, button texts,
 * help, dialog messages and file filters. Each constant is a view of a string literal, which lives
 * as long as the program, so it can be kept or passed on without copying; code that needs a
 * QString has to convert it explicitly, for instance with toString(). Dashes, dots and ellipses
 * are written as escapes, so they don't depend on the encoding the source is read in.
 */
#pragma once

#include <QStringView>

// The texts of the track inspector.
namespace quelto::inspector::texts {

inline constexpr QStringView kNoTitle = u"No title";
inline constexpr QStringView kCloseHelp = u"Close";
inline constexpr QStringView kArtworkPlaceholderHelp =
    u"Click to add artwork \u00B7 drop an image \u00B7 right-click for options";
inline constexpr QStringView kChooseArtworkTitle = u"Choose Artwork";
inline constexpr QStringView kChooseImage = u"Choose image\u2026";
inline constexpr QStringView kPasteFromClipboard = u"Paste from clipboard";
inline constexpr QStringView kClearArtwork = u"Clear artwork";
// Qt's filter form: a name, then space-separated patterns in parentheses. Both letter cases are
// listed because matching can be case-sensitive; there "cover.PNG" is found through its own
// pattern, while a mixed "cover.Png" matches none. A new format needs both spellings.
inline constexpr QStringView kArtworkFilter =
    u"Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff *.PNG *.JPG *.JPEG *.GIF *.BMP *.WEBP *.TIF *.TIFF)";

inline constexpr QStringView kTitleRow = u"Title";
inline constexpr QStringView kArtistRow = u"Artist";
inline constexpr QStringView kRemixersRow = u"Remixers";
inline constexpr QStringView kAlbumRow = u"Album";
inline constexpr QStringView kLabelRow = u"Label";
inline constexpr QStringView kGenreRow = u"Genre";
inline constexpr QStringView kYearRow = u"Year";
inline constexpr QStringView kBpmRow = u"BPM";
inline constexpr QStringView kKeyRow = u"Key";
inline constexpr QStringView kMixTypeRow = u"Mix Type";
inline constexpr QStringView kCamelotRow = u"Camelot";
inline constexpr QStringView kCamelotHelp = u"Camelot code for this key, such as 8A.";
// The same en dash that analysis_texts.cpp shows for a missing figure.
inline constexpr QStringView kNoCamelot = u"\u2013";
inline constexpr QStringView kExtractFromFile = u"Extract from file";
inline constexpr QStringView kDiscard = u"Discard";
inline constexpr QStringView kSave = u"Save";

inline constexpr QStringView kExtractTitle = u"Re-extract metadata from this file?";
// Names the ten fields captioned from kTitleRow to kMixTypeRow, in the same order. When the set of
// overwritten fields changes, this sentence has to change with it, since the user agrees to the
// loss on its word. Adjacent literals are joined as they stand, so the space that ends the first
// one keeps "be" and "overwritten" apart.
inline constexpr QStringView kExtractMessage =
    u"Title, artist, remixers, album, label, genre, year, BPM, key, and mix type will be "
    u"overwritten with values read from the file. Unsaved inspector edits will be lost.";
inline constexpr QStringView kExtract = u"Extract";
inline constexpr QStringView kCancel = u"Cancel";
inline constexpr QStringView kOk = u"OK";

inline constexpr QStringView kTrackLinks = u"Track links";
inline constexpr QStringView kHideTrackLinks = u"Hide track links";
inline constexpr QStringView kShowTrackLinks = u"Show track links";
inline constexpr QStringView kSearchTrack = u"Search track";
inline constexpr QStringView kSearchHelp = u"Search the web for this artist and title";
// One of the two is enough by this wording: a track with a title but no artist can be searched.
inline constexpr QStringView kSearchDisabledHelp = u"Add an artist or title to search";

inline constexpr QStringView kAudioAnalysis = u"Audio analysis";
inline constexpr QStringView kAudioAnalysisHelp =
    u"QUELTO measures loudness and dynamics from the audio file. Re-analyze if you replace the file.";
inline constexpr QStringView kNotAnalyzed = u"Not analyzed";
inline constexpr QStringView kAnalyzing = u"Analyzing\u2026";
inline constexpr QStringView kAnalyzed = u"Analyzed";
inline constexpr QStringView kFailed = u"Failed";
inline constexpr QStringView kFileMissing = u"File Missing";
inline constexpr QStringView kAnalysisFailed = u"Analysis Failed";
// Captions only. The numbers and their units are put together in analysis_texts.cpp, so a change
// of unit belongs there.
inline constexpr QStringView kLufsIntegrated = u"LUFS Integrated";
inline constexpr QStringView kLufsRange = u"LUFS Range";
inline constexpr QStringView kTruePeak = u"True Peak";
inline constexpr QStringView kRmsLevel = u"RMS Level";
inline constexpr QStringView kCrestFactor = u"Crest Factor";
inline constexpr QStringView kAnalyzeAudio = u"Analyze audio";
inline constexpr QStringView kReanalyzeAudio = u"Re-analyze audio";
inline constexpr QStringView kLocateFile = u"Locate file\u2026";
inline constexpr QStringView kRemoveFromLibrary = u"Remove from library";
inline constexpr QStringView kLocate = u"Locate";
inline constexpr QStringView kLocateMessage = u"Choose the audio file for this track";
// Takes both letter cases of each extension, as the image filter does.
inline constexpr QStringView kAudioFilter =
    u"Audio files (*.mp3 *.wav *.aiff *.aif *.flac *.m4a *.MP3 *.WAV *.AIFF *.AIF *.FLAC *.M4A)";

inline constexpr QStringView kFileNotFoundTitle = u"File Not Found";
inline constexpr QStringView kFileNotFoundMessage = u"This file may have been moved or deleted.";
inline constexpr QStringView kCantUseFileTitle = u"Can't Use This File";
inline constexpr QStringView kRemoveTitle = u"Remove this track?";
// Makes two promises, that the track can be restored and that files on disk stay; any change to
// what removal does must keep them or reword this.
inline constexpr QStringView kRemoveMessage =
    u"The track stays in Recently Deleted so you can restore it. Files on disk are not deleted.";
inline constexpr QStringView kRemove = u"Remove";

inline constexpr QStringView kFrequencyProfile = u"Frequency profile";
inline constexpr QStringView kFrequencyProfileHelp =
    u"QUELTO compares this track's tonal balance against the selected curve. Click any label "
    u"below to compare against its sound.";
inline constexpr QStringView kReanalyzeForCurve = u"Re-analyze this track to see the frequency curve.";
inline constexpr QStringView kLow = u"Low";
inline constexpr QStringView kMid = u"Mid";
inline constexpr QStringView kHigh = u"High";

inline constexpr QStringView kFileDetails = u"File details";
// Quotes the button's caption, so it must stay word for word the same as kShowInFileManager.
inline constexpr QStringView kFileDetailsHelp =
    u"Click Show in File Manager to show the file on disk. QUELTO never modifies your audio files.";
inline constexpr QStringView kSize = u"Size";
inline constexpr QStringView kShowInFileManager = u"Show in File Manager";

// Two reasons for an empty list of matches: here there are no labels at all, in the next text
// there are labels but each scores too low.
inline constexpr QStringView kNoLabelsYet =
    u"No labels yet \u2013 add some in the Labels tab to see potential matches.";
// The 30 is part of the text, while selectLabelMatches filters by kMatchThreshold; changing that
// constant doesn't update this sentence.
inline constexpr QStringView kNoLabelsAboveThreshold =
    u"No labels above the 30% match threshold for this track.";
// This and the next text are a pair, for a label with frequency data and one without.
inline constexpr QStringView kShowLabelProfileHelp = u"Show this label's frequency profile in the curve above";
inline constexpr QStringView kNoLabelFrequencyHelp = u"No frequency data for this label yet";

inline constexpr QStringView kMyNotes = u"My notes";
inline constexpr QStringView kRating = u"Rating";
inline constexpr QStringView kMyOwnWork = u"My own work";
inline constexpr QStringView kTags = u"Tags";
inline constexpr QStringView kAddTag = u"Add tag\u2026";
// Repeats the caption kMyOwnWork, so the two must be renamed together.
inline constexpr QStringView kMyNotesHelp =
    u"Your rating, tags, notes, and store links save automatically. Check My own work to show "
    u"this track in My Tracks.";

}  // namespace quelto::inspector::texts
