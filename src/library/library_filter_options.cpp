/*
 * Collects the values offered in the library's filter menus, in two ways that must agree.
 * computeFilterOptions scans a whole track list into sets, while FilterOptionCounts keeps a count
 * per value so that single tracks can come and go. There, valuesOf takes a track apart, add and
 * remove pass the parts through eachCounted to the counters, and update rebuilds the lists whose
 * counter is marked as changed. Both ways share the same ordering code, so a new menu has to be
 * added to both.
 */
#include "library/library_filter_options.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QSet>

#include "library/library_filter_state.h"
#include "library/track_filter.h"
#include "values/remixer_extraction.h"

namespace quelto::library {

LibraryFilterOptions computeFilterOptions(const std::vector<storage::Track>& liveTracks)
{
    FilterOptionSets sets;
    for (const storage::Track& track : liveTracks) {
        // Trimming comes before the set, so " Warp " and "Warp" become one entry and a label of
        // blanks gives none.
        if (track.label) {
            if (QString label = trimmedText(*track.label); !label.isEmpty()) {
                sets.labels.insert(label);
            }
        }
        if (track.genre) {
            if (QString genre = trimmedText(*track.genre); !genre.isEmpty()) {
                sets.genres.insert(genre);
            }
        }
        // Artists and remixers share one set: a name found in both roles is offered once.
        for (const QString& name : storage::splitCommaList(track.artist)) {
            sets.artists.insert(name);
        }
        for (const QString& name : storage::splitCommaList(track.remixers)) {
            sets.artists.insert(name);
        }
        if (track.year) {
            sets.years.insert(*track.year);
        }
        // The low end is enough to stand for a bucket; orderedFilterOptions builds the bucket
        // again from it.
        if (const std::optional<BpmBucket> bucket = BpmBucket::forBpm(track.bpm)) {
            sets.bpmLows.insert(bucket->low);
        }
        if (QString type = track.fileType(); !type.isEmpty()) {
            sets.fileTypes.insert(type);
        }
        if (track.mixType) {
            sets.mixTypes.insert(*track.mixType);
        }
    }
    return orderedFilterOptions(sets);
}

LibraryFilterOptions orderedFilterOptions(const FilterOptionSets& sets)
{
    LibraryFilterOptions options;
    options.labels = sortedByCodePoints(sets.labels);
    options.genres = sortedByCodePoints(sets.genres);
    options.artists = sortedByCodePoints(sets.artists);
    // A QSet has no dependable order, so the years are sorted after copying.
    options.years.assign(sets.years.begin(), sets.years.end());
    std::sort(options.years.begin(), options.years.end());
    std::vector<qint64> lows(sets.bpmLows.begin(), sets.bpmLows.end());
    std::sort(lows.begin(), lows.end());
    for (qint64 low : lows) {
        options.bpmBuckets.push_back(BpmBucket{low});
    }
    options.fileTypes = sortedByCodePoints(sets.fileTypes);
    // Walks the known list rather than the set, which gives the known order and drops unknown
    // types: known A, B, C with found C, X, A gives A, C.
    for (const QString& known : import::RemixerExtractor::knownMixTypes()) {
        if (sets.mixTypes.contains(known)) {
            options.mixTypes.append(known);
        }
    }
    return options;
}

// Only the label is trimmed here; genre, artists, BPM low and file type come ready-made from
// `keys`, which must therefore belong to this same track.
FilterOptionCounts::Values FilterOptionCounts::valuesOf(const storage::Track& track,
                                                       const TrackFilterKeys& keys)
{
    Values values;
    if (track.label) {
        values.label = trimmedText(*track.label);
    }
    values.genre = keys.genreTrimmed;
    values.artists = keys.artistNames;
    values.year = track.year;
    values.bpmLow = keys.bpmLow;
    values.fileType = keys.fileType;
    values.mixType = track.mixType;
    return values;
}

// A fresh object also has each counter marked as changed, so the next update empties lists that
// still show old values.
void FilterOptionCounts::clear() { *this = FilterOptionCounts(); }

// The one place that decides what counts: empty texts and unset optionals are skipped. Because add
// and remove both come through here, they skip the same things and the counts stay balanced.
// `step` must accept counters of both text and integer keys.
template <class Step>
void FilterOptionCounts::eachCounted(const Values& values, Step step)
{
    if (!values.label.isEmpty()) {
        step(m_labels, values.label);
    }
    if (!values.genre.isEmpty()) {
        step(m_genres, values.genre);
    }
    for (const QString& name : values.artists) {
        step(m_artists, name);
    }
    if (values.year) {
        step(m_years, *values.year);
    }
    if (values.bpmLow) {
        step(m_bpmLows, *values.bpmLow);
    }
    if (!values.fileType.isEmpty()) {
        step(m_fileTypes, values.fileType);
    }
    if (values.mixType) {
        step(m_mixTypes, *values.mixType);
    }
}

void FilterOptionCounts::add(const Values& values)
{
    eachCounted(values, [](auto& counter, const auto& value) { counter.add(value); });
}

// Needs values equal to those once given to add. With two tracks of 2001 the count goes 2, 1, 0,
// and the year leaves the menu only at 0.
void FilterOptionCounts::remove(const Values& values)
{
    eachCounted(values, [](auto& counter, const auto& value) { counter.remove(value); });
}

namespace {

// The menus in the order of update().
enum class OptionMenu { Labels, Genres, Artists, Years, BpmLows, FileTypes, MixTypes };

}  // namespace

void FilterOptionCounts::addToMenu(int menu, const std::vector<Values>& values)
{
    // In the order of OptionMenu.
    const std::array<const void*, kMenuCount> counters{&m_labels,  &m_genres,    &m_artists, &m_years,
                                                       &m_bpmLows, &m_fileTypes, &m_mixTypes};
    const void* counter = counters[static_cast<std::size_t>(menu)];
    // Only that menu's counter is touched: other threads may be counting the other menus.
    for (const Values& v : values) {
        // The counters have different types, so the wanted one is recognised by its address. For
        // menu 3 only m_years matches; values for the other menus are walked past without touching
        // their counters.
        eachCounted(v, [counter](auto& c, const auto& value) {
            if (static_cast<const void*>(&c) == counter) {
                c.add(value);
            }
        });
    }
}

namespace {

// Counter::remove erases a value when its count reaches 0, so each key left here is in use and no
// count needs testing.
template <class Key>
QSet<Key> keysOf(const QHash<Key, int>& counts)
{
    QSet<Key> keys;
    keys.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        keys.insert(it.key());
    }
    return keys;
}

// A changed counter does not prove a changed list: a value may have left and come back between two
// updates. The comparison leaves an equal list alone and reports false.
template <class List>
bool assignIfDifferent(List& target, List fresh)
{
    if (target == fresh) {
        return false;
    }
    target = std::move(fresh);
    return true;
}

}  // namespace

bool FilterOptionCounts::update(LibraryFilterOptions& options)
{
    bool changed = false;
    for (int menu = 0; menu < kMenuCount; ++menu) {
        // updateMenu stands left of the || so that it runs for each menu; the other way round, the
        // first change would skip the menus after it.
        changed = updateMenu(menu, options) || changed;
    }
    return changed;
}

bool FilterOptionCounts::updateMenu(int menu, LibraryFilterOptions& options)
{
    // Each list is ordered exactly as computeFilterOptions orders it, from its own values.
    const auto follow = [](auto& counter, auto&& refresh) {
        // Reading the flag also clears it, so a change is delivered once; a second options object
        // updated afterwards would not receive it.
        if (!std::exchange(counter.changed, false)) {
            return false;
        }
        FilterOptionSets sets;
        return refresh(sets);
    };
    switch (static_cast<OptionMenu>(menu)) {
        case OptionMenu::Labels:
            return follow(m_labels, [&](FilterOptionSets& sets) {
                sets.labels = keysOf(m_labels.counts);
                return assignIfDifferent(options.labels, sortedByCodePoints(sets.labels));
            });
        case OptionMenu::Genres:
            return follow(m_genres, [&](FilterOptionSets& sets) {
                sets.genres = keysOf(m_genres.counts);
                return assignIfDifferent(options.genres, sortedByCodePoints(sets.genres));
            });
        case OptionMenu::Artists:
            return follow(m_artists, [&](FilterOptionSets& sets) {
                sets.artists = keysOf(m_artists.counts);
                return assignIfDifferent(options.artists, sortedByCodePoints(sets.artists));
            });
        case OptionMenu::Years:
            return follow(m_years, [&](FilterOptionSets& sets) {
                sets.years = keysOf(m_years.counts);
                // Only `years` is filled in `sets`, so the other lists come out empty and are
                // discarded.
                return assignIfDifferent(options.years, orderedFilterOptions(sets).years);
            });
        case OptionMenu::BpmLows:
            return follow(m_bpmLows, [&](FilterOptionSets& sets) {
                sets.bpmLows = keysOf(m_bpmLows.counts);
                return assignIfDifferent(options.bpmBuckets, orderedFilterOptions(sets).bpmBuckets);
            });
        case OptionMenu::FileTypes:
            return follow(m_fileTypes, [&](FilterOptionSets& sets) {
                sets.fileTypes = keysOf(m_fileTypes.counts);
                return assignIfDifferent(options.fileTypes, sortedByCodePoints(sets.fileTypes));
            });
        case OptionMenu::MixTypes:
            return follow(m_mixTypes, [&](FilterOptionSets& sets) {
                sets.mixTypes = keysOf(m_mixTypes.counts);
                // Goes through orderedFilterOptions to keep the known order and leave out unknown
                // types; a new unknown type marks the counter but leaves the list equal.
                return assignIfDifferent(options.mixTypes, orderedFilterOptions(sets).mixTypes);
            });
    }
    return false;
}

}  // namespace quelto::library
