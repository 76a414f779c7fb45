/*
 * Converts the label filter state to and from text: raw values for storage, titles and pills for
 * display, and a signature for telling states apart. Saving and restoring both depend on one
 * preference switch, and restoring parses the same raw values that saving wrote, so a changed raw
 * value makes older stored filters unreadable. Sets pass through sorted lists before they become
 * text or pills, because a QSet has no stable iteration order. Pills hold no reference to the
 * state they were built from; their removers edit whichever state is handed to them.
 */
#include "labels/label_filters.h"

#include <algorithm>

#include "labels/labels_tab_texts.h"
#include "platform/preferences.h"

namespace quelto::labels {

namespace texts = tab_texts;

QString rawValue(LabelBpmBucket bucket)
{
    switch (bucket) {
    case LabelBpmBucket::Under90: return QStringLiteral("< 90 BPM");
    case LabelBpmBucket::Bpm90to110: return QStringLiteral("90–110 BPM");
    case LabelBpmBucket::Bpm110to125: return QStringLiteral("110–125 BPM");
    case LabelBpmBucket::Bpm125to135: return QStringLiteral("125–135 BPM");
    case LabelBpmBucket::Over135: return QStringLiteral("135+ BPM");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new bucket lacks its text.
    return {};
}

// Compares against rawValue of each bucket, so the texts are spelled in one place. The match is
// exact: "90-110 BPM" with a hyphen instead of the en dash gives nullopt.
std::optional<LabelBpmBucket> labelBpmBucketFromRawValue(QStringView text)
{
    for (LabelBpmBucket bucket : kAllLabelBpmBuckets) {
        if (text == rawValue(bucket)) return bucket;
    }
    return std::nullopt;
}

// The ranges meet without gap or overlap: 109.9 falls in Bpm90to110 and 110.0 in Bpm110to125. A
// label without a mean BPM is in no bucket, not even Under90.
bool labelBpmBucketContains(LabelBpmBucket bucket, std::optional<double> avgBpm)
{
    if (!avgBpm) {
        return false;
    }
    const double v = *avgBpm;  // NaN fails every comparison
    switch (bucket) {
    case LabelBpmBucket::Under90: return v < 90;
    case LabelBpmBucket::Bpm90to110: return v >= 90 && v < 110;
    case LabelBpmBucket::Bpm110to125: return v >= 110 && v < 125;
    case LabelBpmBucket::Bpm125to135: return v >= 125 && v < 135;
    case LabelBpmBucket::Over135: return v >= 135;
    }
    return false;
}

// The enumerator's own value is the number shown, so a new threshold needs no case here.
QString title(LabelTrackCountThreshold threshold)
{
    const int n = static_cast<int>(threshold);
    return QStringLiteral("≥ ") + QString::number(n) +
           (n == 1 ? QStringLiteral(" Track") : QStringLiteral(" Tracks"));
}

// Accepts only exact thresholds and never rounds: 3 gives Three, 4 gives nullopt.
std::optional<LabelTrackCountThreshold> trackCountThresholdFromValue(qint64 value)
{
    for (LabelTrackCountThreshold threshold : kAllTrackCountThresholds) {
        // The enumerator is widened rather than `value` narrowed, so a large number such as
        // 4294967297 cannot wrap round to 1 and match One.
        if (static_cast<qint64>(threshold) == value) return threshold;
    }
    return std::nullopt;
}

QString rawValue(LabelSubmissionStatusFilter filter)
{
    switch (filter) {
    case LabelSubmissionStatusFilter::Any: return QStringLiteral("any");
    case LabelSubmissionStatusFilter::SubmittedTo: return QStringLiteral("submittedTo");
    case LabelSubmissionStatusFilter::NotYet: return QStringLiteral("notYet");
    }
    return {};
}

// Display text only; the stored form is rawValue, so these titles can be reworded without
// affecting saved filters.
QString title(LabelSubmissionStatusFilter filter)
{
    switch (filter) {
    case LabelSubmissionStatusFilter::Any: return texts::kAny;
    case LabelSubmissionStatusFilter::SubmittedTo: return texts::kSubmittedTo;
    case LabelSubmissionStatusFilter::NotYet: return texts::kNotYetSubmitted;
    }
    return {};
}

QString minimumRatingTitle(qint64 n)
{
    // A restored setting may hold any integer; keep the text short for absurd ones.
    const int stars = static_cast<int>(std::clamp<qint64>(n, 0, 100));
    QString text(stars, QChar(0x2605));
    // Tests the unclamped number: 3 gives "★★★+", 5 gives five stars alone, and 250 gives a
    // hundred stars and "+".
    if (n != 5) {
        text += u'+';
    }
    return text;
}

// Scans once, with `start` marking where the current piece begins. "Dub, Techno\n,House" gives
// "Dub", "Techno" and "House"; the empty piece between the line feed and the comma is dropped.
QStringList splitLabelGenres(const std::optional<QString>& genres)
{
    QStringList tokens;
    if (!genres || genres->isEmpty()) {
        return tokens;
    }
    qsizetype start = 0;
    const QString& text = *genres;
    // Runs one step past the last character so that the end of the text closes the final piece as
    // a separator would. The size test must stay first in the condition, since it keeps text[i]
    // from being read at that step.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u',' || text[i] == u'\n') {
            const QString piece = text.mid(start, i - start).trimmed();
            if (!piece.isEmpty()) {
                tokens.append(piece);
            }
            start = i + 1;
        }
    }
    return tokens;
}

// Optionals count as active by being set, whatever value they hold. A new filter has to be added
// here, and also to signature, labelFilterPills, saveLabelFilters and restoreLabelFilters.
bool LabelFilterState::hasActiveFilters() const
{
    return !genres.isEmpty() || bpmBucket || lufsBucket || !types.empty() || !artists.isEmpty() ||
           minRating || trackCount || submissionStatus != LabelSubmissionStatusFilter::Any ||
           hasEmail || hasDemoURL || hasLocation || hasARName;
}

// Leaves out genres, BPM, LUFS, types, artists and rating, so it can be 0 while hasActiveFilters
// is true.
int LabelFilterState::moreFiltersActiveCount() const
{
    return (trackCount ? 1 : 0) + (submissionStatus != LabelSubmissionStatusFilter::Any ? 1 : 0) +
           (hasEmail ? 1 : 0) + (hasDemoURL ? 1 : 0) + (hasLocation ? 1 : 0) + (hasARName ? 1 : 0);
}

QString LabelFilterState::moreFiltersTitle() const
{
    const int count = moreFiltersActiveCount();
    return count == 0 ? texts::kMoreFilters
                      : texts::kMoreFilters + QStringLiteral(" (") + QString::number(count) + u')';
}

namespace {

// UTF-16 units remapped so that comparing them orders by code point: surrogates go above every
// other unit.
inline char16_t codePointOrder(char16_t unit)
{
    // Units from 0xE000 move down into the gap the surrogates leave, 0xD800 to 0xF7FF, and
    // surrogates move up to 0xF800 to 0xFFFF. For U+FF21 against U+1F600 (first unit 0xD83D) this
    // compares 0xF721 with 0xF83D, so U+FF21 sorts first; the raw units would give the reverse.
    if (unit >= 0xE000) return static_cast<char16_t>(unit - 0x800);
    if (unit >= 0xD800) return static_cast<char16_t>(unit + 0x2000);
    return unit;
}

}  // namespace

bool lessByCodePoint(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        // Only the first differing unit decides. Two characters sharing a high surrogate differ in
        // the low one, and both low ones shift by the same amount, so their order holds.
        if (x != y) return codePointOrder(x) < codePointOrder(y);
    }
    // With one text a prefix of the other, the shorter comes first; equal texts give false, as
    // std::sort requires of its comparison.
    return a.size() < b.size();
}

QStringList sortedByCodePoint(const QSet<QString>& texts)
{
    QStringList list(texts.begin(), texts.end());
    std::sort(list.begin(), list.end(), lessByCodePoint);
    return list;
}

QStringList labelTypeRawValues(const std::set<LabelType>& types)
{
    QStringList raw;
    for (LabelType type : types) {
        raw.append(labelTypeRawValue(type));
    }
    // The set iterates in the order the types are declared; sorting the raw texts keeps the stored
    // form and the signature independent of that order.
    std::sort(raw.begin(), raw.end());
    return raw;
}

// Every filter keeps a fixed position, with an empty text or 0 when unset, so a value cannot be
// mistaken for that of a neighbouring filter that is off. The default state gives
// "|||||0|0|any|0|0|0|0".
QString LabelFilterState::signature() const
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return QStringList{
        sortedByCodePoint(genres).join(u','),
        bpmBucket ? rawValue(*bpmBucket) : QString(),
        lufsBucket ? values::rawValue(*lufsBucket) : QString(),
        labelTypeRawValues(types).join(u','),
        sortedByCodePoint(artists).join(u','),
        QString::number(minRating.value_or(0)),
        QString::number(trackCount ? static_cast<int>(*trackCount) : 0),
        rawValue(submissionStatus),
        flag(hasEmail),
        flag(hasDemoURL),
        flag(hasLocation),
        flag(hasARName),
    }.join(u'|');
}

std::vector<LabelFilterPill> labelFilterPills(const LabelFilterState& state)
{
    std::vector<LabelFilterPill> pills;
    for (const QString& genre : sortedByCodePoint(state.genres)) {
        // The genre is captured by copy, since the pill can outlive both the loop variable and
        // `state`.
        pills.push_back({QStringLiteral("square.stack"), genre,
                         [genre](LabelFilterState& s) { s.genres.remove(genre); }});
    }
    if (state.bpmBucket) {
        pills.push_back({QStringLiteral("metronome"), rawValue(*state.bpmBucket),
                         [](LabelFilterState& s) { s.bpmBucket.reset(); }});
    }
    if (state.lufsBucket) {
        pills.push_back({QStringLiteral("waveform.path"), values::rawValue(*state.lufsBucket),
                         [](LabelFilterState& s) { s.lufsBucket.reset(); }});
    }
    // Follows the declaration order of the types, unlike the sorted raw values used for storage.
    for (LabelType type : state.types) {
        pills.push_back({QStringLiteral("building.2"), labelTypeDisplayName(type),
                         [type](LabelFilterState& s) { s.types.erase(type); }});
    }
    if (state.minRating) {
        pills.push_back({QStringLiteral("star.fill"), minimumRatingTitle(*state.minRating),
                         [](LabelFilterState& s) { s.minRating.reset(); }});
    }
    for (const QString& artist : sortedByCodePoint(state.artists)) {
        pills.push_back({QStringLiteral("person"), artist,
                         [artist](LabelFilterState& s) { s.artists.remove(artist); }});
    }
    if (state.trackCount) {
        pills.push_back({QStringLiteral("music.note.list"), title(*state.trackCount),
                         [](LabelFilterState& s) { s.trackCount.reset(); }});
    }
    // The status is not optional: Any stands for no filter, so it gets no pill, and removing the
    // pill puts Any back.
    if (state.submissionStatus != LabelSubmissionStatusFilter::Any) {
        pills.push_back({QStringLiteral("paperplane"), title(state.submissionStatus),
                         [](LabelFilterState& s) {
                             s.submissionStatus = LabelSubmissionStatusFilter::Any;
                         }});
    }
    // Takes a pointer to member so that one helper serves the four flags. The helper's reference
    // to `pills` is used only during this call; the stored remover captures just `field`, by
    // value.
    const auto flagPill = [&pills](bool on, const char* icon, const QString& text,
                                   bool LabelFilterState::*field) {
        if (on) {
            pills.push_back({QString::fromLatin1(icon), text,
                             [field](LabelFilterState& s) { s.*field = false; }});
        }
    };
    flagPill(state.hasEmail, "envelope", texts::kHasEmail, &LabelFilterState::hasEmail);
    flagPill(state.hasDemoURL, "link", texts::kHasDemoUrl, &LabelFilterState::hasDemoURL);
    flagPill(state.hasLocation, "mappin.and.ellipse", texts::kHasLocation,
             &LabelFilterState::hasLocation);
    flagPill(state.hasARName, "person.text.rectangle", texts::kHasArName,
             &LabelFilterState::hasARName);
    return pills;
}

namespace {

// A switch that was never set counts as off.
bool persistenceOn(const Preferences& preferences)
{
    return preferences.boolValue(texts::kPersistFilterStateKey).value_or(false);
}

// The pieces between commas, empty ones dropped, nothing trimmed.
QStringList commaPieces(const QString& text)
{
    return text.split(u',', Qt::SkipEmptyParts);
}

}  // namespace

void saveLabelFilters(Preferences& preferences, const LabelFilterState& state)
{
    if (!persistenceOn(preferences)) {
        return;
    }
    // An unset optional has its key removed; otherwise the value saved earlier would come back at
    // the next restore.
    const auto setOrRemove = [&preferences](const QString& key, const std::optional<QVariant>& v) {
        if (v) {
            preferences.setValue(key, *v);
        } else {
            preferences.remove(key);
        }
    };
    preferences.setValue(texts::kFilterGenresKey, sortedByCodePoint(state.genres).join(u','));
    // The explicit optional gives both branches of the conditional a common type, which a QString
    // and nullopt lack.
    setOrRemove(texts::kFilterBpmKey, state.bpmBucket ? std::optional<QVariant>(rawValue(*state.bpmBucket))
                                                      : std::nullopt);
    setOrRemove(texts::kFilterLufsKey,
                state.lufsBucket ? std::optional<QVariant>(values::rawValue(*state.lufsBucket))
                                 : std::nullopt);
    preferences.setValue(texts::kFilterTypesKey, labelTypeRawValues(state.types).join(u','));
    preferences.setValue(texts::kFilterArtistKey, sortedByCodePoint(state.artists).join(u','));
    setOrRemove(texts::kFilterMinRatingKey,
                state.minRating ? std::optional<QVariant>(QVariant::fromValue<qint64>(*state.minRating))
                                : std::nullopt);
    setOrRemove(texts::kFilterTrackCountKey,
                state.trackCount ? std::optional<QVariant>(QVariant::fromValue<qint64>(
                                       static_cast<qint64>(*state.trackCount)))
                                 : std::nullopt);
    preferences.setValue(texts::kFilterStatusKey, rawValue(state.submissionStatus));
    preferences.setValue(texts::kFilterHasEmailKey, state.hasEmail);
    preferences.setValue(texts::kFilterHasDemoUrlKey, state.hasDemoURL);
    preferences.setValue(texts::kFilterHasLocationKey, state.hasLocation);
    preferences.setValue(texts::kFilterHasArNameKey, state.hasARName);
}

void restoreLabelFilters(const Preferences& preferences, LabelFilterState& state)
{
    if (!persistenceOn(preferences)) {
        return;
    }
    // A non-empty stored text replaces the set instead of adding to it. An absent or empty one
    // leaves the set as the caller passed it.
    const auto textSet = [&preferences](const QString& key, QSet<QString>& into) {
        const std::optional<QString> text = preferences.stringValue(key);
        if (text && !text->isEmpty()) {
            const QStringList pieces = commaPieces(*text);
            into = QSet<QString>(pieces.begin(), pieces.end());
        }
    };
    textSet(texts::kFilterGenresKey, state.genres);
    // An absent key leaves the bucket untouched, while a text that matches no bucket resets it to
    // unset.
    if (const std::optional<QString> text = preferences.stringValue(texts::kFilterBpmKey)) {
        state.bpmBucket = labelBpmBucketFromRawValue(*text);
    }
    if (const std::optional<QString> text = preferences.stringValue(texts::kFilterLufsKey)) {
        state.lufsBucket = values::lufsBucketFromRawValue(*text);
    }
    if (const std::optional<QString> text = preferences.stringValue(texts::kFilterTypesKey);
        text && !text->isEmpty()) {
        // Cleared only once there is a text to read, so the stored types replace the present ones.
        // Pieces that name no known type are skipped.
        state.types.clear();
        for (const QString& piece : commaPieces(*text)) {
            if (const std::optional<LabelType> type = labelTypeFromRawValue(piece)) {
                state.types.insert(*type);
            }
        }
    }
    textSet(texts::kFilterArtistKey, state.artists);
    // An absent key or a value of another kind: no minimum.
    state.minRating = preferences.intValue(texts::kFilterMinRatingKey);
    // The number must still be one of the thresholds; a stored 4 leaves no track count filter.
    if (const std::optional<qint64> count = preferences.intValue(texts::kFilterTrackCountKey)) {
        state.trackCount = trackCountThresholdFromValue(*count);
    }
    // Any text other than the two named raw values, "any" included, falls back to Any.
    if (const std::optional<QString> text = preferences.stringValue(texts::kFilterStatusKey)) {
        state.submissionStatus = *text == rawValue(LabelSubmissionStatusFilter::SubmittedTo)
                                     ? LabelSubmissionStatusFilter::SubmittedTo
                                 : *text == rawValue(LabelSubmissionStatusFilter::NotYet)
                                     ? LabelSubmissionStatusFilter::NotYet
                                     : LabelSubmissionStatusFilter::Any;
    }
    // Unlike the sets, the flags are overwritten even when their keys are absent, and then become
    // false.
    state.hasEmail = preferences.boolValue(texts::kFilterHasEmailKey).value_or(false);
    state.hasDemoURL = preferences.boolValue(texts::kFilterHasDemoUrlKey).value_or(false);
    state.hasLocation = preferences.boolValue(texts::kFilterHasLocationKey).value_or(false);
    state.hasARName = preferences.boolValue(texts::kFilterHasArNameKey).value_or(false);
}

}  // namespace quelto::labels
