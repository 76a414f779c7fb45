#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "labels/fit_score.h"
#include "labels/label_record.h"
#include "library/row_actions.h"

class QMenu;
class QWidget;

namespace quelto::library {

class LabelRankingPrefetch;
class LibraryViewModel;

// The Library table's row menu: built anew for each request from the ids it acts on (display
// order) and the rows the table shows; its submenus are filled when they are about to show.
// Every action goes out through the actions; an empty action hides the item it would run
// (Compare, the custom curve, the submission submenu) or leaves the item inert.
class TrackRowMenu {
public:
    struct Actions {
        std::function<void(const storage::Track& track)> play;  // with the shown rows as queue
        std::function<std::vector<std::pair<QString, QString>>()> playlists;  // id, name
        std::function<void(const QStringList& ids, const QString& playlistId)> addToPlaylist;
        std::function<void(const QStringList& ids)> newPlaylist;
        std::function<void(const QStringList& ids, int rating)> setRating;
        std::function<void(const QStringList& ids, bool ownWork)> setOwnWork;
        // The file of the track for "Show in File Manager", decided while the menu is built
        // (bounded: a dead mount must not hold the menu); none leaves the item out.
        std::function<std::optional<QString>(const storage::Track& track)> resolveFile;
        std::function<void(const QString& path)> reveal;
        // Finds the track's file only once the item is chosen, so building the menu does no file
        // or database work; offered for one target not known to be unreachable. Takes the
        // place of resolveFile and reveal when set.
        std::function<void(const storage::Track& track)> revealTrack;
        std::function<void(const QStringList& ids)> retry;  // the retry rows only
        std::function<void(const QStringList& ids)> compare;
        std::function<void(const QStringList& ids)> createCurve;
        std::function<void(const QStringList& ids)> editMetadata;
        std::function<void(const QStringList& ids)> restore;
        std::function<void(const QStringList& ids)> remove;
        // "Show All Tracks": every other filter and the scope cleared, then this one set.
        std::function<void(const FilterShortcut& shortcut)> applyFilter;

        // --- Add Submission to Label; without createSubmissions the submenu is hidden ---
        std::function<std::vector<labels::Label>()> labels;
        std::function<bool(const QString& trackId)> isLiveTrack;
        std::function<SubmissionPairs()> liveSubmissions;
        // Drafts for many tracks to one label, in one batch; the tracker is not opened.
        std::function<void(const QStringList& trackIds, const QString& labelId)> createSubmissions;
        // One track: the draft is created and shown in the tracker (none: createSubmissions).
        std::function<void(const QString& trackId, const QString& labelId)> createAndOpenSubmission;
        const LabelRankingPrefetch* ranking = nullptr;
    };

    struct Request {
        QStringList ids;                                // display order
        std::vector<const storage::Track*> shownRows;  // display order
        bool recentlyDeleted = false;
        // A list of own work only (My Tracks): no "Show All Tracks", the submission submenu
        // whatever the targets, and the own-work item always reads "Mark as Reference".
        bool ownWorkList = false;
        // shownRows holds exactly the rows the ids name (no lookup of the ids among them).
        bool rowsAreTargets = false;
    };

    // The actions that go straight to the library model, each one operation (one transaction,
    // one republish) for all its ids: playlists, rating, own work, retry, restore, live tracks.
    static void addModelActions(Actions& actions, LibraryViewModel& model);

    // The menu for a request; the caller pops it up (it deletes itself when closed).
    static QMenu* build(const Request& request, const Actions& actions, QWidget* parent);

    // The submenus' contents, filled on aboutToShow (public for benchmarks and tests).
    static void fillShowAllTracks(QMenu* menu, const storage::Track& track, const Actions& actions);
    static void fillPlaylists(QMenu* menu, const QStringList& ids, const Actions& actions);
    static void fillRating(QMenu* menu, const QStringList& ids, const storage::Track* single,
                           const Actions& actions);
    static void fillSubmissions(QMenu* menu, const QStringList& ids, const Actions& actions);
};

}  // namespace quelto::library
