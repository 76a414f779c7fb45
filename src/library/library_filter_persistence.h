#pragma once

#include <QSet>
#include <QString>

#include "library/library_filter_state.h"
#include "library/track_sort.h"

namespace quelto {
class Preferences;
}

// Keeping the Library's filters and sort across launches, in the settings file. Filters are
// read and written only while "persistFilterState" is on, the sort only while
// "persistSortOrder" is; either key absent counts as off.
namespace quelto::library {

namespace keys {
inline const QString kPersistFilterState = QStringLiteral("persistFilterState");
inline const QString kPersistSortOrder = QStringLiteral("persistSortOrder");
inline const QString kSortColumnId = QStringLiteral("quelto.library.sortColumnID");
inline const QString kSortDirection = QStringLiteral("quelto.library.sortDirection");
inline const QString kFilterLabel = QStringLiteral("libraryFilter.label");
inline const QString kFilterKey = QStringLiteral("libraryFilter.key");
inline const QString kFilterCamelot = QStringLiteral("libraryFilter.camelot");
inline const QString kFilterYear = QStringLiteral("libraryFilter.year");
inline const QString kFilterBpmBucketLow = QStringLiteral("libraryFilter.bpmBucketLow");
inline const QString kFilterLufsBucket = QStringLiteral("libraryFilter.lufsBucket");
inline const QString kFilterDurationBucket = QStringLiteral("libraryFilter.durationBucket");
inline const QString kFilterMinRating = QStringLiteral("libraryFilter.minRating");
inline const QString kFilterPlayed = QStringLiteral("libraryFilter.played");
inline const QString kFilterOwnWork = QStringLiteral("libraryFilter.ownWork");
inline const QString kFilterFileType = QStringLiteral("libraryFilter.fileType");
inline const QString kFilterMixType = QStringLiteral("libraryFilter.mixType");
inline const QString kFilterGenre = QStringLiteral("libraryFilter.genre");
inline const QString kFilterArtist = QStringLiteral("libraryFilter.artist");
inline const QString kSortAscending = QStringLiteral("asc");
inline const QString kSortDescending = QStringLiteral("desc");
}  // namespace keys

// A stored list of texts as a set; else a single text (a number gives its text form) as a
// one-element set; else (absent, empty text, a list with anything but texts) the empty set.
QSet<QString> readStringSetDefault(const Preferences& preferences, const QString& key);
// A stored list of whole numbers as a set; else a single whole number as a one-element set;
// else the empty set. Text is never read as a number.
QSet<qint64> readIntSetDefault(const Preferences& preferences, const QString& key);

// The switches, as stored: a Boolean, or an integer (non-zero is on); anything else is off.
bool persistFilterStateEnabled(const Preferences& preferences);
bool persistSortOrderEnabled(const Preferences& preferences);

// Reads the stored filters into `state` when "persistFilterState" is on; values outside the
// key and Camelot lists are dropped. The search, tags, action and volume filters, the scope
// and the scan sets are not stored and stay as they are.
void restoreFilterState(const Preferences& preferences, LibraryFilterState& state);
// Writes the filters when "persistFilterState" is on: sets as lists, absent values removed.
void saveFilterState(Preferences& preferences, const LibraryFilterState& state);

// The sort a new Library list starts with: the stored column and direction when
// "persistSortOrder" is on and both are stored, else title ascending.
TrackSortOrder initialSortOrder(const Preferences& preferences);
// Stores the first comparator of a new sort when "persistSortOrder" is on. A comparator
// without a column id writes nothing.
void saveSortOrder(Preferences& preferences, const TrackSortOrder& order);

}  // namespace quelto::library
