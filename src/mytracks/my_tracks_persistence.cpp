/*
 * Writes the facets to the preferences and reads them back, one key per facet. Both directions
 * first check the same setting and do nothing while it is off. Numbers and texts are stored
 * directly, while buckets and the play state go through a simple value that the restore turns back
 * into the type.
 */
#include "mytracks/my_tracks_persistence.h"

#include "library/library_filter_persistence.h"
#include "library/library_filter_state.h"
#include "platform/preferences.h"
#include "values/musical_keys.h"

namespace quelto::mytracks {

namespace {

void store(Preferences& preferences, const QString& key, const std::optional<QString>& text)
{
    // An empty facet removes its key; otherwise a filter the user has cleared would return from an
    // earlier save.
    if (text) {
        preferences.setValue(key, *text);
    } else {
        preferences.remove(key);
    }
}

void store(Preferences& preferences, const QString& key, const std::optional<qint64>& number)
{
    if (number) {
        preferences.setValue(key, *number);
    } else {
        preferences.remove(key);
    }
}

// Returns the text only if it equals an entry of the list exactly; absent and unknown texts both
// give none.
std::optional<QString> oneOf(const std::optional<QString>& text, const QStringList& allowed)
{
    return text && allowed.contains(*text) ? text : std::nullopt;
}

}  // namespace

void saveFacets(Preferences& preferences, const MyTracksFacets& f)
{
    // Keys stored while the setting was on are left as they are, not removed.
    if (!library::persistFilterStateEnabled(preferences)) {
        return;
    }
    store(preferences, keys::kLabel, f.label);
    store(preferences, keys::kKey, f.key);
    store(preferences, keys::kCamelot, f.camelot);
    store(preferences, keys::kYear, f.year);
    // The low edge is enough to name the bucket: a bucket with low 120 is stored as 120 and
    // rebuilt from it.
    store(preferences, keys::kBpmBucketLow,
          f.bpmBucket ? std::optional<qint64>(f.bpmBucket->low) : std::nullopt);
    store(preferences, keys::kLufsBucket,
          f.lufsBucket ? std::optional<QString>(library::rawValue(*f.lufsBucket)) : std::nullopt);
    store(preferences, keys::kDurationBucket,
          f.durationBucket ? std::optional<QString>(library::rawValue(*f.durationBucket))
                           : std::nullopt);
    store(preferences, keys::kMinRating, f.minRating);
    store(preferences, keys::kPlayed,
          f.played ? std::optional<QString>(library::rawValue(*f.played)) : std::nullopt);
    store(preferences, keys::kFileType, f.fileType);
    store(preferences, keys::kMixType, f.mixType);
    store(preferences, keys::kGenre, f.genre);
    store(preferences, keys::kArtist, f.artist);
}

void restoreFacets(Preferences& preferences, MyTracksFacets& f)
{
    if (!library::persistFilterStateEnabled(preferences)) {
        return;
    }
    const auto text = [&preferences](const QString& key) { return preferences.stringValue(key); };
    // Assigned without a test, so an absent key clears the facet, unlike the buckets below.
    f.label = text(keys::kLabel);
    f.key = oneOf(text(keys::kKey), library::keyRootOptions());
    f.camelot = oneOf(text(keys::kCamelot), import::camelotCodes());
    f.year = preferences.intValue(keys::kYear);
    // An absent key leaves the bucket the caller passed in.
    if (const std::optional<qint64> low = preferences.intValue(keys::kBpmBucketLow)) {
        f.bpmBucket = library::BpmBucket{*low};
    }
    if (const std::optional<QString> raw = text(keys::kLufsBucket)) {
        f.lufsBucket = library::lufsBucketFromRawValue(*raw);
    }
    if (const std::optional<QString> raw = text(keys::kDurationBucket)) {
        f.durationBucket = library::durationBucketFromRawValue(*raw);
    }
    f.minRating = preferences.intValue(keys::kMinRating);
    if (const std::optional<QString> raw = text(keys::kPlayed)) {
        f.played = library::playedFilterFromRawValue(*raw);
    }
    f.fileType = text(keys::kFileType);
    f.mixType = text(keys::kMixType);
    f.genre = text(keys::kGenre);
    f.artist = text(keys::kArtist);
    // Reached only with the setting on; while it is off the old key stays.
    preferences.remove(keys::kLegacyOwnWork);
}

}  // namespace quelto::mytracks
