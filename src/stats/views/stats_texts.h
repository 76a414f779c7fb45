/*
 * Holds the window's fixed wording as compile-time views on UTF-16 literals, so that using a text
 * costs no allocation until a caller turns it into a QString. The literals live as long as the
 * program, which makes it fine to keep or pass on the views. Being inline, each constant is one
 * object however many sources include the header.
 */
#pragma once

#include <QStringView>

namespace quelto::stats::texts {

inline constexpr QStringView kWindowTitle = u"Library Statistics";
inline constexpr QStringView kExportPdf = u"Export PDF";
inline constexpr QStringView kPdfFileName = u"QUELTO Library Statistics.pdf";
// Qt's file dialogs read the patterns from the parentheses, so the brackets and the asterisk are
// syntax and must survive a rewording.
inline constexpr QStringView kPdfNameFilter = u"PDF documents (*.pdf)";
inline constexpr QStringView kPdfFailedTitle = u"Couldn't export the PDF";
inline constexpr QStringView kPdfFailedAdvice = u"Try choosing a different folder.";
// U+2013, not the ASCII hyphen: a comparison with "-" fails.
inline constexpr QStringView kEnDash = u"–";

inline constexpr QStringView kOverview = u"Overview";
inline constexpr QStringView kTopLists = u"Top Lists";
inline constexpr QStringView kDistributions = u"Distributions";
inline constexpr QStringView kQualityAverages = u"Quality Averages";
inline constexpr QStringView kActionItems = u"Action Items";
inline constexpr QStringView kActionHint = u"Click any row to view those tracks in the Library.";
inline constexpr QStringView kSubmissions = u"Submissions";

inline constexpr QStringView kTotalTracks = u"Total Tracks";
inline constexpr QStringView kTotalHours = u"Total Hours";
inline constexpr QStringView kLibrarySize = u"Library Size";
inline constexpr QStringView kAnalyzed = u"Analyzed";
inline constexpr QStringView kTopArtists = u"Top Artists";
inline constexpr QStringView kTopLabels = u"Top Labels";
inline constexpr QStringView kTopGenres = u"Top Genres";
inline constexpr QStringView kTopKeys = u"Top Keys";
inline constexpr QStringView kTopMixTypes = u"Top Mix Types";
inline constexpr QStringView kFileTypes = u"File Types";
inline constexpr QStringView kAvgLufs = u"Avg LUFS";
inline constexpr QStringView kAvgCrest = u"Avg Crest";
inline constexpr QStringView kAvgBpm = u"Avg BPM";
inline constexpr QStringView kTotalSent = u"Total Sent";
inline constexpr QStringView kTopLabelsSubmitted = u"Top Labels Submitted";

inline constexpr QStringView kBpmTitle = u"BPM Distribution";
inline constexpr QStringView kLufsTitle = u"LUFS Distribution";
inline constexpr QStringView kYearTitle = u"Year Distribution";
// The dash in these messages is not ASCII either, so the source has to be saved and compiled as
// UTF-8.
inline constexpr QStringView kBpmEmpty = u"No BPM data yet – analyze some tracks first.";
inline constexpr QStringView kLufsEmpty = u"No loudness data yet – analyze some tracks first.";
inline constexpr QStringView kYearEmpty = u"No year data – tracks need a release year in their metadata.";

inline constexpr QStringView kAvgProfile = u"Avg Frequency Profile";
inline constexpr QStringView kByStatus = u"By Status";
// The inner quotes are escaped because they belong to the displayed text.
inline constexpr QStringView kNoSubmissions =
    u"No submissions yet – right-click one of your own tracks → \"Add Submission to Label\".";

}  // namespace quelto::stats::texts
