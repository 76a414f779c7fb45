/*
 * Carries the library's filters and sort order to the preferences and back. Filters and sort order
 * each have their own switch in the preferences, looked up on every call: when it is off, nothing
 * is saved, the filter state is left alone and the sort order starts by title. Reading goes by the
 * type of the stored value and falls back to an empty set when a stored set cannot be used. Saving
 * and restoring must keep the same key and form for each filter, so a change to one side needs the
 * matching change on the other.
 */
#include "library/library_filter_persistence.h"

#include <cmath>
#include <limits>

#include <QVariantList>

#include "platform/preferences.h"
#include "values/musical_keys.h"

namespace quelto::library {

namespace {

// Bool is left out, so a stored switch is not taken for a number.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// The value of a number with a whole value that fits 64 bits; none for anything else.
std::optional<qint64> wholeNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        // A larger value would turn negative in the cast to a signed type.
        if (v > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return static_cast<qint64>(v);
    }
    case QMetaType::Double: {
        const double d = value.toDouble();
        // 2^63 is exactly representable; anything below it in magnitude fits.
        constexpr double kBound = 9223372036854775808.0;
        // 2001.0 gives 2001, while 2001.5, NaN and infinity give none. The lower bound itself is
        // allowed because -2^63 fits, the upper one is not; casting a double outside the range
        // would be undefined.
        if (!std::isfinite(d) || std::trunc(d) != d || d >= kBound || d < -kBound) {
            return std::nullopt;
        }
        return static_cast<qint64>(d);
    }
    default:
        return std::nullopt;
    }
}

// An integer value as the key table reads it: integers only.
std::optional<qint64> storedInteger(const Preferences& preferences, const QString& key)
{
    return preferences.intValue(key);
}

// A bool is taken as it is and an integer is on unless it is 0; anything else counts as off.
bool storedSwitch(const Preferences& preferences, const QString& key)
{
    const QVariant value = preferences.value(key);
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    if (const std::optional<qint64> number = preferences.intValue(key)) {
        return *number != 0;
    }
    return false;
}

// Drops single values and keeps the rest: stored {A, X} with A and B allowed gives {A}.
QSet<QString> onlyAllowed(QSet<QString> values, const QStringList& allowed)
{
    const QSet<QString> allowedSet(allowed.begin(), allowed.end());
    values.intersect(allowedSet);
    return values;
}

// Sorting makes equal sets store equal lists, whatever the hash order. An empty set is written as
// an empty list, not removed.
void writeStringSet(Preferences& preferences, const QString& key, const QSet<QString>& values)
{
    preferences.setValue(key, sortedByCodePoints(values));
}

// Removing the key matters as much as writing it: a filter that was cleared would otherwise return
// with its old value at the next restore.
void writeOrRemove(Preferences& preferences, const QString& key, const std::optional<QVariant>& v)
{
    if (v) {
        preferences.setValue(key, *v);
    } else {
        preferences.remove(key);
    }
}

}  // namespace

// Accepts a list of texts in either list type, and takes a lone text or number as a set of one.
QSet<QString> readStringSetDefault(const Preferences& preferences, const QString& key)
{
    const QVariant value = preferences.value(key);
    if (value.typeId() == QMetaType::QStringList) {
        const QStringList list = value.toStringList();
        return QSet<QString>(list.begin(), list.end());
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QSet<QString> set;
        bool allText = true;
        for (const QVariant& item : value.toList()) {
            allText = allText && item.typeId() == QMetaType::QString;
            set.insert(item.toString());
        }
        // One item that is not text rejects the whole list: "House" with the number 5 falls
        // through to the end and gives an empty set, not {"House"}.
        if (allText) {
            return set;
        }
    }
    QString text;
    if (value.typeId() == QMetaType::QString) {
        text = value.toString();
    } else if (value.typeId() == QMetaType::Double) {
        // Tested before isNumber, which accepts doubles too, because toLongLong would lose the
        // fraction. The shortest form writes 0.1 as "0.1".
        text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    } else if (isNumber(value)) {
        text = QString::number(value.toLongLong());
    }
    if (text.isEmpty()) {
        return {};
    }
    return {text};
}

// All or nothing, like the text version: the list 1999, 2001.5 gives an empty set, while a lone
// 2001 gives {2001}.
QSet<qint64> readIntSetDefault(const Preferences& preferences, const QString& key)
{
    const QVariant value = preferences.value(key);
    if (value.typeId() == QMetaType::QVariantList) {
        QSet<qint64> set;
        for (const QVariant& item : value.toList()) {
            const std::optional<qint64> number = wholeNumber(item);
            if (!number) {
                return {};
            }
            set.insert(*number);
        }
        return set;
    }
    if (value.typeId() == QMetaType::QStringList) {
        // An empty stored list reads back as a list of texts; any text makes it unusable.
        return {};
    }
    if (const std::optional<qint64> number = wholeNumber(value)) {
        return {*number};
    }
    return {};
}

bool persistFilterStateEnabled(const Preferences& preferences)
{
    return storedSwitch(preferences, keys::kPersistFilterState);
}

bool persistSortOrderEnabled(const Preferences& preferences)
{
    return storedSwitch(preferences, keys::kPersistSortOrder);
}

// Overwrites the state field by field; with the switch off the state keeps what it had.
void restoreFilterState(const Preferences& preferences, LibraryFilterState& state)
{
    if (!persistFilterStateEnabled(preferences)) {
        return;
    }
    state.labelFilters = readStringSetDefault(preferences, keys::kFilterLabel);
    // Keys and Camelot codes come from fixed lists, so stored values outside them are dropped. The
    // other text sets below are taken as stored, without a check against what the library offers.
    state.selectedKeys =
        onlyAllowed(readStringSetDefault(preferences, keys::kFilterKey), keyRootOptions());
    state.selectedCamelotKeys = onlyAllowed(readStringSetDefault(preferences, keys::kFilterCamelot),
                                            import::camelotCodes());
    state.selectedYears = readIntSetDefault(preferences, keys::kFilterYear);

    const std::optional<qint64> bpmLow = storedInteger(preferences, keys::kFilterBpmBucketLow);
    // Only the low end is stored and the bucket is rebuilt from it; without a stored integer the
    // filter is cleared.
    state.selectedBpmBucket =
        bpmLow ? std::optional<BpmBucket>(BpmBucket{*bpmLow}) : std::nullopt;
    // Unlike the BPM bucket, the loudness, duration and played filters are assigned only when a
    // text is stored; otherwise the state's present value stays.
    if (const std::optional<QString> text = preferences.stringValue(keys::kFilterLufsBucket)) {
        state.selectedLufsBucket = lufsBucketFromRawValue(*text);
    }
    if (const std::optional<QString> text =
            preferences.stringValue(keys::kFilterDurationBucket)) {
        state.selectedDurationBucket = durationBucketFromRawValue(*text);
    }
    state.selectedMinRating = storedInteger(preferences, keys::kFilterMinRating);
    if (const std::optional<QString> text = preferences.stringValue(keys::kFilterPlayed)) {
        state.selectedPlayedFilter = playedFilterFromRawValue(*text);
    }
    const std::optional<qint64> ownWork = storedInteger(preferences, keys::kFilterOwnWork);
    // Three states: no stored integer means no filter, 0 selects false and any other number true.
    state.selectedOwnWork = ownWork ? std::optional<bool>(*ownWork != 0) : std::nullopt;

    state.selectedFileTypes = readStringSetDefault(preferences, keys::kFilterFileType);
    state.selectedMixTypes = readStringSetDefault(preferences, keys::kFilterMixType);
    state.selectedGenres = readStringSetDefault(preferences, keys::kFilterGenre);
    state.artistFilters = readStringSetDefault(preferences, keys::kFilterArtist);
}

// With the switch off, values stored earlier are left in place rather than removed.
void saveFilterState(Preferences& preferences, const LibraryFilterState& state)
{
    if (!persistFilterStateEnabled(preferences)) {
        return;
    }
    writeStringSet(preferences, keys::kFilterLabel, state.labelFilters);
    writeStringSet(preferences, keys::kFilterKey, state.selectedKeys);
    writeStringSet(preferences, keys::kFilterCamelot, state.selectedCamelotKeys);
    // The years are sorted for a stable stored order and written as a list of numbers, since
    // readIntSetDefault rejects a list of texts.
    std::vector<qint64> years(state.selectedYears.begin(), state.selectedYears.end());
    std::sort(years.begin(), years.end());
    QVariantList yearList;
    for (qint64 year : years) {
        yearList.append(QVariant::fromValue<qlonglong>(year));
    }
    preferences.setValue(keys::kFilterYear, yearList);

    // Gives both arms of the conditionals below a common type; a plain QVariant and std::nullopt
    // have none.
    const auto some = [](const QVariant& v) { return std::optional<QVariant>(v); };
    writeOrRemove(preferences, keys::kFilterBpmBucketLow,
                  state.selectedBpmBucket
                      ? some(QVariant::fromValue<qlonglong>(state.selectedBpmBucket->low))
                      : std::nullopt);
    writeOrRemove(preferences, keys::kFilterLufsBucket,
                  state.selectedLufsBucket ? some(rawValue(*state.selectedLufsBucket))
                                           : std::nullopt);
    writeOrRemove(preferences, keys::kFilterDurationBucket,
                  state.selectedDurationBucket ? some(rawValue(*state.selectedDurationBucket))
                                               : std::nullopt);
    writeOrRemove(preferences, keys::kFilterMinRating,
                  state.selectedMinRating
                      ? some(QVariant::fromValue<qlonglong>(*state.selectedMinRating))
                      : std::nullopt);
    writeOrRemove(preferences, keys::kFilterPlayed,
                  state.selectedPlayedFilter ? some(rawValue(*state.selectedPlayedFilter))
                                             : std::nullopt);
    // Stored as 1 or 0 because restoreFilterState reads it as an integer. A false choice is
    // written as 0; only an unset filter removes the key.
    writeOrRemove(preferences, keys::kFilterOwnWork,
                  state.selectedOwnWork
                      ? some(QVariant::fromValue<qlonglong>(*state.selectedOwnWork ? 1 : 0))
                      : std::nullopt);

    writeStringSet(preferences, keys::kFilterFileType, state.selectedFileTypes);
    writeStringSet(preferences, keys::kFilterMixType, state.selectedMixTypes);
    writeStringSet(preferences, keys::kFilterGenre, state.selectedGenres);
    writeStringSet(preferences, keys::kFilterArtist, state.artistFilters);
}

// Returns an order of exactly one comparator; title ascending stands in when the switch is off or
// either of the two stored texts is missing.
TrackSortOrder initialSortOrder(const Preferences& preferences)
{
    const TrackSortOrder byTitle{TrackComparator{TrackSortKey::Title, SortDirection::Forward}};
    if (!persistSortOrderEnabled(preferences)) {
        return byTitle;
    }
    const std::optional<QString> column = preferences.stringValue(keys::kSortColumnId);
    const std::optional<QString> direction = preferences.stringValue(keys::kSortDirection);
    if (!column || !direction) {
        return byTitle;
    }
    // Any direction text other than kSortAscending is read as reverse.
    return {trackSortComparator(*column, *direction == keys::kSortAscending
                                             ? SortDirection::Forward
                                             : SortDirection::Reverse)};
}

void saveSortOrder(Preferences& preferences, const TrackSortOrder& order)
{
    // The test for an empty order must come before front(), which is undefined on an empty
    // container.
    if (!persistSortOrderEnabled(preferences) || order.empty()) {
        return;
    }
    // Only the first comparator is stored, so further ones do not survive a restart. A comparator
    // without a column ID leaves both keys as they were, which keeps column and direction a
    // matching pair.
    const std::optional<QString> column = trackSortColumnID(order.front());
    if (!column) {
        return;
    }
    preferences.setValue(keys::kSortColumnId, *column);
    preferences.setValue(keys::kSortDirection, order.front().direction == SortDirection::Forward
                                                   ? keys::kSortAscending
                                                   : keys::kSortDescending);
}

}  // namespace quelto::library
