/*
 * Turns hand edits of a label into data to store, and derives from the library what is shown
 * beside them. The functions hold no shared state: each works only from its arguments, so callers
 * supply the records, the tracks and the time. An edit compares a draft with the base record it
 * began from, either to list the changed columns or to carry the edits onto a newer stored record.
 * The library helpers match tracks to a label by folded name text, not by id, and their overloads
 * for plain tracks forward to those for pointers.
 */
#include "labels/label_editing.h"

#include <QCollator>

#include <algorithm>
#include <cmath>

#include "labels/label_keys.h"
#include "platform/mail_link.h"
#include "platform/values.h"
#include "values/link_address.h"

namespace quelto::labels {
namespace {

// The fields a user edits, in one list so that the diff and the rebase never drift apart.
#define QUELTO_LABEL_EDITABLE_FIELDS(X)                                                        \
    X(name) X(genres) X(styles) X(tempoLow) X(tempoHigh) X(location) X(websiteURL)             \
        X(labelOwner) X(arName) X(submissionEmail) X(submissionURL) X(fitScore) X(labelType)   \
            X(difficultySigning) X(priority) X(rating) X(submissionStatus) X(contactedAt)      \
                X(repliedAt) X(signedAt) X(notes) X(autoCreated)

bool isBookkeepingColumn(const QString& column)
{
    return column == QLatin1String("id") || column == QLatin1String("created_at") ||
           column == QLatin1String("updated_at") || column == QLatin1String("deleted_at");
}

void sortCaseInsensitively(QStringList& texts)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A stable sort keeps texts the collator ranks equal in the order they came in, so the result
    // does not vary between runs.
    std::stable_sort(texts.begin(), texts.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

}  // namespace

LabelColumnChanges changedLabelColumns(const Label& base, const Label& draft)
{
    // The loop uses one index for names and values, so encode() must yield its values in the order
    // of columns() and at least as many.
    const QStringList& columns = Label::columns();
    const std::vector<storage::DbValue> before = base.encode();
    const std::vector<storage::DbValue> after = draft.encode();
    LabelColumnChanges changes;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (isBookkeepingColumn(columns[i]) || before[size_t(i)] == after[size_t(i)]) {
            continue;
        }
        changes.columns << columns[i];
        changes.values.push_back(after[size_t(i)]);
    }
    return changes;
}

Label rebaseLabelDraft(const Label& base, const Label& draft, const Label& stored)
{
    // Starting from the stored record means that whatever the field list leaves out, such as the
    // id and timestamps, comes from there. An edit to a field missing from the list would be lost.
    Label result = stored;
// With a base rating of 3 and a stored 5, a draft of 3 gives 5 and a draft of 4 gives 4. A field
// edited and then set back to its base value counts as untouched.
#define QUELTO_KEEP_EDIT(field)             \
    if (draft.field != base.field) {        \
        result.field = draft.field;         \
    }
    QUELTO_LABEL_EDITABLE_FIELDS(QUELTO_KEEP_EDIT)
#undef QUELTO_KEEP_EDIT
    return result;
}

std::optional<QString> optionalTextFromEdit(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<qint64> optionalWholeNumberFromEdit(const QString& text)
{
    // Text that does not parse gives the same empty result as no text, so a caller who must tell
    // them apart has to look at the text.
    return text.isEmpty() ? std::nullopt : parseDecimalInteger(text);
}

QString wholeNumberText(const std::optional<qint64>& value)
{
    return value ? QString::number(*value) : QString();
}

std::optional<QUrl> mailtoURL(const std::optional<QString>& address)
{
    return address ? mailtoLink(*address) : std::nullopt;
}

QStringList labelGenreSuggestions(std::span<const storage::Track> tracks,
                                  const std::vector<Label>& labels)
{
    QStringList out;
    QSet<QString> seen;
    // Tracks are added before labels, so a track's spelling wins: track genre "Techno" and label
    // genres "techno, House" give "Techno" and "House", which the final sort puts as House,
    // Techno.
    const auto add = [&](const QString& genre) {
        const QString key = foldCase(genre);
        if (!genre.isEmpty() && !seen.contains(key)) {
            seen.insert(key);
            out << genre;
        }
    };
    for (const storage::Track& track : tracks) {
        if (track.genre) {
            add(track.genre->trimmed());
        }
    }
    for (const Label& label : labels) {
        for (const QString& genre : storage::splitCommaList(label.genres)) {
            add(genre);
        }
    }
    sortCaseInsensitively(out);
    return out;
}

namespace {

std::vector<const storage::Track*> trackPointers(std::span<const storage::Track> tracks)
{
    // The pointers refer to the caller's tracks, so they must not outlive the span.
    std::vector<const storage::Track*> pointers;
    pointers.reserve(tracks.size());
    for (const storage::Track& track : tracks) {
        pointers.push_back(&track);
    }
    return pointers;
}

}  // namespace

QSet<QString> lockedGenresOfLabel(std::span<const storage::Track* const> tracks, const QString& labelName)
{
    const QString key = labelKeyUntrimmed(labelName);
    QSet<QString> locked;
    for (const storage::Track* track : tracks) {
        // Outer spaces count here, unlike in labelBandMeans, which trims the track's label; the
        // two can therefore pick different tracks for one name.
        if (track->label && track->genre && labelKeyUntrimmed(*track->label) == key) {
            const QString genre = foldCase(track->genre->trimmed());
            if (!genre.isEmpty()) {
                locked.insert(genre);
            }
        }
    }
    return locked;
}

QSet<QString> lockedGenresOfLabel(std::span<const storage::Track> tracks, const QString& labelName)
{
    return lockedGenresOfLabel(trackPointers(tracks), labelName);
}

BandMeans labelBandMeans(std::span<const storage::Track* const> tracks, const QString& labelName)
{
    const QString key = labelKeyUntrimmed(labelName);
    double sums[3] = {0, 0, 0};
    int counts[3] = {0, 0, 0};
    for (const storage::Track* track : tracks) {
        // Only the track's side is trimmed, so a labelName with outer spaces matches no track.
        if (labelKeyTrimmed(labelText(track->label)) != key) {
            continue;
        }
        // Each band has its own count, so a track lacking one band still counts for the others:
        // lows of 0.2 and none with mids of 0.4 and 0.6 give means of 0.2 and 0.5.
        const std::optional<double> bands[3] = {track->bandLow, track->bandMid, track->bandHigh};
        for (int b = 0; b < 3; ++b) {
            if (bands[b]) {
                sums[b] += *bands[b];
                ++counts[b];
            }
        }
    }
    // A band without values divides 0 by 1, giving 0 instead of NaN; bandDeviationDb then reports
    // no deviation for it.
    const auto mean = [&](int b) { return sums[b] / std::max(counts[b], 1); };
    return BandMeans{mean(0), mean(1), mean(2)};
}

BandMeans labelBandMeans(std::span<const storage::Track> tracks, const QString& labelName)
{
    return labelBandMeans(trackPointers(tracks), labelName);
}

std::optional<double> bandDeviationDb(double mean, double share)
{
    // The negated tests also turn away NaN, which a plain "<= 0" would let through. A mean of 0.2
    // against a share of 0.1 gives about +3.0 dB, and equal values give 0.
    if (!(mean > 0) || !(share > 0)) {
        return std::nullopt;
    }
    return 10.0 * std::log10(mean / share);
}

QString deviationText(double db) { return formatSignedFixed(db, 1) + QStringLiteral(" dB"); }

QString trackCountLine(qint64 count)
{
    return count == 1 ? QStringLiteral("1 track in your library on this label")
                      : QString::number(count) + QStringLiteral(" tracks in your library on this label");
}

QString profileCaption(int trackCount)
{
    // The spread is mentioned from three tracks up; below that, 0 included, the caption names the
    // median alone.
    if (trackCount >= 3) {
        return QStringLiteral("Median + ±1σ from ") + QString::number(trackCount) +
               QStringLiteral(" tracks");
    }
    return QStringLiteral("Median from ") + QString::number(trackCount) +
           (trackCount == 1 ? QStringLiteral(" track") : QStringLiteral(" tracks"));
}

bool isDuplicateLabelName(const QString& typedName, const QStringList& names)
{
    if (typedName.trimmed().isEmpty()) {
        return false;
    }
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& name) { return namesLabel(typedName, name); });
}

std::optional<qint64> tempoFromText(const QString& text)
{
    return parseDecimalInteger(text.trimmed());
}

Label newLabelFromInput(const NewLabelInput& input, const LabelId& id, const QString& now)
{
    Label label;
    label.id = id;
    // A blank name becomes an empty string, not an absent value, and no duplicate check happens
    // here; isDuplicateLabelName is a separate call.
    label.name = input.name.trimmed();
    label.genres = trimmedOrAbsent(input.genres);
    // Text that is no whole number, such as "120.5", leaves the tempo absent without an error. The
    // two tempos are not compared or swapped.
    label.tempoLow = tempoFromText(input.tempoLow);
    label.tempoHigh = tempoFromText(input.tempoHigh);
    label.location = trimmedOrAbsent(input.location);
    label.websiteURL = normalizedLinkText(input.websiteURL);
    label.labelOwner = trimmedOrAbsent(input.labelOwner);
    label.arName = trimmedOrAbsent(input.arName);
    label.submissionEmail = trimmedOrAbsent(input.submissionEmail);
    label.submissionURL = normalizedLinkText(input.submissionURL);
    label.labelType = input.labelType;
    label.rating = std::clamp(input.rating, 0, 5);
    label.submissionStatus = QStringLiteral("pending");
    label.notes = trimmedOrAbsent(input.notes);
    label.createdAt = now;
    label.updatedAt = now;
    label.autoCreated = false;
    return label;
}

}  // namespace quelto::labels
