/*
 * Orders tracks by a list of column comparators or by their place in a playlist. One table ties
 * each sort key to its column id and value kind, and the lookups in both directions read it.
 * Sorting takes the kind from that table, fetches the matching text, integer or real value from
 * the track, and moves to the next comparator on a tie. Text goes through a collation that uses a
 * locale collator when one passes a trial, and otherwise compares generated natural keys.
 */
#include "library/track_sort.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "values/musical_keys.h"

namespace quelto::library {

using storage::Track;

namespace {

struct ColumnRow {
    TrackSortKey key;
    const char16_t* id;
    SortKeyKind kind;
};

// The kind given here decides which of sortText, sortInteger and sortReal sortTracks calls, so it
// must agree with the switch that handles the key. A key listed under the wrong kind would fall to
// that switch's default, and all tracks would tie on it.
constexpr std::array<ColumnRow, 18> kColumns{{
    {TrackSortKey::Title, u"title", SortKeyKind::Text},
    {TrackSortKey::Artist, u"artist", SortKeyKind::Text},
    {TrackSortKey::MixType, u"mixType", SortKeyKind::Text},
    {TrackSortKey::Album, u"album", SortKeyKind::Text},
    {TrackSortKey::Label, u"label", SortKeyKind::Text},
    {TrackSortKey::Genre, u"genre", SortKeyKind::Text},
    {TrackSortKey::Year, u"year", SortKeyKind::Integer},
    {TrackSortKey::Bpm, u"bpm", SortKeyKind::Real},
    {TrackSortKey::Key, u"key", SortKeyKind::Text},
    {TrackSortKey::Camelot, u"camelot", SortKeyKind::Text},
    {TrackSortKey::Duration, u"duration", SortKeyKind::Real},
    {TrackSortKey::Rating, u"rating", SortKeyKind::Integer},
    {TrackSortKey::Lufs, u"lufs", SortKeyKind::Real},
    {TrackSortKey::Lra, u"lra", SortKeyKind::Real},
    {TrackSortKey::Rms, u"rms", SortKeyKind::Real},
    {TrackSortKey::Crest, u"crest", SortKeyKind::Real},
    {TrackSortKey::Added, u"added", SortKeyKind::Text},
    {TrackSortKey::FileType, u"fileType", SortKeyKind::Text},
}};

const ColumnRow* rowOf(TrackSortKey key)
{
    for (const ColumnRow& row : kColumns) {
        if (row.key == key) {
            return &row;
        }
    }
    return nullptr;
}

// The collator of `locale` when it sorts the way the Library needs, else none.
std::optional<QCollator> usableCollator(const QLocale& locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    collator.setIgnorePunctuation(false);
    // Direct comparison and precomputed sort keys must both give the order, because TextCollation
    // offers both and callers may use either.
    const auto before = [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0 &&
               collator.sortKey(a).compare(collator.sortKey(b)) < 0;
    };
    // The first pair tests digit runs by value: character by character, "Track 10" would come
    // first, since 1 precedes 2. The second tests case: by code unit, "Beta" precedes "alpha",
    // since B is 66 and a is 97.
    if (!before(QStringLiteral("Track 2"), QStringLiteral("Track 10")) ||
        !before(QStringLiteral("alpha"), QStringLiteral("Beta")) ||
        !before(QStringLiteral("Beta"), QStringLiteral("gamma"))) {
        return std::nullopt;
    }
    return collator;
}

int compareReal(double a, double b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

const std::array<TrackSortKey, 18>& allTrackSortKeys()
{
    // Built from kColumns on the first call and kept for the life of the process, so the returned
    // reference stays valid.
    static const std::array<TrackSortKey, 18> keys = [] {
        std::array<TrackSortKey, 18> all{};
        for (size_t i = 0; i < kColumns.size(); ++i) {
            all[i] = kColumns[i].key;
        }
        return all;
    }();
    return keys;
}

SortKeyKind sortKeyKind(TrackSortKey key)
{
    const ColumnRow* row = rowOf(key);
    return row ? row->kind : SortKeyKind::Text;
}

QString columnId(TrackSortKey key)
{
    const ColumnRow* row = rowOf(key);
    return row ? QString::fromUtf16(row->id) : QString();
}

TrackComparator trackSortComparator(QStringView id, SortDirection direction)
{
    for (const ColumnRow& row : kColumns) {
        if (id == QStringView(row.id)) {
            return TrackComparator{row.key, direction};
        }
    }
    return TrackComparator{TrackSortKey::Title, SortDirection::Forward};
}

std::optional<QString> trackSortColumnID(const TrackComparator& comparator)
{
    for (const ColumnRow& row : kColumns) {
        // The caller's own direction is copied into the candidate, so only the key can make the
        // two differ.
        if (TrackComparator{row.key, comparator.direction} == comparator) {
            return QString::fromUtf16(row.id);
        }
    }
    return std::nullopt;
}

QString sortText(const Track& track, TrackSortKey key)
{
    switch (key) {
    case TrackSortKey::Title:
        return track.titleSortKey();
    case TrackSortKey::Artist:
        return track.artistSortKey();
    case TrackSortKey::MixType:
        return track.mixTypeSortKey();
    case TrackSortKey::Album:
        return track.albumSortKey();
    case TrackSortKey::Label:
        return track.labelSortKey();
    case TrackSortKey::Genre:
        return track.genreSortKey();
    case TrackSortKey::Key:
        return track.musicalKeySortKey();
    case TrackSortKey::Camelot:
        return track.camelotSortKey();
    case TrackSortKey::Added:
        return track.createdAt;
    case TrackSortKey::FileType:
        return track.fileType();
    default:
        return {};
    }
}

qint64 sortInteger(const Track& track, TrackSortKey key)
{
    switch (key) {
    case TrackSortKey::Year:
        return track.yearSortKey();
    case TrackSortKey::Rating:
        return track.starRatingSortKey();
    default:
        return 0;
    }
}

double sortReal(const Track& track, TrackSortKey key)
{
    double value = 0;
    switch (key) {
    case TrackSortKey::Bpm:
        value = track.bpmSortKey();
        break;
    case TrackSortKey::Duration:
        value = track.durationSortKey();
        break;
    case TrackSortKey::Lufs:
        value = track.lufsIntegratedSortKey();
        break;
    case TrackSortKey::Lra:
        value = track.lufsRangeSortKey();
        break;
    case TrackSortKey::Rms:
        value = track.rmsLevelSortKey();
        break;
    case TrackSortKey::Crest:
        value = track.crestFactorSortKey();
        break;
    default:
        break;
    }
    // NaN is neither less nor greater than any number, so compareReal would call it equal to all
    // of them. Equality would then not carry over from one pair to the next, which
    // std::stable_sort requires of its comparison.
    return std::isnan(value) ? -std::numeric_limits<double>::infinity() : value;
}

int TextSortKey::compare(const TextSortKey& other) const
{
    // Keys of one TextCollation all hold the same form, so either both have a collated key or both
    // are compared by their natural text.
    if (m_collated && other.m_collated) {
        return m_collated->compare(*other.m_collated);
    }
    return m_natural.compare(other.m_natural);
}

TextCollation::TextCollation(const QLocale& locale)
{
    m_collator = usableCollator(locale);
    if (!m_collator) {
        m_collator = usableCollator(QLocale(QLocale::English, QLocale::UnitedStates));
    }
}

QLocale TextCollation::locale() const
{
    return m_collator ? m_collator->locale() : QLocale::c();
}

int TextCollation::compare(const QString& a, const QString& b) const
{
    if (m_collator) {
        return m_collator->compare(a, b);
    }
    return naturalSortKey(a).compare(naturalSortKey(b));
}

TextSortKey TextCollation::sortKey(const QString& text) const
{
    TextSortKey key;
    if (m_collator) {
        key.m_collated = m_collator->sortKey(text);
    } else {
        key.m_natural = naturalSortKey(text);
    }
    return key;
}

QString naturalSortKey(const QString& text)
{
    // Each digit run becomes U+0001, a character for its length without leading zeros, and the
    // digits: shorter numbers sort first, equal lengths compare digit by digit, and numbers sort
    // before letters.
    const QString folded = text.toCaseFolded();
    QString key;
    // Each digit run adds two characters, so the extra 8 cover four runs before the string may
    // have to grow.
    key.reserve(folded.size() + 8);
    qsizetype i = 0;
    while (i < folded.size()) {
        const QChar c = folded.at(i);
        if (c < u'0' || c > u'9') {
            key.append(c);
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < folded.size() && folded.at(end) >= u'0' && folded.at(end) <= u'9') {
            ++end;
        }
        qsizetype start = i;
        // Stops one short of the end, so a run of zeros keeps its last digit: "007" becomes "7"
        // and "000" becomes "0". As the zeros are dropped, "07" and "7" give the same key.
        while (start + 1 < end && folded.at(start) == u'0') {
            ++start;
        }
        key.append(QChar(0x0001));
        // The length character settles runs of different length: "2" gets 0x0021 and "10" gets
        // 0x0022, so 2 sorts first. The cap keeps the sum at 0xD020 or less, which fits in
        // char16_t and stays below the surrogates starting at 0xD800.
        key.append(QChar(static_cast<char16_t>(0x0020 + std::min<qsizetype>(end - start, 0xD000))));
        key.append(QStringView(folded).mid(start, end - start));
        i = end;
    }
    return key;
}

void sortTracks(std::vector<Track>& tracks, const TrackSortOrder& order,
                const TextCollation& collation)
{
    if (order.empty() || tracks.size() < 2) {
        return;
    }
    const auto less = [&](const Track& a, const Track& b) {
        for (const TrackComparator& c : order) {
            int result = 0;
            switch (sortKeyKind(c.key)) {
            case SortKeyKind::Text:
                result = collation.compare(sortText(a, c.key), sortText(b, c.key));
                break;
            case SortKeyKind::Integer: {
                const qint64 x = sortInteger(a, c.key);
                const qint64 y = sortInteger(b, c.key);
                result = x < y ? -1 : (y < x ? 1 : 0);
                break;
            }
            case SortKeyKind::Real:
                result = compareReal(sortReal(a, c.key), sortReal(b, c.key));
                break;
            }
            // The first comparator that tells the tracks apart decides, and Reverse only flips the
            // sign test. For years 1999 and 2005 the result is -1: true in Forward, false in
            // Reverse.
            if (result != 0) {
                return c.direction == SortDirection::Forward ? result < 0 : result > 0;
            }
        }
        // Full ties must give false in both directions, as a strict ordering demands; the stable
        // sort then leaves such tracks as they stood.
        return false;
    };
    std::stable_sort(tracks.begin(), tracks.end(), less);
}

QHash<QString, qint64> playlistPositions(const QStringList& orderedTrackIds)
{
    QHash<QString, qint64> positions;
    positions.reserve(orderedTrackIds.size());
    for (qsizetype i = 0; i < orderedTrackIds.size(); ++i) {
        // A repeated id overwrites its earlier entry, so the last place counts: for A, B, A the
        // map holds A at 2 and B at 1.
        positions.insert(orderedTrackIds.at(i), i);
    }
    return positions;
}

void sortTracksByPlaylistPosition(std::vector<Track>& tracks,
                                  const QHash<QString, qint64>& positions)
{
    // List indexes cannot reach this value, so unlisted tracks compare equal to each other and
    // greater than every listed one.
    constexpr qint64 kUnlisted = std::numeric_limits<qint64>::max();
    std::stable_sort(tracks.begin(), tracks.end(), [&](const Track& a, const Track& b) {
        return positions.value(a.id.value, kUnlisted) < positions.value(b.id.value, kUnlisted);
    });
}

}  // namespace quelto::library
