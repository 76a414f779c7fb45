/*
 * Turns track fields into form text and back, merges a user's draft with newer versions of its
 * row, and ranks the suggestions offered while typing. The functions keep no state between calls:
 * the tracks, counts and collator are passed in, and the only statics are constant lists. The
 * draft functions share one list of text fields and one tempo comparison, so detecting, discarding
 * and carrying over edits agree on what an edit is. Suggestions are counted in hashes first and
 * then ordered by a shared ranking step. The link table fixes an order that the notes and links
 * snapshot also relies on.
 */
#include "inspector/track_form.h"

#include <QHash>
#include <QUrlQuery>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/values.h"
#include "values/musical_keys.h"

namespace quelto::inspector {

using storage::Track;

namespace {

// Two missing tempos are equal, and a missing one differs from every number, so clearing the field
// counts as an edit.
bool sameBpm(const std::optional<double>& a, const std::optional<double>& b)
{
    if (!a || !b) {
        return !a && !b;
    }
    return *a == *b;  // NaN equals nothing
}

// The ten fields of the form, in the order the unsaved-change test compares them.
template <class F>
void forEachTextField(F&& f)
{
    // Only the text fields can share one callback type. Year and BPM hold other types, so each
    // caller handles them itself, and a new text field added here reaches detecting, discarding
    // and following at once.
    f(&Track::title);
    f(&Track::artist);
    f(&Track::album);
    f(&Track::label);
    f(&Track::genre);
    f(&Track::musicalKey);
    f(&Track::mixType);
    f(&Track::remixers);
}

// Guards the casts to qint64, which are undefined for values out of range. The lower bound is
// included because -2^63 fits in a qint64; the upper is excluded because 2^63 is one more than the
// largest value.
bool isWholeInRange(double value)
{
    return std::isfinite(value) && std::trunc(value) == value &&
           value >= -9.2233720368547758e18 && value < 9.2233720368547758e18;
}

}  // namespace

QString bpmText(std::optional<double> bpm)
{
    if (!bpm || !std::isfinite(*bpm)) {
        return {};
    }
    // 128.0 takes this branch and gives "128"; 127.5 falls through to the one-decimal form, as
    // does a whole number too large for the cast.
    if (isWholeInRange(*bpm)) {
        return QString::number(static_cast<qint64>(*bpm));
    }
    return formatFixed(*bpm, 1);
}

std::optional<double> parseBpmText(const QString& text)
{
    QString normalised = text;
    // "127,5" becomes "127.5". A text with both marks, such as "1,234.5", becomes "1.234.5" and is
    // refused below because parsing stops at the second point.
    normalised.replace(u',', u'.');
    if (normalised.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : normalised) {
        const bool allowed = (c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' ||
                             c == u'+' || c == u'-';
        if (!allowed) {
            return std::nullopt;  // blanks, letters, "inf", "nan"
        }
    }
    // Only ASCII characters are left after the loop, so the conversion loses nothing.
    QByteArray bytes = normalised.toLatin1();
    // std::from_chars accepts a leading minus but no plus, so the plus is taken off here. A second
    // sign must then be refused by hand, or "+-5" would be read as -5.
    if (bytes.startsWith('+')) {
        bytes.remove(0, 1);
        if (bytes.isEmpty() || bytes.front() == '+' || bytes.front() == '-') {
            return std::nullopt;
        }
    }
    double value = 0;
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // Parsing has to use up the whole text: "12e" stops after "12" and gives none. A number too
    // large for a double, such as "1e999", comes back as an error.
    if (error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

QString yearText(std::optional<qint64> year) { return year ? QString::number(*year) : QString(); }

std::optional<qint64> parseYearText(const QString& text) { return parseDecimalInteger(text); }

std::optional<QString> optionalText(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> camelotText(const std::optional<QString>& key)
{
    return import::camelotCode(key);
}

// Notes, links and the star rating are left out, as the inspector model saves those by separate
// calls and not with the form.
bool hasUnsavedMetadataChanges(const Track& draft, const Track& stored)
{
    bool differs = false;
    forEachTextField([&](std::optional<QString> Track::*member) {
        differs = differs || draft.*member != stored.*member;
    });
    return differs || draft.year != stored.year || !sameBpm(draft.bpm, stored.bpm);
}

void discardMetadataEdits(Track& draft, const Track& stored)
{
    forEachTextField([&](std::optional<QString> Track::*member) { draft.*member = stored.*member; });
    draft.year = stored.year;
    draft.bpm = stored.bpm;
}

// A three-way merge per field. With title "A" in `base`, "B" in `draft` and "C" in `republished`,
// the edit "B" stays; had the draft still held "A", it would become "C". `base` must be the row
// the draft followed before this one: passing the new row instead would make each untouched field
// that changed look edited and keep its old value.
void followRepublishedRow(Track& draft, const Track& base, const Track& republished)
{
    // Everything comes from the new row except what the user changed here since the draft was
    // taken (it differs from the row the draft followed last).
    Track next = republished;
    const auto keepEdited = [&](auto member) {
        if (draft.*member != base.*member) {
            next.*member = draft.*member;
        }
    };
    forEachTextField(keepEdited);
    keepEdited(&Track::year);
    if (!sameBpm(draft.bpm, base.bpm)) {
        next.bpm = draft.bpm;
    }
    // Notes, links and rating are merged too, so that text still waiting for its delayed save
    // survives a republished row.
    keepEdited(&Track::notes);
    for (const LinkField& link : linkFields()) {
        keepEdited(link.member);
    }
    keepEdited(&Track::starRating);
    next.id = draft.id;
    draft = std::move(next);
}

namespace {

// The distinct texts by count, highest first; equal counts by the collator, then by code point.
QStringList rankCounts(const QHash<QString, int>& counts, const QCollator& collator)
{
    struct Entry {
        int count;
        // Made once per text, so that sorting compares ready keys instead of collating both
        // strings at each comparison.
        QCollatorSortKey key;
        QString text;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(counts.size()));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (!it.key().isEmpty()) {
            entries.push_back({it.value(), collator.sortKey(it.key()), it.key()});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.count != b.count) {
            return a.count > b.count;
        }
        const int order = a.key.compare(b.key);
        if (order != 0) {
            return order < 0;
        }
        // Reached by texts the collator holds equal, such as "House" and "house" when it ignores
        // case; both stay in the list.
        return a.text < b.text;
    });
    QStringList ranked;
    ranked.reserve(qsizetype(entries.size()));
    for (const Entry& entry : entries) {
        ranked << entry.text;
    }
    return ranked;
}

// Counts each field text once per track; the per-text work (splitting, trimming) then runs once
// per distinct text, which a library repeats thousands of times (artists, genres, keys).
void countField(QHash<QString, int>& counts, const std::optional<QString>& text)
{
    if (text) {
        ++counts[*text];
    }
}

}  // namespace

QStringList rankedSuggestions(const QStringList& texts, const QCollator& collator)
{
    QHash<QString, int> counts;
    for (const QString& text : texts) {
        ++counts[text];
    }
    return rankCounts(counts, collator);
}

const QStringList& mixTypeSuggestions()
{
    static const QStringList list{
        QStringLiteral("Original Mix"), QStringLiteral("Extended Mix"), QStringLiteral("Remix"),
        QStringLiteral("Rework"),       QStringLiteral("Refix"),        QStringLiteral("Bootleg"),
        QStringLiteral("Mashup"),       QStringLiteral("Radio Edit"),   QStringLiteral("Club Mix"),
        QStringLiteral("Dub"),          QStringLiteral("Instrumental"), QStringLiteral("Acapella"),
        QStringLiteral("VIP"),          QStringLiteral("Edit"),
    };
    return list;
}

QCollator suggestionCollator(const QLocale& locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

SuggestedValues SuggestedValues::of(const Track& track)
{
    // Filled by position, so the order must match the struct's declaration. Several neighbours
    // share a type, and swapping artist and remixers, for example, would still compile.
    return {track.artist, track.remixers, track.genre, track.musicalKey, track.year, track.bpm};
}

// Works only on the values passed in, which lets the inspector model run it on another thread
// while the library's list goes on changing.
FormSuggestions buildFormSuggestions(const std::vector<SuggestedValues>& tracks,
                                     const QStringList& labelNames, const QCollator& collator)
{
    QHash<QString, int> names;   // artist and remixer texts, whole
    QHash<QString, int> genres;  // untrimmed
    QHash<QString, int> keys;    // untrimmed
    QHash<qint64, int> years;
    QHash<qint64, int> bpms;
    for (const SuggestedValues& track : tracks) {
        countField(names, track.artist);
        countField(names, track.remixers);
        countField(genres, track.genre);
        countField(keys, track.musicalKey);
        if (track.year) {
            ++years[*track.year];
        }
        if (track.bpm && std::isfinite(*track.bpm)) {
            // 127.5 and 128.2 both count towards 128. The range is checked after rounding and
            // before the cast.
            const double rounded = std::round(*track.bpm);  // halves away from zero
            if (isWholeInRange(rounded)) {
                ++bpms[static_cast<qint64>(rounded)];
            }
        }
    }
    const auto split = [](const QHash<QString, int>& whole) {
        QHash<QString, int> counts;
        for (auto it = whole.cbegin(); it != whole.cend(); ++it) {
            for (const QString& name : storage::splitCommaList(it.key())) {
                // Adds the count of the whole text to each of its names: "A,B" on 3 tracks and "A"
                // on 2 give A 5 and B 3.
                counts[name] += it.value();
            }
        }
        return counts;
    };
    const auto trimmed = [](const QHash<QString, int>& whole) {
        QHash<QString, int> counts;
        for (auto it = whole.cbegin(); it != whole.cend(); ++it) {
            // Texts that differ only in outer white space merge here, so "House" on 4 tracks and
            // "House " on 2 give 6. Hence the sum and not an insert; a blank text becomes the
            // empty key that rankCounts() drops.
            counts[it.key().trimmed()] += it.value();
        }
        return counts;
    };
    const auto numbers = [](const QHash<qint64, int>& values) {
        QHash<QString, int> counts;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // A plain insert is enough, as different whole numbers never give the same text.
            counts.insert(QString::number(it.key()), it.value());
        }
        return counts;
    };
    FormSuggestions suggestions;
    suggestions.remixers = rankCounts(split(names), collator);
    suggestions.genres = rankCounts(trimmed(genres), collator);
    suggestions.years = rankCounts(numbers(years), collator);
    suggestions.bpms = rankCounts(numbers(bpms), collator);
    suggestions.keys = rankCounts(trimmed(keys), collator);
    suggestions.labels = labelSuggestions(labelNames, collator);
    return suggestions;
}


QStringList labelSuggestions(QStringList labelNames, const QCollator& collator)
{
    // Stable, so names the collator holds equal keep the order in which they came.
    std::stable_sort(labelNames.begin(), labelNames.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    return labelNames;
}

// `useCounts` runs parallel to `allTags`: the count at an index belongs to the tag at that index.
// Tags beyond its end count as 0.
QStringList tagSuggestions(const std::vector<storage::Tag>& allTags, const std::vector<int>& useCounts,
                           const std::vector<storage::Tag>& trackTags, const QCollator& collator)
{
    QSet<QString> carried;
    for (const storage::Tag& tag : trackTags) {
        carried.insert(foldCase(tag.name));
    }
    struct Entry {
        int count;
        QCollatorSortKey key;
        // The index into `allTags`, from which the name is read after sorting.
        size_t order;
    };
    std::vector<Entry> entries;
    for (size_t i = 0; i < allTags.size(); ++i) {
        if (!carried.contains(foldCase(allTags[i].name))) {
            entries.push_back({i < useCounts.size() ? useCounts[i] : 0, collator.sortKey(allTags[i].name), i});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.count != b.count) {
            return a.count > b.count;
        }
        return a.key.compare(b.key) < 0;
    });
    QStringList names;
    for (const Entry& entry : entries) {
        names << allTags[entry.order].name;
    }
    return names;
}

// notesAndLinks() stores the links in this order after the notes. A further link needs a larger
// array here and in NotesAndLinks.
const std::array<LinkField, 7>& linkFields()
{
    static const std::array<LinkField, 7> fields{{
        {"SoundCloud", "Open SoundCloud in browser", &Track::soundcloudURL},
        {"Spotify", "Open Spotify in browser", &Track::spotifyURL},
        {"Bandcamp", "Open Bandcamp in browser", &Track::bandcampURL},
        {"Beatport", "Open Beatport in browser", &Track::beatportURL},
        {"YouTube", "Open YouTube in browser", &Track::youtubeURL},
        {"Apple Music", "Open Apple Music in browser", &Track::appleMusicURL},
        {"URL", "Open link in browser", &Track::otherURL},
    }};
    return fields;
}

bool anyLinkSet(const Track& track)
{
    return std::any_of(linkFields().begin(), linkFields().end(), [&track](const LinkField& field) {
        const std::optional<QString>& value = track.*field.member;
        return value && !value->trimmed().isEmpty();
    });
}

QString webSearchQuery(const Track& track)
{
    QStringList parts;
    // Artist comes before title. With both missing or blank the query is empty, for which
    // webSearchUrl() gives an invalid URL.
    for (const std::optional<QString>& value : {track.artist, track.title}) {
        if (value) {
            const QString trimmed = value->trimmed();
            if (!trimmed.isEmpty()) {
                parts << trimmed;
            }
        }
    }
    return parts.join(u' ');
}

QUrl webSearchUrl(const QString& query)
{
    if (query.isEmpty()) {
        return {};
    }
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("www.google.com"));
    url.setPath(QStringLiteral("/search"));
    QUrlQuery items;
    // Handed over encoded, so that "+" reaches the engine as %2B and not as a space.
    items.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(query)));
    url.setQuery(items);
    return url;
}

NotesAndLinks notesAndLinks(const Track& track)
{
    NotesAndLinks values;
    values[0] = track.notes;
    for (size_t i = 0; i < linkFields().size(); ++i) {
        // Slot 0 holds the notes, so link i goes to slot i + 1. The inspector model compares whole
        // snapshots to see whether an edit calls for a delayed save.
        values[i + 1] = track.*linkFields()[i].member;
    }
    return values;
}

HelpPopoverPlacement helpPopoverPlacement(double barWidth, double iconLeft, double iconBottom)
{
    HelpPopoverPlacement placement;
    placement.width = std::min(barWidth - 24, 240.0);
    // The right edge wins over the icon's position: a bar 300 wide with the icon at 200 gives
    // width 240 and x 52, while an icon at 2 gives x 8. As the width is at most barWidth - 24, the
    // right limit is at least 16 and never pushes x below 8.
    placement.x = std::min(barWidth - placement.width - 8, std::max(iconLeft, 8.0));
    placement.y = iconBottom + 4;
    return placement;
}

}  // namespace quelto::inspector
