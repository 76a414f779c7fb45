/*
 * Works out which tracks a row action concerns and what the menu offers for them. rowMenuIds
 * settles the ids; rowTargets or displayedTargets turns ids into track pointers, and the number of
 * targets then decides titles and offers. submissionMenu works from the ids themselves, so an id
 * without a shown row still counts there. Nothing is kept between calls, and the track pointers
 * refer to the caller's records, so they must not outlive them.
 */
#include "library/row_actions.h"

#include <algorithm>
#include <cmath>

#include "library/filter_vocabulary.h"
#include "library/row_action_texts.h"
#include "values/musical_keys.h"

namespace quelto::library {

using storage::Track;

// With a, b, c, d displayed and b, d, x selected, a click on b gives b, d, x, while a click on c
// gives c alone.
QStringList rowMenuIds(const std::optional<QString>& clickedId, const QSet<QString>& selection,
                       const QStringList& displayedIds)
{
    if (!clickedId) {
        return {};
    }
    if (!selection.contains(*clickedId)) {
        return {*clickedId};
    }
    // Displayed ids are unique: one membership test each, and a set of the placed ids only
    // when some selected ids are not displayed.
    QStringList ids;
    ids.reserve(selection.size());
    for (const QString& id : displayedIds) {
        if (selection.contains(id)) {
            ids.append(id);
            // Once every selected id is placed, the rest of the display list need not be walked.
            // The count is only right because no displayed id repeats.
            if (ids.size() == selection.size()) {
                return ids;
            }
        }
    }
    const QSet<QString> placed(ids.cbegin(), ids.cend());
    QStringList hidden;
    for (const QString& id : selection) {
        if (!placed.contains(id)) {
            hidden.append(id);
        }
    }
    // A QSet has no dependable order, so sorting keeps the result the same from call to call.
    hidden.sort();
    ids.append(hidden);
    return ids;
}

// The order comes from shownRows, not from ids. Null rows are dropped here because the other
// overload dereferences every pointer.
RowTargets rowTargets(const QStringList& ids, const std::vector<const Track*>& shownRows)
{
    if (ids.isEmpty()) {
        return {};
    }
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    std::vector<const Track*> rows;
    for (const Track* track : shownRows) {
        if (track && wanted.contains(track->id.value)) {
            rows.push_back(track);
        }
    }
    return rowTargets(std::move(rows));
}

QHash<QString, int> displayPositions(const QStringList& displayedIds)
{
    QHash<QString, int> positions;
    positions.reserve(displayedIds.size());
    for (int position = 0; position < displayedIds.size(); ++position) {
        positions.insert(displayedIds[position], position);
    }
    return positions;
}

std::vector<const Track*> displayedTargets(const QStringList& ids,
                                           const QHash<QString, int>& positions,
                                           const std::function<const Track*(const QString&)>& find)
{
    // Only the named ids are looked up, then put in display order.
    std::vector<std::pair<int, const Track*>> found;
    found.reserve(static_cast<size_t>(ids.size()));
    for (const QString& id : ids) {
        // Places start at 0, so -1 can stand for an id that is not displayed.
        const int position = positions.value(id, -1);
        if (position < 0) {
            continue;
        }
        if (const Track* track = find(id)) {
            found.emplace_back(position, track);
        }
    }
    // Sorting brings repeats together, which std::unique needs as it drops only neighbours.
    // Different ids have different places, so equal places mean the same id.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // An id named twice is one target.
    found.erase(std::unique(found.begin(), found.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                found.end());
    std::vector<const Track*> rows;
    rows.reserve(found.size());
    for (const auto& entry : found) {
        rows.push_back(entry.second);
    }
    return rows;
}

RowTargets rowTargets(std::vector<const Track*> targetRows)
{
    RowTargets targets;
    targets.rows = std::move(targetRows);
    bool allOwn = true;
    for (const Track* track : targets.rows) {
        allOwn = allOwn && track->isOwnWork;
        if (track->analysisStatus == analysis::AnalysisStatus::Failed ||
            track->analysisStatus == analysis::AnalysisStatus::Unreachable) {
            targets.retryIds.append(track->id.value);
        }
    }
    // allOwn is still true after a loop over no rows, hence the separate test for emptiness.
    targets.allOwnWork = !targets.rows.empty() && allOwn;
    return targets;
}

SpaceKeyAction spaceKeyAction(const QSet<QString>& selection, bool selectedIsShown,
                              const std::optional<QString>& currentTrackId)
{
    // Exactly one selected id is also what makes dereferencing begin() below valid.
    if (selection.size() != 1 || !selectedIsShown) {
        return SpaceKeyAction::Ignore;
    }
    // An empty optional equals no id, so with no current track the answer is Play.
    return currentTrackId == *selection.begin() ? SpaceKeyAction::TogglePlayPause
                                                : SpaceKeyAction::Play;
}

void playAmong(const std::vector<const storage::Track*>& rows, const QString& trackId,
               const PlayWithQueue& play)
{
    // Calling an empty std::function would throw.
    if (!play) {
        return;
    }
    const auto chosen = std::find_if(rows.cbegin(), rows.cend(), [&trackId](const storage::Track* row) {
        return row->id.value == trackId;
    });
    if (chosen != rows.cend()) {
        play(**chosen, rows);
    }
}

QString retryTitle(int retryCount)
{
    // Counts of 0 and 1 both get the plain title.
    if (retryCount < 2) {
        return row_texts::kRetryAnalysis;
    }
    return row_texts::kRetryAnalysis + QStringLiteral(" (") + QString::number(retryCount) +
           QStringLiteral(" tracks)");
}

QString ratingTitle(int rating)
{
    // There is no upper limit here; filterShortcuts caps the rating before it asks for a title.
    return rating <= 0 ? row_texts::kNoRating : QString(rating, row_texts::kStar);
}

// These limits are independent: 2 targets allow comparison and batch edit but no curve, and 11
// allow curve and batch edit but no comparison.
bool offersComparison(int targetCount) { return targetCount >= 2 && targetCount <= 10; }
bool offersCurve(int targetCount) { return targetCount >= 3; }
bool offersBatchEdit(int targetCount) { return targetCount >= 2; }

QString menuSafe(const QString& text)
{
    // QString::replace edits in place, so it works on a copy: "Drum & Bass" becomes "Drum &&
    // Bass".
    QString safe = text;
    return safe.replace(u'&', QStringLiteral("&&"));
}

// --- Show All Tracks ---

namespace {

// The length bucket of a duration: lower bounds inclusive.
DurationBucket durationBucketOf(double seconds)
{
    // Each test relies on the ones before it having failed: 60 seconds is OneToThree and 420 is
    // SevenPlus. NaN fails every comparison and would end up in SevenPlus, so filterShortcuts
    // screens it out first.
    if (seconds < 60) {
        return DurationBucket::UnderOne;
    }
    if (seconds < 180) {
        return DurationBucket::OneToThree;
    }
    if (seconds < 300) {
        return DurationBucket::ThreeToFive;
    }
    if (seconds < 420) {
        return DurationBucket::FiveToSeven;
    }
    return DurationBucket::SevenPlus;
}

}  // namespace

// Each action captures its value by copy, so a shortcut stays usable after the track record is
// gone.
std::vector<FilterShortcut> filterShortcuts(const Track& track)
{
    std::vector<FilterShortcut> items;
    if (track.label && !track.label->isEmpty()) {
        const QString label = *track.label;
        items.push_back({QStringLiteral("Label: ") + label,
                         [label](LibraryFilterState& s) { s.labelFilters = {label}; }});
    }
    if (track.genre) {
        // The trimmed text serves both title and filter, and a genre of blanks alone gives no
        // item.
        const QString genre = trimmedText(*track.genre);
        if (!genre.isEmpty()) {
            items.push_back({QStringLiteral("Genre: ") + genre,
                             [genre](LibraryFilterState& s) { s.selectedGenres = {genre}; }});
        }
    }
    // Title and filter use the parsed key, not the stored text; a key that does not parse gives no
    // item.
    if (const std::optional<QString> key = import::parseMusicalKey(track.musicalKey)) {
        const QString name = *key;
        items.push_back({QStringLiteral("Note: ") + name,
                         [name](LibraryFilterState& s) { s.selectedKeys = {name}; }});
    }
    if (track.year) {
        const qint64 year = *track.year;
        items.push_back({QStringLiteral("Year: ") + QString::number(year),
                         [year](LibraryFilterState& s) { s.selectedYears = {year}; }});
    }
    // A BPM that is no finite number has no bucket: no item.
    if (const std::optional<BpmBucket> bucket = BpmBucket::forBpm(track.bpm)) {
        const BpmBucket b = *bucket;
        items.push_back({QStringLiteral("BPM: ") + b.title(),
                         [b](LibraryFilterState& s) { s.selectedBpmBucket = b; }});
    }
    if (track.durationSeconds && !std::isnan(*track.durationSeconds)) {
        const DurationBucket bucket = durationBucketOf(*track.durationSeconds);
        items.push_back({QStringLiteral("Duration: ") + rawValue(bucket),
                         [bucket](LibraryFilterState& s) { s.selectedDurationBucket = bucket; }});
    }
    if (track.mixType && !track.mixType->isEmpty()) {
        const QString mix = *track.mixType;
        items.push_back({QStringLiteral("Mix Type: ") + mix,
                         [mix](LibraryFilterState& s) { s.selectedMixTypes = {mix}; }});
    }
    // Added without a condition, so the list is never empty.
    const QString format = track.fileType();
    items.push_back({QStringLiteral("Format: ") + format,
                     [format](LibraryFilterState& s) { s.selectedFileTypes = {format}; }});
    if (track.starRating >= 1) {
        // A stored rating of 7 is treated as 5, in the title as well as in the filter.
        const qint64 rating = std::min<qint64>(track.starRating, 5);
        items.push_back({QStringLiteral("Rating: ") + ratingTitle(static_cast<int>(rating)) + u'+',
                         [rating](LibraryFilterState& s) { s.selectedMinRating = rating; }});
    }
    return items;
}

void applyFilterShortcut(LibraryFilterState& state, const FilterShortcut& shortcut)
{
    // Must come first: a shortcut sets only its own field, so older filters would otherwise still
    // narrow the list.
    clearAllFilters(state);
    if (shortcut.apply) {
        shortcut.apply(state);
    }
}

// --- Add Submission to Label ---

QString rankedLabelTitle(const labels::FitScore& score)
{
    // Converting NaN or infinity to an integer is undefined, so such a total shows as 0. A total
    // of 72.5 shows as 73%.
    const double total = std::isfinite(score.totalScore) ? std::round(score.totalScore) : 0.0;
    return score.labelName + QStringLiteral(" | ") + QString::number(static_cast<qint64>(total)) +
           u'%';
}

SubmissionMenu submissionMenu(const QStringList& ids,
                              const std::function<bool(const QString&)>& liveTrack,
                              const std::vector<labels::Label>& labels,
                              const std::optional<QString>& rankingTrackId,
                              const std::vector<labels::FitScore>& rankings,
                              const SubmissionPairs& liveSubmissions)
{
    SubmissionMenu menu;
    // The order of the tests matters: front() needs a non-empty list, and an empty liveTrack must
    // not be called. A lone trashed track is not single and ends up in PlainMany.
    const bool single = ids.size() == 1 && liveTrack && liveTrack(ids.front());
    if (single && labels.empty()) {
        menu.mode = SubmissionMenu::Mode::NoLabels;
        menu.note = row_texts::kNoLabelsYet;
        return menu;
    }
    // The ranking is fetched ahead and may belong to another track, so it is used only when its id
    // matches. Otherwise the plain list below serves.
    if (single && rankingTrackId == ids.front() && !rankings.empty()) {
        menu.mode = SubmissionMenu::Mode::Ranked;
        menu.items.reserve(rankings.size());
        const QString& trackId = ids.front();
        for (const labels::FitScore& score : rankings) {
            SubmissionMenuItem item;
            item.title = rankedLabelTitle(score);
            item.name = score.labelName;
            item.labelId = score.labelID.value;
            item.checked = liveSubmissions.contains({trackId, score.labelID.value});
            if (!score.frequencyScore) {
                item.toolTip = row_texts::kNoReferenceCurve;
            }
            menu.items.push_back(std::move(item));
        }
        return menu;
    }
    // Several ids with no labels also arrive here and get an empty list without a note.
    menu.mode = single ? SubmissionMenu::Mode::PlainSingle : SubmissionMenu::Mode::PlainMany;
    menu.items.reserve(labels.size());
    for (const labels::Label& label : labels) {
        menu.items.push_back({label.name, label.name, label.id.value, false, {}});
    }
    return menu;
}

}  // namespace quelto::library
