/*
 * Holds the panel's wording in two forms. Texts without a place marker are mostly ready QString
 * objects; those with %1 or %2, and the lines of the cancel message, are views that a caller turns
 * into a QString before filling them in. Each is inline, so the header can be included in several
 * sources and still give one object per text.
 */
#pragma once

#include <QString>
#include <QStringView>

// Texts of the analysis panel and its cancel confirmation, written as UTF-8.
namespace quelto::analysis::texts {

// QString objects are set up at program start, so another static object's constructor must not
// count on them being ready.
inline const QString kPanelPaused = QStringLiteral("Analysis paused");
inline const QString kPanelAnalyzingAudio = QStringLiteral("Analyzing audio…");
inline const QString kPanelPreparing = QStringLiteral("Preparing your library…");
inline const QString kPanelAnalyzingTracks = QStringLiteral("Analyzing tracks…");
// Each arg() call fills the lowest marker left, so finished goes in first and the total second:
// 12, then 40.
inline constexpr QStringView kPanelCounts = u"%1 / %2";
inline const QString kPanelDot = QStringLiteral("·");  // U+00B7
inline constexpr QStringView kPanelQueued = u"(+%1 queued)";
inline const QString kPanelLessThanAMinute = QStringLiteral("< 1 min");
inline constexpr QStringView kPanelMinutes = u"%1 min";
inline constexpr QStringView kPanelHoursMinutes = u"%1h %2m";
inline constexpr QStringView kPanelHours = u"%1h";
// The letter may follow the marker directly; a digit there would be read as part of the marker's
// number.
inline constexpr QStringView kPanelSlowNoLimit = u"Taking longer than usual (%1s)";
// The dash is U+2013.
inline constexpr QStringView kPanelSlowWithLimit = u"%1s / %2s – taking longer than usual";
// Filled with the completed count first, then the failed count.
inline constexpr QStringView kPanelFailureWarning = u"%1 done, %2 failed – Check failures";
inline const QString kPanelPause = QStringLiteral("Pause");
inline const QString kPanelResume = QStringLiteral("Resume");
// This promise holds because the worker's loop looks at the pause flag between tracks and pausing
// does not cancel the running one.
inline const QString kPanelPauseTip =
    QStringLiteral("Pause analysis between tracks. Current track will finish first.");
inline const QString kPanelResumeTip = QStringLiteral("Resume analysis from where it left off.");
inline const QString kPanelCancel = QStringLiteral("Cancel");

inline const QString kCancelTitle = QStringLiteral("Cancel Analysis?");
inline const QString kCancelConfirm = QStringLiteral("Cancel Analysis");
inline const QString kCancelKeepGoing = QStringLiteral("Keep Going");
// Stands in for the whole message when the impact's total is below one.
inline const QString kCancelNothingCounted = QStringLiteral("Cancel the current analysis run?");
// The singular texts have no marker and are used as they are; just the plural ones go through
// arg().
inline constexpr QStringView kCancelPendingOne = u"Cancel analysis of 1 pending track?";
inline constexpr QStringView kCancelPendingMany = u"Cancel analysis of %1 pending tracks?";
// Each further line starts with a line break, the bullet U+2022 and a space.
inline constexpr QStringView kCancelRemovedOne =
    u"\n• 1 newly imported track will be removed from your library.";
inline constexpr QStringView kCancelRemovedMany =
    u"\n• %1 newly imported tracks will be removed from your library.";
inline constexpr QStringView kCancelKeptOne =
    u"\n• 1 previously analyzed track will keep its previous analysis.";
inline constexpr QStringView kCancelKeptMany =
    u"\n• %1 previously analyzed tracks will keep their previous analysis.";
// Tracks without a loudness result that are not fresh imports: kept with everything they hold.
inline constexpr QStringView kCancelUnanalyzedOne =
    u"\n• 1 never analyzed track will stay in your library, marked as failed (or unreachable "
    u"if its file is missing).";
inline constexpr QStringView kCancelUnanalyzedMany =
    u"\n• %1 never analyzed tracks will stay in your library, marked as failed (or unreachable "
    u"if their files are missing).";

}  // namespace quelto::analysis::texts
