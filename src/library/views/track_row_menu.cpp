/*
 * Builds the context menu for a set of track ids and wires its entries to the callbacks in the
 * caller's Actions. The build step works on a snapshot: handlers copy the ids, the single track
 * and a shared pointer to the actions, so they don't depend on the request once the menu is
 * returned. Submenus are filled on aboutToShow, which is when playlists, labels and rankings are
 * asked for. The callbacks that go to the library model can be set in one call; they and the
 * caller's own must be in place before the build, since later changes to the caller's Actions
 * don't reach the menu.
 */
#include "library/views/track_row_menu.h"

#include <QMenu>
#include <memory>

#include "library/label_ranking_prefetch.h"
#include "library/library_view_model.h"
#include "library/row_action_texts.h"
#include "ui/menu_mark_style.h"
#include "ui/menu_names.h"

namespace quelto::library {

using storage::Track;

namespace {

// A submenu whose items are made each time it is about to show.
QMenu* lazySubmenu(QMenu* parent, const QString& title, std::function<void(QMenu*)> fill)
{
    QMenu* sub = parent->addMenu(title);
    // QMenu hides its actions' tooltips by default, and a submenu does not take the setting from
    // its parent; the submission entries can carry one.
    sub->setToolTipsVisible(true);
    // With the submenu as context object, the connection ends when the submenu is destroyed.
    QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, fill = std::move(fill)] {
        // Without this, each opening would add the same entries again below the old ones.
        sub->clear();
        fill(sub);
    });
    return sub;
}

// The actions outlive the call that built the menu: the menu keeps one shared copy.
using SharedActions = std::shared_ptr<const TrackRowMenu::Actions>;

}  // namespace

// Sets seven callbacks and leaves the others as they are, so the caller can fill in its own before
// or after this call.
void TrackRowMenu::addModelActions(Actions& actions, LibraryViewModel& library)
{
    LibraryViewModel* model = &library;
    actions.playlists = [model] {
        std::vector<std::pair<QString, QString>> playlists;
        for (const storage::Playlist& playlist : model->allPlaylists()) {
            playlists.emplace_back(playlist.id.value, playlist.name);
        }
        return playlists;
    };
    // The model outlives every menu: its writes run on after the menu has closed.
    actions.addToPlaylist = [model](const QStringList& trackIds, const QString& playlistId) {
        // What the call returns is held just until the lambda ends; nothing here waits for the
        // write or reads its result.
        auto running = model->addTracksToPlaylist(trackIds, playlistId);
        Q_UNUSED(running);
    };
    actions.setRating = [model](const QStringList& trackIds, int rating) {
        auto running = model->setStarRatings(trackIds, rating);
        Q_UNUSED(running);
    };
    actions.setOwnWork = [model](const QStringList& trackIds, bool ownWork) {
        auto running = model->setOwnWorks(trackIds, ownWork);
        Q_UNUSED(running);
    };
    actions.retry = [model](const QStringList& trackIds) {
        auto running = model->retryAnalyses(trackIds);
        Q_UNUSED(running);
    };
    actions.restore = [model](const QStringList& trackIds) {
        // Turning the list into a set drops the display order, and a repeated id counts once.
        auto running =
            model->restoreFromRecentlyDeleted(QSet<QString>(trackIds.begin(), trackIds.end()));
        Q_UNUSED(running);
    };
    // Asks the model at the moment of the call, so the answer follows changes made while the menu
    // is open.
    actions.isLiveTrack = [model](const QString& id) { return model->tracks().contains(id); };
}

// Fixes the set of entries from the targets as they are now. Counts and retry ids come from the
// targets found, while most handlers pass on request.ids unchanged.
QMenu* TrackRowMenu::build(const Request& request, const Actions& given, QWidget* parent)
{
    const SharedActions actions = std::make_shared<const Actions>(given);
    const QStringList ids = request.ids;
    const RowTargets targets = request.rowsAreTargets ? rowTargets(request.shownRows)
                                                      : rowTargets(ids, request.shownRows);
    const Track* single = targets.single();
    // The single row as it is now: rows may change while the menu is open.
    const std::optional<Track> singleRow = single ? std::optional<Track>(*single) : std::nullopt;

    auto* menu = new QMenu(parent);
    // Qt deletes the menu after it closes, and the submenus with it as its children, so the caller
    // must not keep the pointer beyond that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);

    if (singleRow) {
        QAction* play = menu->addAction(row_texts::kPlay);
        QObject::connect(play, &QAction::triggered, menu, [actions, singleRow] {
            if (actions->play) {
                actions->play(*singleRow);
            }
        });
        menu->addSeparator();
        if (!request.ownWorkList) {
            // The lambda runs after build has returned, so it holds copies; the references it
            // hands on are good for that call.
            lazySubmenu(menu, row_texts::kShowAllTracks, [actions, singleRow](QMenu* sub) {
                fillShowAllTracks(sub, *singleRow, *actions);
            });
            menu->addSeparator();
        }
    }
    lazySubmenu(menu, row_texts::kAddToPlaylist,
                [actions, ids](QMenu* sub) { fillPlaylists(sub, ids, *actions); });
    lazySubmenu(menu, row_texts::kRating, [actions, ids, singleRow](QMenu* sub) {
        // Points into the lambda's own copy, which fillRating reads but does not keep. With
        // several targets it is null and no rating is marked.
        fillRating(sub, ids, singleRow ? &*singleRow : nullptr, *actions);
    });
    // createSubmissions decides whether the submenu exists even for one track, where
    // createAndOpenSubmission does the work if it is set.
    if ((targets.allOwnWork || request.ownWorkList) && actions->createSubmissions) {
        lazySubmenu(menu, row_texts::kAddSubmission,
                    [actions, ids](QMenu* sub) { fillSubmissions(sub, ids, *actions); });
    }
    // One value serves both the text and the handler, so the click does what the entry says. If
    // not all targets are own work, it is true and every id is set to own work, including those
    // that already were.
    const bool newOwnWork = !request.ownWorkList && !targets.allOwnWork;
    QAction* ownWork = menu->addAction(newOwnWork ? row_texts::kMarkAsOwnWork : row_texts::kMarkAsReference);
    QObject::connect(ownWork, &QAction::triggered, menu, [actions, ids, newOwnWork] {
        if (actions->setOwnWork && !ids.isEmpty()) {
            actions->setOwnWork(ids, newOwnWork);
        }
    });
    menu->addSeparator();

    if (singleRow && actions->revealTrack) {
        // Kept apart from the outer condition on purpose: an unreachable track gets no entry,
        // where a joined condition would fall through to the resolveFile branch and look for the
        // file during the build.
        if (singleRow->analysisStatus != analysis::AnalysisStatus::Unreachable) {
            QAction* reveal = menu->addAction(row_texts::kShowInFileManager);
            QObject::connect(reveal, &QAction::triggered, menu,
                             [actions, singleRow] { actions->revealTrack(*singleRow); });
        }
    } else if (singleRow && actions->resolveFile && actions->reveal) {
        // Called while the menu is being built; the handler keeps the path found here and does not
        // resolve it again on the click.
        if (const std::optional<QString> path = actions->resolveFile(*singleRow)) {
            QAction* reveal = menu->addAction(row_texts::kShowInFileManager);
            QObject::connect(reveal, &QAction::triggered, menu,
                             [actions, file = *path] { actions->reveal(file); });
        }
    }
    // The title and the handler use the same list: with five ids of which two are in retryIds, the
    // title is made for 2 and the handler sends those two.
    if (!targets.retryIds.isEmpty()) {
        QAction* retry = menu->addAction(retryTitle(static_cast<int>(targets.retryIds.size())));
        QObject::connect(retry, &QAction::triggered, menu, [actions, retryIds = targets.retryIds] {
            if (actions->retry) {
                actions->retry(retryIds);
            }
        });
    }
    // Adds an entry that sends all ids to the callback named by a member pointer. The outer lambda
    // may capture by reference because it is used only inside build; the inner one outlives build
    // and copies.
    const auto idsItem = [&](const QString& title,
                             std::function<void(const QStringList&)> Actions::*member) {
        QAction* action = menu->addAction(title);
        QObject::connect(action, &QAction::triggered, menu, [actions, ids, member] {
            if ((*actions).*member) {
                ((*actions).*member)(ids);
            }
        });
        return action;
    };
    const int count = targets.count();
    if (offersComparison(count) && actions->compare) {
        idsItem(row_texts::kCompareProfiles, &Actions::compare);
    }
    if (offersCurve(count) && actions->createCurve) {
        idsItem(row_texts::kCreateCurve, &Actions::createCurve);
    }
    // Unlike the two entries above, this one does not depend on its callback: without editMetadata
    // it is shown and does nothing.
    if (offersBatchEdit(count)) {
        idsItem(row_texts::kEditMetadata, &Actions::editMetadata);
    }
    menu->addSeparator();
    // The menu ends in one of two entries, Restore for recently deleted rows or Remove for others;
    // idsItem returns its action so that Remove can be marked.
    if (request.recentlyDeleted) {
        idsItem(row_texts::kRestore, &Actions::restore);
    } else {
        ui::markDestructive(idsItem(row_texts::kRemoveFromLibrary, &Actions::remove));
    }
    return menu;
}

void TrackRowMenu::fillShowAllTracks(QMenu* menu, const Track& track, const Actions& actions)
{
    for (FilterShortcut& shortcut : filterShortcuts(track)) {
        QAction* item = menu->addAction(QString());
        // The title has to be read before the shortcut is moved into the handler below.
        ui::setMenuEntryName(item, menu->font(), shortcut.title);
        QObject::connect(item, &QAction::triggered, menu,
                         [apply = actions.applyFilter, shortcut = std::move(shortcut)] {
                             if (apply) {
                                 apply(shortcut);
                             }
                         });
    }
}

void TrackRowMenu::fillPlaylists(QMenu* menu, const QStringList& ids, const Actions& actions)
{
    // Calling an empty std::function throws, so a missing callback is treated as an empty list.
    const std::vector<std::pair<QString, QString>> playlists =
        actions.playlists ? actions.playlists() : std::vector<std::pair<QString, QString>>{};
    for (const auto& [id, name] : playlists) {
        QAction* item = menu->addAction(QString());
        ui::setMenuEntryName(item, menu->font(), name);
        // The handler needs copies: id refers into the local list, which is gone when the entry is
        // clicked.
        QObject::connect(item, &QAction::triggered, menu,
                         [add = actions.addToPlaylist, ids, playlistId = id] {
                             if (add) {
                                 add(ids, playlistId);
                             }
                         });
    }
    // With no playlists there is nothing to set apart, and New Playlist stands alone.
    if (!playlists.empty()) {
        menu->addSeparator();
    }
    QAction* create = menu->addAction(row_texts::kNewPlaylist);
    QObject::connect(create, &QAction::triggered, menu, [make = actions.newPlaylist, ids] {
        if (make) {
            make(ids);
        }
    });
}

void TrackRowMenu::fillRating(QMenu* menu, const QStringList& ids, const Track* single,
                              const Actions& actions)
{
    for (int value = 0; value <= 5; ++value) {
        QAction* item = menu->addAction(ratingTitle(value));
        // Only the matching entry becomes checkable. A track rated 3 has the fourth entry marked,
        // since the entries start at 0.
        if (single && single->starRating == value) {
            item->setCheckable(true);
            item->setChecked(true);
        }
        QObject::connect(item, &QAction::triggered, menu, [rate = actions.setRating, ids, value] {
            if (rate && !ids.isEmpty()) {
                rate(ids, value);
            }
        });
    }
}

// Collects the labels, the ranking and the live submissions, lets submissionMenu decide on mode
// and entries, and turns the result into actions.
void TrackRowMenu::fillSubmissions(QMenu* menu, const QStringList& ids, const Actions& actions)
{
    const std::vector<labels::Label> labels =
        actions.labels ? actions.labels() : std::vector<labels::Label>{};
    static const std::vector<labels::FitScore> kNoRanking;
    // A plain pointer copied along with the actions: the prefetch has to exist whenever this
    // submenu opens.
    const LabelRankingPrefetch* ranking = actions.ranking;
    // The pairs are only needed for the checkmarks of a ranking.
    const bool rankedCandidate = ranking && ids.size() == 1 && ranking->trackId() == ids.front() &&
                                 !ranking->rankings().empty();
    // Fetched only if the one id is the ranking's track and it has scores. With ids {a, b}, or
    // with {a} and a ranking for b, the pairs stay empty and the call is spared.
    const SubmissionPairs pairs =
        rankedCandidate && actions.liveSubmissions ? actions.liveSubmissions() : SubmissionPairs{};
    const SubmissionMenu content =
        submissionMenu(ids, actions.isLiveTrack, labels,
                       ranking ? ranking->trackId() : std::nullopt,
                       ranking ? ranking->rankings() : kNoRanking, pairs);
    // The disabled note is the only entry then; it can be read but not chosen.
    if (content.mode == SubmissionMenu::Mode::NoLabels) {
        menu->addAction(content.note)->setEnabled(false);
        return;
    }
    // Every mode but PlainMany is taken to mean one track, and ids.front() below relies on that.
    const bool single = content.mode != SubmissionMenu::Mode::PlainMany;
    for (const SubmissionMenuItem& entry : content.items) {
        QAction* item = menu->addAction(QString());
        // The label's name may be cut; the score after it stays.
        const bool named = !entry.name.isEmpty() && entry.title.startsWith(entry.name);
        // A name "Abc" with the title "Abc 87" is passed on as "Abc" and " 87". An empty name
        // would match the start of any title, hence the test for it; then the whole title goes in
        // as the part that may be cut.
        ui::setMenuEntryName(item, menu->font(), named ? entry.name : entry.title,
                             named ? entry.title.mid(entry.name.size()) : QString(),
                             entry.toolTip);
        if (entry.checked) {
            item->setCheckable(true);
            item->setChecked(true);
        }
        if (single) {
            QObject::connect(item, &QAction::triggered, menu,
                             [open = actions.createAndOpenSubmission,
                              many = actions.createSubmissions, trackId = ids.front(),
                              labelId = entry.labelId] {
                                 if (open) {
                                     open(trackId, labelId);
                                 } else if (many) {
                                     // Without createAndOpenSubmission, the single track goes
                                     // through the batch callback as a list of one.
                                     many({trackId}, labelId);
                                 }
                             });
        } else {
            QObject::connect(item, &QAction::triggered, menu,
                             [many = actions.createSubmissions, ids, labelId = entry.labelId] {
                                 if (many && !ids.isEmpty()) {
                                     many(ids, labelId);
                                 }
                             });
        }
    }
}

}  // namespace quelto::library
