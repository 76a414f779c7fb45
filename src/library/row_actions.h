#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "labels/fit_score.h"
#include "labels/label_record.h"
#include "library/library_filter_state.h"
#include "storage/track_record.h"

// What the Library table's row menu acts on and what its items say: the tracks a right click
// or a double click targets, the titles that depend on them, the "Show All Tracks" filter
// shortcuts and the items of the submission submenu. Plain functions over plain values; the
// menu widget (library/views/track_row_menu.h) turns them into actions.
namespace quelto::library {

// The ids a row menu acts on, in display order: the clicked row alone when it is not selected,
// else the selection (displayed ids first, in display order, then selected ids that are not
// displayed, sorted, so hidden ids are acted on too); no ids for a click on no row.
// `displayedIds` holds each id once.
QStringList rowMenuIds(const std::optional<QString>& clickedId, const QSet<QString>& selection,
                       const QStringList& displayedIds);

// The shown rows that the ids name, and what the menu derives from them in one pass.
struct RowTargets {
    std::vector<const storage::Track*> rows;  // in display order
    bool allOwnWork = false;                  // at least one row, every one own work
    QStringList retryIds;                     // failed or unreachable rows, display order

    int count() const { return static_cast<int>(rows.size()); }
    const storage::Track* single() const { return rows.size() == 1 ? rows.front() : nullptr; }
};
RowTargets rowTargets(const QStringList& ids, const std::vector<const storage::Track*>& shownRows);
// The same for rows already known to be the targets, in display order.
RowTargets rowTargets(std::vector<const storage::Track*> targetRows);
// Each id's place in a displayed list.
QHash<QString, int> displayPositions(const QStringList& displayedIds);
// The tracks of `ids` that are displayed, loaded as rows or not: in display order, each once.
// `positions` maps each displayed id to its place; `find` gives an id's track (null: skipped).
std::vector<const storage::Track*> displayedTargets(
    const QStringList& ids, const QHash<QString, int>& positions,
    const std::function<const storage::Track*(const QString&)>& find);

// What Space does in the table: only with exactly one selected id that is a shown row; then
// the player's current track pauses or resumes, any other track starts.
enum class SpaceKeyAction { Ignore, Play, TogglePlayPause };
SpaceKeyAction spaceKeyAction(const QSet<QString>& selection, bool selectedIsShown,
                              const std::optional<QString>& currentTrackId);

// Plays the row with id `trackId` with every row, in order, as the queue; nothing when no row
// has that id or `play` is empty. The queue names the rows, valid only during the call: a copy
// of every record of 50,000 shown rows held about 55 MB for the moment a double-click took.
using PlayWithQueue =
    std::function<void(const storage::Track& track, const std::vector<const storage::Track*>& queue)>;
void playAmong(const std::vector<const storage::Track*>& rows, const QString& trackId,
               const PlayWithQueue& play);

// "Retry Analysis", or "Retry Analysis (N tracks)" for two or more.
QString retryTitle(int retryCount);
// "–" for 0, else the black star repeated.
QString ratingTitle(int rating);
bool offersComparison(int targetCount);
bool offersCurve(int targetCount);
bool offersBatchEdit(int targetCount);

// An outside text made safe for a menu or button title: '&' doubled so Qt shows it as written.
QString menuSafe(const QString& text);

// --- Show All Tracks ---

// One filter shortcut: the title it shows and the single filter it sets, once every other
// filter and the scope have been cleared.
struct FilterShortcut {
    QString title;
    std::function<void(LibraryFilterState&)> apply;
};
// The shortcuts of one track, in menu order: label, genre, key, year, BPM, duration, mix type,
// format, rating.
std::vector<FilterShortcut> filterShortcuts(const storage::Track& track);
// Clears every filter and the scope, then applies the shortcut.
void applyFilterShortcut(LibraryFilterState& state, const FilterShortcut& shortcut);

// --- Add Submission to Label ---

// A live submission of a track to a label: (track id, label id).
using SubmissionPair = std::pair<QString, QString>;
using SubmissionPairs = QSet<SubmissionPair>;

// "Example Label | 73%": the total rounded half away from zero.
QString rankedLabelTitle(const labels::FitScore& score);

struct SubmissionMenuItem {
    QString title;  // as shown (data, not yet made menu-safe)
    QString name;   // the label's name, which the title begins with
    QString labelId;
    bool checked = false;  // a live submission of the track to this label exists
    QString toolTip;
};

struct SubmissionMenu {
    enum class Mode {
        NoLabels,      // one disabled note for a single track
        Ranked,        // the single track's ranking; choosing creates and opens
        PlainSingle,   // by name for the single track; choosing creates and opens
        PlainMany,     // by name for several (or trashed) tracks; one draft per track
    };
    Mode mode = Mode::PlainMany;
    QString note;  // the NoLabels text
    std::vector<SubmissionMenuItem> items;
};

// The submenu for `ids`. `liveTrack` says whether an id is a live track; `rankingTrackId` and
// `rankings` are the prefetched ranking (empty when none is ready).
SubmissionMenu submissionMenu(const QStringList& ids,
                              const std::function<bool(const QString&)>& liveTrack,
                              const std::vector<labels::Label>& labels,
                              const std::optional<QString>& rankingTrackId,
                              const std::vector<labels::FitScore>& rankings,
                              const SubmissionPairs& liveSubmissions);

}  // namespace quelto::library
