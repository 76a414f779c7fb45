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
    f(&Track::title);
    f(&Track::artist);
    f(&Track::album);
    f(&Track::label);
    f(&Track::genre);
    f(&Track::musicalKey);
    f(&Track::mixType);
    f(&Track::remixers);
}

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
    if (isWholeInRange(*bpm)) {
        return QString::number(static_cast<qint64>(*bpm));
    }
    return formatFixed(*bpm, 1);
}

std::optional<double> parseBpmText(const QString& text)
{
    QString normalised = text;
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
    QByteArray bytes = normalised.toLatin1();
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

void followRepublishedRow(Track& draft, const Track& base, const Track& republished)
{
    forEachTextField([&](std::optional<QString> Track::*member) {
        if (draft.*member == base.*member) {
            draft.*member = republished.*member;
        }
    });
    if (draft.year == base.year) {
        draft.year = republished.year;
    }
    if (sameBpm(draft.bpm, base.bpm)) {
        draft.bpm = republished.bpm;
    }
}

QStringList rankedSuggestions(const QStringList& texts, const QCollator& collator)
{
    QHash<QString, int> counts;
    QStringList distinct;
    for (const QString& text : texts) {
        if (text.isEmpty()) {
            continue;
        }
        auto it = counts.find(text);
        if (it == counts.end()) {
            counts.insert(text, 1);
            distinct << text;
        } else {
            ++*it;
        }
    }
    struct Entry {
        int count;
        QCollatorSortKey key;
        QString text;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(distinct.size()));
    for (const QString& text : distinct) {
        entries.push_back({counts.value(text), collator.sortKey(text), text});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.count != b.count) {
            return a.count > b.count;
        }
        const int order = a.key.compare(b.key);
        if (order != 0) {
            return order < 0;
        }
        return a.text < b.text;
    });
    QStringList ranked;
    ranked.reserve(qsizetype(entries.size()));
    for (const Entry& entry : entries) {
        ranked << entry.text;
    }
    return ranked;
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

FormSuggestions buildFormSuggestions(const std::vector<Track>& tracks,
                                     const QStringList& labelNames, const QCollator& collator)
{
    QStringList remixers;
    QStringList genres;
    QStringList years;
    QStringList bpms;
    QStringList keys;
    for (const Track& track : tracks) {
        remixers << storage::splitCommaList(track.artist) << storage::splitCommaList(track.remixers);
        if (track.genre) {
            genres << track.genre->trimmed();
        }
        if (track.year) {
            years << QString::number(*track.year);
        }
        if (track.bpm && std::isfinite(*track.bpm)) {
            const double rounded = std::round(*track.bpm);  // halves away from zero
            if (isWholeInRange(rounded)) {
                bpms << QString::number(static_cast<qint64>(rounded));
            }
        }
        if (track.musicalKey) {
            keys << track.musicalKey->trimmed();
        }
    }
    FormSuggestions suggestions;
    suggestions.remixers = rankedSuggestions(remixers, collator);
    suggestions.genres = rankedSuggestions(genres, collator);
    suggestions.years = rankedSuggestions(years, collator);
    suggestions.bpms = rankedSuggestions(bpms, collator);
    suggestions.keys = rankedSuggestions(keys, collator);
    suggestions.labels = labelNames;
    std::stable_sort(suggestions.labels.begin(), suggestions.labels.end(),
                     [&collator](const QString& a, const QString& b) {
                         return collator.compare(a, b) < 0;
                     });
    return suggestions;
}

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
        values[i + 1] = track.*linkFields()[i].member;
    }
    return values;
}

HelpPopoverPlacement helpPopoverPlacement(double barWidth, double iconLeft, double iconBottom)
{
    HelpPopoverPlacement placement;
    placement.width = std::min(barWidth - 24, 240.0);
    placement.x = std::min(barWidth - placement.width - 8, std::max(iconLeft, 8.0));
    placement.y = iconBottom + 4;
    return placement;
}

}  // namespace quelto::inspector
