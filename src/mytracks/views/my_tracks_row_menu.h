#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "library/label_ranking_prefetch.h"
#include "library/row_actions.h"
#include "storage/track_record.h"

class QMenu;
class QWidget;

namespace quelto::library {
class BatchEditSheet;
class LibraryDialogs;
class LibraryTrackTable;
class LibraryViewModel;
class TrackList;
}  // namespace quelto::library

namespace quelto::mytracks {

// The row actions of the My Tracks table: the row menu of a right click (the Library's menu in
// its own-work form), the double click, Space, the batch metadata sheet, and the label ranking
// kept ready for the menu's submission submenu while exactly one row stays selected.
//
// The menu acts on the whole displayed list, not only the loaded rows: Play queues every
// displayed track, and the targets that decide which items show are found among them.
class MyTracksRowMenu final : public QObject {
    Q_OBJECT
public:
    // What the window hands in. An empty function hides or idles the feature it serves.
    struct Links {
        // The player: starts `track` with `queue` as its queue; pauses or resumes.
        library::PlayWithQueue play;
        std::function<void()> togglePlayPause;
        // Shows the track's file in the file manager; the file is found after the choice.
        // Takes the place of resolveFile and reveal when set.
        std::function<void(const storage::Track& track)> revealTrack;
        // The file of "Show in File Manager", found while the menu is built (none leaves the
        // item out), and what shows it.
        std::function<std::optional<QString>(const storage::Track& track)> resolveFile;
        std::function<void(const QString& path)> reveal;
        // The live labels, by name, for the submission submenu and its ranking; empty: none.
        std::function<std::vector<labels::Label>()> labels;
        // The submission store: live (track id, label id) pairs; drafts of many tracks to one
        // label in one batch; one track's draft shown in the tracker. Without
        // createSubmissions the submission submenu is hidden.
        std::function<library::SubmissionPairs()> liveSubmissions;
        std::function<void(const QStringList& trackIds, const QString& labelId)> createSubmissions;
        std::function<void(const QString& trackId, const QString& labelId)> createAndOpenSubmission;
        // The sheets of other views, given the ids; empty hides their items.
        std::function<void(const QStringList& trackIds)> compareProfiles;
        std::function<void(const QStringList& trackIds)> createCustomCurve;
        // Scores a track against labels in place of the library model (tests, benchmarks).
        library::LabelRankingPrefetch::Ranker ranker;
    };

    // What the view hands in: its tracks, model, dialogs and the list it shows.
    struct Sources {
        const library::TrackList* tracks = nullptr;         // the whole library; required
        library::LibraryViewModel* library = nullptr;       // null: no changes are made
        library::LibraryDialogs* dialogs = nullptr;         // null: no new playlist, no removal
        std::function<const QStringList&()> displayedIds;   // every displayed id, in order
        std::function<QSet<QString>()> selection;           // the table's selected ids
        std::function<std::optional<QString>()> currentTrackId;  // the player's track
    };

    MyTracksRowMenu(Links links, Sources sources, QWidget* parent);
    ~MyTracksRowMenu() override;

    // Hands the table's right click, double click and Space to this menu.
    void attach(library::LibraryTrackTable& table);

    // The menu for these ids (the table's action ids); the caller pops it up.
    QMenu* build(const QStringList& ids);
    // Plays the track with every displayed track as queue; nothing when it is not displayed.
    void play(const QString& trackId);
    // Space: false passes the key on.
    bool handleSpace();
    // The displayed list was replaced (its positions are indexed again when next needed).
    void displayedChanged() { m_positions.reset(); }
    // The selection changed: the ranking is dropped, and a single row gets one after a rest.
    void selectionChanged(const QSet<QString>& selection);

    const library::LabelRankingPrefetch& ranking() const { return *m_ranking; }
    // The batch metadata sheet, open on the chosen ids (one at a time); null when none.
    library::BatchEditSheet* openBatchEdit(const QStringList& ids);
    library::BatchEditSheet* batchEditSheet() const;

private:
    std::vector<const storage::Track*> displayedTracks() const;
    // The displayed tracks that `ids` name, in display order.
    std::vector<const storage::Track*> displayedTargets(const QStringList& ids) const;

    Links m_links;
    Sources m_sources;
    mutable std::optional<QHash<QString, int>> m_positions;  // displayed id -> position
    QWidget* m_parent;
    library::LabelRankingPrefetch* m_ranking = nullptr;
    QPointer<library::BatchEditSheet> m_batchSheet;
};

}  // namespace quelto::mytracks
