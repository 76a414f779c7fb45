#pragma once

#include <QString>

// Texts of the Library filters. The raw values are written to the settings file and carried by
// app-wide notices, so they are stored texts: never reword them. Dashes are U+2013.
namespace quelto::library::texts {

// --- "needs action" filters: raw values (stored, exact) ---
inline const QString kActionNoBpm = QStringLiteral("noBpm");
inline const QString kActionNoKey = QStringLiteral("noKey");
inline const QString kActionNoGenre = QStringLiteral("noGenre");
inline const QString kActionNoLabel = QStringLiteral("noLabel");
inline const QString kActionNotAnalysed = QStringLiteral("notAnalysed");
inline const QString kActionAnalysisFailed = QStringLiteral("analysisFailed");
inline const QString kActionOwnWorkNotSubmitted = QStringLiteral("ownWorkNotSubmitted");

// --- "needs action" filters: titles shown to the user ---
inline const QString kActionNoBpmTitle = QStringLiteral("No BPM");
inline const QString kActionNoKeyTitle = QStringLiteral("No Key");
inline const QString kActionNoGenreTitle = QStringLiteral("No Genre");
inline const QString kActionNoLabelTitle = QStringLiteral("No Label");
inline const QString kActionNotAnalysedTitle = QStringLiteral("Not Analyzed");
inline const QString kActionAnalysisFailedTitle = QStringLiteral("Analysis Failed");
inline const QString kActionOwnWorkNotSubmittedTitle =
    QStringLiteral("Own Work \u2013 Not Submitted");

// --- duration buckets: raw value and title in one (stored) ---
inline const QString kDurationUnderOne = QStringLiteral("Under 1:00");
inline const QString kDurationOneToThree = QStringLiteral("1:00\u20133:00");
inline const QString kDurationThreeToFive = QStringLiteral("3:00\u20135:00");
inline const QString kDurationFiveToSeven = QStringLiteral("5:00\u20137:00");
inline const QString kDurationSevenPlus = QStringLiteral("7:00+");

// --- play state: raw value and title in one (stored) ---
inline const QString kPlayedNever = QStringLiteral("Never played");
inline const QString kPlayedSome = QStringLiteral("Played");

// --- scopes ---
inline const QString kScopeAllTracks = QStringLiteral("All Tracks");
inline const QString kScopeRecentlyDeleted = QStringLiteral("Recently Deleted");

// --- the "More Filters" menu ---
inline const QString kMoreFilters = QStringLiteral("More Filters");

}  // namespace quelto::library::texts
