/*
 * Covers the actions on selected library rows, from the writes they cause to the menu, filter and
 * batch-edit rules around them. The ManyRowActions tests edit a library backed by a database and
 * compare its table with the published track list, using triggers to make a write fail. The other
 * tests call the list, menu, filter, submission and batch functions directly on values built in
 * the test. The ranking prefetch test also needs the event loop, because its result is announced
 * by a signal after the selection has rested.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "library/batch_edit_logic.h"
#include "library/label_ranking_prefetch.h"
#include "library/library_view_model.h"
#include "library/row_actions.h"
#include "support/library_edit_fixture.h"
#include "support/log_capture.h"
#include "support/track_list_fill.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using storage::Track;

// Decodes as UTF-8, since literals in these tests hold dashes, stars and Greek letters.
QString s(const char* text) { return QString::fromUtf8(text); }

// --- many-id edits on a real library ---

class ManyRowActions : public LibraryEditTest {
protected:
    void SetUp() override
    {
        // Two tracks whose analysis did not succeed and one that is completed, so that retrying a
        // and b leaves exactly one row in the list.
        insertTrack(s("a"), AnalysisStatus::Failed);
        insertTrack(s("b"), AnalysisStatus::Unreachable);
        insertTrack(s("c"), AnalysisStatus::Completed);
        await(model->reloadTracks());
    }
};

TEST_F(ManyRowActions, OwnWorkIsStoredForEveryIdInOneWriteAndRepublishedOnce)
{
    // Attached after the reload in SetUp, so the count covers the edit alone.
    QSignalSpy changed(&model->tracks(), &QAbstractItemModel::dataChanged);
    // The id ghost matches no row: it adds nothing to the stored count of 2 and does not keep a
    // and c from being written.
    await(model->setOwnWorks({s("a"), s("c"), s("ghost")}, true));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE is_own_work = 1"), 2);
    EXPECT_TRUE(model->tracks().find(s("a"))->isOwnWork);
    EXPECT_FALSE(model->tracks().find(s("b"))->isOwnWork);
    EXPECT_EQ(changed.count(), 1);  // one change over the rows a...c

    // The trigger refuses c alone. Because a and c share one write, a must keep its flag too, in
    // the table as well as in the model, and the failure leaves one log message.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON tracks WHEN NEW.id = 'c' BEGIN SELECT RAISE(ABORT, 'no'); END");
    storage::LogCapture log;
    await(model->setOwnWorks({s("a"), s("c")}, false));
    EXPECT_EQ(log.messages(s("database")).filter(s("own_work_toggle")).size(), 1);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE is_own_work = 1"), 2);  // a rolled back
    EXPECT_TRUE(model->tracks().find(s("a"))->isOwnWork);
}

TEST_F(ManyRowActions, RetryResetsTheRowsAndTakesThemOutTogether)
{
    // A retried row goes back to pending with its attempts at zero and its failure reason cleared.
    // Both retried rows then leave the list, and c remains.
    await(model->retryAnalyses({s("a"), s("b")}));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE analysis_status = 'pending' AND "
                       "analysis_attempts = 0 AND analysis_failure_reason IS NULL"),
              2);
    EXPECT_EQ(model->tracks().size(), 1);
    EXPECT_TRUE(model->tracks().contains(s("c")));
}

TEST_F(ManyRowActions, AFailedRetryWriteKeepsItsRowsAndLogs)
{
    // Refusing b must fail the write for a as well. No row turns pending and the list still holds
    // three, so rows may leave the list only once their write has succeeded.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON tracks WHEN NEW.id = 'b' BEGIN SELECT RAISE(ABORT, 'no'); END");
    storage::LogCapture log;
    await(model->retryAnalyses({s("a"), s("b")}));
    EXPECT_EQ(log.messages(s("database")).filter(s("analysis_retry")).size(), 1);
    EXPECT_EQ(model->tracks().size(), 3);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE analysis_status = 'pending'"), 0);
}

// --- the list's batch changes ---

// Replaced tracks are one change over the rows they span. Removed tracks in one run are that
// run's removal; tracks removed from two places or more are one reset that carries the splice,
// so that each listener patches what it keeps per row once, not once per run.
TEST(TrackListBatch, ReplacementsAreOneChangeOneRemovalRunItsRemovalMoreRunsOneSplice)
{
    TrackList list;
    // The checks below rely on the filled list holding the id T<n> at row n.
    fillTrackList(list, 100);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    std::vector<storage::RowSplice> splices;
    // The splice is copied while the signal runs, because the pointer is null again once
    // removeMany has returned.
    QObject::connect(&list, &QAbstractItemModel::modelReset, &list, [&] {
        ASSERT_NE(list.announcedSplice(), nullptr);
        splices.push_back(*list.announcedSplice());
    });

    // Rows 3, 4 and 50 are not adjacent, yet a single dataChanged has to cover them.
    std::vector<Track> edits{list.at(3), list.at(4), list.at(50)};
    for (Track& t : edits) {
        t.starRating = 4;
    }
    EXPECT_EQ(list.replaceMany(edits), 3);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(list.at(50).starRating, 4);

    changed.clear();
    std::vector<Track> scattered;
    // Rows 0, 2 and so on up to 98, as unaltered copies. The one change runs from the lowest to
    // the highest replaced row, so it also takes in the odd rows that nobody replaced; a listener
    // cannot read it as a list of edited rows.
    for (int row = 0; row < 100; row += 2) {
        scattered.push_back(list.at(row));
    }
    list.replaceMany(scattered);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 98);

    // The repeated T20 and the unknown id add nothing to the returned 2. Rows 20 and 21 form one
    // run, so an ordinary removal goes out and no reset.
    EXPECT_EQ(list.removeMany({s("T20"), s("T21"), s("T20"), s("nope")}), 2);
    ASSERT_EQ(removed.count(), 1);
    // Arguments 1 and 2 of rowsRemoved are the first and last removed row; argument 0 is the
    // parent index.
    EXPECT_EQ(removed[0][1].toInt(), 20);
    EXPECT_EQ(removed[0][2].toInt(), 21);
    EXPECT_EQ(reset.count(), 0);

    EXPECT_EQ(list.removeMany({s("T10"), s("T11"), s("T90"), s("T10"), s("nope")}), 3);
    EXPECT_EQ(removed.count(), 1) << "two runs: no removal of their own";
    ASSERT_EQ(splices.size(), 1u);
    // Removed rows are numbered as they stood just before this call. T90 was at row 88 by then,
    // because T20 and T21 had already gone from above it.
    EXPECT_EQ(splices[0].removedRows, (std::vector<int>{10, 11, 88}));
    EXPECT_EQ(splices[0].removedIds, (QStringList{s("T10"), s("T11"), s("T90")}));
    EXPECT_TRUE(splices[0].insertedRows.empty());
    // Indexed by the old row, with -1 for a removed one. Row 9 lies above the gap and stays, row
    // 12 moves up by two to 10, and row 97, the last of 98, moves up by three to 94.
    EXPECT_EQ(splices[0].newRowOfOld[9], 9);
    EXPECT_EQ(splices[0].newRowOfOld[10], -1);
    EXPECT_EQ(splices[0].newRowOfOld[12], 10);
    EXPECT_EQ(splices[0].newRowOfOld[97], 94);
    EXPECT_EQ(list.announcedSplice(), nullptr) << "only while the reset is announced";
    // 100 tracks less the two and the three removed. T99 thus moved up by five, from row 99 to 94.
    EXPECT_EQ(list.size(), 95);
    EXPECT_EQ(list.rowOf(s("T12")), 10);
    EXPECT_EQ(list.rowOf(s("T99")), 94);

    QStringList every;
    QStringList others;
    // Takes the even rows, 48 of the 95, so that no two removed rows touch and 47 tracks stay.
    for (int i = 0; i < 95; ++i) {
        (i % 2 == 0 ? every : others) << list.at(i).id.value;
    }
    list.removeMany(every);
    EXPECT_EQ(reset.count(), 2);
    ASSERT_EQ(splices.size(), 2u);
    EXPECT_EQ(splices[1].removedIds, every);
    EXPECT_EQ(list.size(), 47);
    // After this many runs the row order and the lookup from id to row must still agree, or rowOf
    // would lead to a neighbouring track.
    for (int row = 0; row < list.size(); ++row) {
        EXPECT_EQ(list.at(row).id.value, others.value(row));
        EXPECT_EQ(list.rowOf(list.at(row).id.value), row);
    }
    for (const QString& id : every) {
        EXPECT_FALSE(list.contains(id)) << id.toStdString();
    }
}

// --- what the menu shows ---

Track track(const char* id, AnalysisStatus status = AnalysisStatus::Completed, bool own = false)
{
    Track t;
    t.id = storage::TrackId{s(id)};
    // The .wav ending is what yields the Format: WAV shortcut in the filter cases that keep this
    // path.
    t.filePath = s("/m/") + s(id) + s(".wav");
    t.analysisStatus = status;
    t.isOwnWork = own;
    return t;
}

TEST(RowMenuTargets, IdsFollowTheClickAndTheDisplayOrder)
{
    const QStringList displayed{s("a"), s("b"), s("c"), s("d")};
    // The clicked b lies outside the selection, so the menu acts on b alone and the selection is
    // ignored.
    EXPECT_EQ(rowMenuIds(s("b"), {s("c"), s("a")}, displayed), QStringList{s("b")});
    // The clicked c is part of the selection, so the whole selection counts. Displayed ids come
    // first in display order, then the ones not displayed, here hidden before zz although they
    // were given the other way round.
    EXPECT_EQ(rowMenuIds(s("c"), {s("c"), s("a"), s("zz"), s("hidden")}, displayed),
              (QStringList{s("a"), s("c"), s("hidden"), s("zz")}));
    // Without a clicked row there are no targets, even if something is selected.
    EXPECT_TRUE(rowMenuIds(std::nullopt, {s("a")}, displayed).isEmpty());

    const Track a = track("a", AnalysisStatus::Failed, true);
    const Track b = track("b", AnalysisStatus::Completed, true);
    const Track c = track("c", AnalysisStatus::Unreachable, true);
    const Track d = track("d", AnalysisStatus::Failed, false);
    // The targets point into these tracks, as single() below returns the address of b itself, so
    // the tracks have to outlive the targets.
    const std::vector<const Track*> shown{&a, &b, &c, &d};
    // The three tracks are own work. The completed b is missing from retryIds, which takes the
    // failed and the unreachable one.
    const RowTargets three = rowTargets({s("c"), s("a"), s("b")}, shown);
    EXPECT_EQ(three.count(), 3);
    EXPECT_TRUE(three.allOwnWork);
    EXPECT_EQ(three.retryIds, (QStringList{s("a"), s("c")}));  // display order
    EXPECT_FALSE(rowTargets({s("a"), s("d")}, shown).allOwnWork);
    // With nothing targeted allOwnWork is false, although no track contradicts it, so a bare test
    // that no target fails the condition would not be enough.
    EXPECT_FALSE(rowTargets({}, shown).allOwnWork);
    EXPECT_EQ(rowTargets({s("b")}, shown).single(), &b);

    EXPECT_EQ(retryTitle(1), s("Retry Analysis"));
    // The count appears in the title for several tracks but not for a single one.
    EXPECT_EQ(retryTitle(3), s("Retry Analysis (3 tracks)"));
    EXPECT_EQ(ratingTitle(0), s("\u2013"));
    EXPECT_EQ(ratingTitle(3), s("\u2605\u2605\u2605"));
    // Ten tracks can still be compared, eleven cannot.
    EXPECT_TRUE(offersComparison(10));
    EXPECT_FALSE(offersComparison(11));
    EXPECT_FALSE(offersCurve(2));
    EXPECT_TRUE(offersBatchEdit(2));
    // Qt reads a single ampersand in a menu text as the mark of a shortcut letter, so it is
    // doubled to be shown as a character.
    EXPECT_EQ(menuSafe(s("A&R Records")), s("A&&R Records"));
}

TEST(RowMenuTargets, SpaceActsOnOneShownSelectedTrack)
{
    // Toggling needs the one selected id to equal the third argument; with no id or another id
    // there, the selected track is played instead. Two selected ids, or false as the second
    // argument, are ignored even when the third argument matches.
    EXPECT_EQ(spaceKeyAction({s("a")}, true, std::nullopt), SpaceKeyAction::Play);
    EXPECT_EQ(spaceKeyAction({s("a")}, true, s("a")), SpaceKeyAction::TogglePlayPause);
    EXPECT_EQ(spaceKeyAction({s("a")}, true, s("b")), SpaceKeyAction::Play);
    EXPECT_EQ(spaceKeyAction({s("a"), s("b")}, true, s("a")), SpaceKeyAction::Ignore);
    EXPECT_EQ(spaceKeyAction({s("a")}, false, s("a")), SpaceKeyAction::Ignore);
}

// The adjust function changes a fresh track that has little more than an id and a path. The titles
// are compared as a list, so the order of the shortcuts is checked along with their text.
struct ShortcutCase {
    const char* name;
    std::function<void(Track&)> adjust;
    QStringList titles;
};

TEST(FilterShortcuts, TitlesFollowTheTrack)
{
    // A path without an extension still gives a format shortcut, with nothing after the colon.
    const std::vector<ShortcutCase> cases{
        {"path only", [](Track&) {}, {s("Format: WAV")}},
        {"no extension", [](Track& t) { t.filePath = s("/m/noext"); }, {s("Format: ")}},
        {"label of spaces, genre of spaces",
         [](Track& t) {
             // Blank values are treated differently per field: a label of spaces keeps its
             // shortcut and its spaces, while a genre of whitespace gets none.
             t.label = s("  ");
             t.genre = s("  \n");
         },
         {s("Label:   "), s("Format: WAV")}},
        {"every value",
         [](Track& t) {
             // The genre is trimmed and the key is cut down to its note, while the ampersand in
             // the label stays single. 124.9 BPM still belongs to 120–124, and 419.9 seconds is
             // just short of seven minutes, so it falls under 5:00–7:00.
             t.label = s("A&R");
             t.genre = s(" Techno ");
             t.musicalKey = s("A minor");
             t.year = 2024;
             t.bpm = 124.9;
             t.durationSeconds = 419.9;
             t.mixType = s("Dub");
             t.starRating = 4;
         },
         {s("Label: A&R"), s("Genre: Techno"), s("Note: A"), s("Year: 2024"),
          s("BPM: 120\u2013124"), s("Duration: 5:00\u20137:00"), s("Mix Type: Dub"),
          s("Format: WAV"), s("Rating: \u2605\u2605\u2605\u2605+")}},
        {"bucket edges",
         [](Track& t) {
             // A value exactly on an edge belongs to the upper bucket: 125 starts 125–129, and 420
             // seconds starts 7:00+.
             t.bpm = 125;
             t.durationSeconds = 420;
         },
         {s("BPM: 125\u2013129"), s("Duration: 7:00+"), s("Format: WAV")}},
        {"unreadable key, NaN BPM",
         [](Track& t) {
             // A key that cannot be read and a NaN tempo give no shortcut at all. 59.9 seconds is
             // not rounded up to a minute.
             t.musicalKey = s("xyz");
             t.bpm = std::nan("");
             t.durationSeconds = 59.9;
         },
         {s("Duration: Under 1:00"), s("Format: WAV")}},
    };
    for (const ShortcutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Track t = track("x");
        c.adjust(t);
        QStringList titles;
        for (const FilterShortcut& shortcut : filterShortcuts(t)) {
            titles << shortcut.title;
        }
        EXPECT_EQ(titles, c.titles);
    }
}

TEST(FilterShortcuts, ChoosingOneClearsEverythingElse)
{
    Track t = track("x");
    // The track has no label, genre, key or year, so the BPM shortcut comes first and the rating
    // last. The calls to front() and back() below depend on that.
    t.bpm = 124.9;
    t.starRating = 4;
    LibraryFilterState state;
    state.searchQuery = s("night");
    state.selectedGenres = {s("House")};
    state.selectedPlaylist = PlaylistSelection::recentlyDeleted();
    const std::vector<FilterShortcut> shortcuts = filterShortcuts(t);
    applyFilterShortcut(state, shortcuts.front());  // BPM
    EXPECT_TRUE(state.searchQuery.isEmpty());
    EXPECT_TRUE(state.selectedGenres.isEmpty());
    EXPECT_FALSE(state.selectedPlaylist.isRecentlyDeleted());
    ASSERT_TRUE(state.selectedBpmBucket);
    EXPECT_EQ(state.selectedBpmBucket->low, 120);
    // The second shortcut also clears the BPM bucket set by the first: shortcuts replace the
    // filter and do not add up.
    applyFilterShortcut(state, shortcuts.back());  // rating
    EXPECT_FALSE(state.selectedBpmBucket);
    EXPECT_EQ(state.selectedMinRating, 4);
}

TEST(SubmissionSubmenu, RankedPlainAndEmpty)
{
    labels::Label example;
    example.id = storage::LabelId{s("L1")};
    example.name = s("Example Label");
    labels::Label other;
    other.id = storage::LabelId{s("L2")};
    other.name = s("Other");
    labels::FitScore top;
    top.labelID = other.id;
    top.labelName = other.name;
    top.totalScore = 80;
    // This score is set here and left unset for the second label. That is why the second item
    // alone carries the tool tip about the missing curve.
    top.frequencyScore = 50;
    labels::FitScore second;
    second.labelID = example.id;
    second.labelName = example.name;
    second.totalScore = 72.5;
    const auto live = [](const QString& id) { return id != s("trashed"); };

    // The ranked form needs a single live track that is also the one the ranking was made for. The
    // items follow the ranking, so Other comes first although it is second in the label list. The
    // last argument ties t to L1, which checks Example Label.
    const SubmissionMenu ranked = submissionMenu({s("t")}, live, {example, other}, s("t"),
                                                 {top, second}, {{s("t"), s("L1")}});
    ASSERT_EQ(ranked.mode, SubmissionMenu::Mode::Ranked);
    ASSERT_EQ(ranked.items.size(), 2u);
    EXPECT_EQ(ranked.items[0].title, s("Other | 80%"));
    EXPECT_FALSE(ranked.items[0].checked);
    EXPECT_TRUE(ranked.items[0].toolTip.isEmpty());
    EXPECT_EQ(ranked.items[1].title, s("Example Label | 73%"));
    EXPECT_TRUE(ranked.items[1].checked);
    EXPECT_EQ(ranked.items[1].toolTip,
              s("No reference curve yet \u2013 score from tempo, LUFS and genre only"));
    // The percentage is rounded to the nearest whole number: 72.5 gave 73 above, and 72.4 gives
    // 72.
    second.totalScore = 72.4;
    EXPECT_EQ(rankedLabelTitle(second), s("Example Label | 72%"));

    // The ranking belongs to another track, or none is ready: by name.
    EXPECT_EQ(submissionMenu({s("u")}, live, {example, other}, s("t"), {top}, {}).mode,
              SubmissionMenu::Mode::PlainSingle);
    // Two tracks get the plain list even though the ranking belongs to one of them.
    const SubmissionMenu many = submissionMenu({s("t"), s("u")}, live, {example, other}, s("t"), {top}, {});
    EXPECT_EQ(many.mode, SubmissionMenu::Mode::PlainMany);
    ASSERT_EQ(many.items.size(), 2u);
    EXPECT_EQ(many.items[0].title, s("Example Label"));
    // A lone id that is not live does not count as a single track, so the mode is PlainMany and
    // not PlainSingle.
    EXPECT_EQ(submissionMenu({s("trashed")}, live, {example}, std::nullopt, {}, {}).mode,
              SubmissionMenu::Mode::PlainMany);

    // Without labels a single track gets a note in place of items, and two tracks get no items
    // either.
    const SubmissionMenu none = submissionMenu({s("t")}, live, {}, std::nullopt, {}, {});
    EXPECT_EQ(none.mode, SubmissionMenu::Mode::NoLabels);
    EXPECT_EQ(none.note, s("No labels yet \u2013 add some in the Labels tab to see potential matches."));
    EXPECT_TRUE(submissionMenu({s("t"), s("u")}, live, {}, std::nullopt, {}, {}).items.empty());
}

// --- the ranking prefetch ---

TEST(LabelRankingPrefetch, RanksOnlyARestingSingleSelection)
{
    // Declared before the prefetch so that both outlive it, because the ranking coroutine writes
    // to them by reference.
    int calls = 0;
    QStringList ranked;
    LabelRankingPrefetch prefetch(
        [&](QString trackId, std::vector<labels::Label> labels, CancelToken)
            -> QCoro::Task<std::optional<std::vector<labels::FitScore>>> {
            ++calls;
            ranked << trackId;
            labels::FitScore score;
            // Carrying the first label's name into the score shows below that the labels from the
            // second callable reached the ranking.
            score.labelName = labels.empty() ? QString() : labels.front().name;
            score.totalScore = 50;
            co_return std::vector<labels::FitScore>{score};
        },
        [] {
            labels::Label label;
            label.name = QStringLiteral("Snapshot");
            return std::vector<labels::Label>{label};
        });
    QSignalSpy ready(&prefetch, &LabelRankingPrefetch::rankingsReady);

    // The selection changes three times without the event loop turning. The track id follows at
    // once, but the ranking waits for the selection to rest, so a and b are skipped.
    for (const char* id : {"a", "b", "c"}) {
        prefetch.selectionChanged({s(id)});
    }
    EXPECT_EQ(prefetch.trackId(), s("c"));
    EXPECT_TRUE(prefetch.rankings().empty());  // nothing before the rest
    ASSERT_TRUE(ready.wait(2000));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ranked, QStringList{s("c")});
    ASSERT_EQ(prefetch.rankings().size(), 1u);
    EXPECT_EQ(prefetch.rankings().front().labelName, s("Snapshot"));

    // A selection of two drops the earlier track and its ranking at once, without waiting for a
    // rest.
    prefetch.selectionChanged({s("a"), s("b")});
    EXPECT_FALSE(prefetch.trackId());
    EXPECT_TRUE(prefetch.rankings().empty());
    // This wait is meant to time out: a ranking started for the two tracks would show up here as a
    // signal or in the call count.
    EXPECT_FALSE(ready.wait(400));
    EXPECT_EQ(calls, 1);
}

// --- the batch sheet's rules ---

TEST(BatchEditRules, YearTexts)
{
    // Surrounding whitespace and one leading sign are accepted; a sign alone, inner spaces and
    // trailing letters are not. Both limits of qint64 still parse, and one above the upper limit
    // gives no year instead of wrapping round. The escaped digits in the last row are Arabic-Indic
    // ones, which are refused.
    const std::vector<std::pair<const char*, std::optional<qint64>>> cases{
        {"2024", 2024}, {"  2024 \n", 2024}, {"+2024", 2024}, {"-12", -12},
        {"2024a", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"20 24", std::nullopt},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt}, {"\u0662\u0660", std::nullopt},
    };
    for (const auto& [text, year] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(batch_edit::parseYear(s(text)), year);
    }
}

TEST(BatchEditRules, CountsAndTitles)
{
    // The arguments are the changed fields, added tags, removed tags and tracks. A part whose
    // count is zero is left out, and the counts choose between singular and plural independently.
    EXPECT_EQ(batch_edit::changeSummary(2, 2, 1, 5), s("Updating 2 fields, +2 tags, \u22121 tag on 5 tracks."));
    EXPECT_EQ(batch_edit::changeSummary(0, 1, 0, 3), s("Updating +1 tag on 3 tracks."));
    EXPECT_EQ(batch_edit::changeSummary(1, 0, 0, 1), s("Updating 1 field on 1 track."));
    // Without any change there is no summary, even though four tracks are selected.
    EXPECT_FALSE(batch_edit::changeSummary(0, 0, 0, 4));
    EXPECT_EQ(batch_edit::confirmTitle(1), s("Update 1 track?"));
    EXPECT_EQ(batch_edit::confirmTitle(5), s("Update 5 tracks?"));
    EXPECT_EQ(batch_edit::countLine(1),
              s("1 track selected. Choose which fields to change; the rest stay untouched."));
    EXPECT_EQ(batch_edit::clearNote(1), s("Will set to empty on all 1 selected tracks."));
    EXPECT_EQ(batch_edit::confirmMessage(std::nullopt),
              s("Apply the selected changes. This only updates your QUELTO library \u2013 your "
                "audio files on disk are never changed."));
    EXPECT_EQ(batch_edit::mixTypeOptions().size(), 14);

    using D = BatchFieldDecision<QString>;
    // Choosing Set again keeps the value already typed, so picking the same action twice loses
    // nothing, while Clear replaces the decision.
    const D typed = D::set(s("kept"));
    EXPECT_EQ(batch_edit::choose(typed, batch_edit::FieldAction::Set).value, s("kept"));
    EXPECT_EQ(batch_edit::actionOf(batch_edit::choose(typed, batch_edit::FieldAction::Clear)),
              batch_edit::FieldAction::Clear);
}

TEST(BatchEditRules, TagSuggestions)
{
    // The id 1 occurs twice with different names, and house occurs in two spellings, to pin down
    // which entry wins in the lookups below.
    std::vector<storage::Tag> tags;
    for (const auto& [id, name] : std::vector<std::pair<const char*, const char*>>{
             {"1", "house"}, {"2", "Zed"}, {"3", "acid"}, {"4", "House"}, {"1", "shadow"}}) {
        storage::Tag tag;
        tag.id = storage::TagId{s(id)};
        tag.name = s(name);
        tags.push_back(tag);
    }
    // HOUSE matches regardless of case and drops both house and House. Zed stays ahead of acid, so
    // the result is not in case-blind alphabetical order.
    EXPECT_EQ(batch_edit::addTagSuggestions(tags, {s("HOUSE")}), (QStringList{s("Zed"), s("acid"), s("shadow")}));
    // Maps a track to its tag ids. Track c has no entry and id 9 has no tag; both are passed over.
    // Id 1, shared by a and b, is suggested once, under its first name house, and the names come
    // back sorted.
    const QHash<QString, QSet<QString>> map{{s("a"), {s("1"), s("3")}}, {s("b"), {s("1"), s("9")}}};
    EXPECT_EQ(batch_edit::removeTagSuggestions({s("a"), s("b"), s("c")}, map, tags),
              (QStringList{s("acid"), s("house")}));
}

TEST(BatchEditRules, TokenEdits)
{
    QStringList tokens;
    // A token is trimmed and lower-cased before it is compared, so the second spelling is a
    // duplicate. A duplicate or blank text returns false and leaves the list as it was.
    EXPECT_TRUE(batch_edit::addToken(tokens, s("Deep House")));
    EXPECT_FALSE(batch_edit::addToken(tokens, s("  DEEP house ")));
    EXPECT_FALSE(batch_edit::addToken(tokens, s("   ")));
    EXPECT_EQ(tokens, QStringList{s("deep house")});
    // Lower-cased as a Greek writer writes it, the final sigma at each word's end.
    EXPECT_TRUE(batch_edit::addToken(tokens, s("ΤΕΧΝΟ ΟΔΟΣ-ΝΥΞ")));
    EXPECT_EQ(tokens.last(), s("τεχνο οδος-νυξ"));

    tokens.clear();
    // Text before the last comma becomes tokens, skipping empty pieces, and what follows it is
    // returned as the input still being typed. That rest is not trimmed, so a space after the
    // comma survives; without a comma the text comes back whole.
    EXPECT_EQ(batch_edit::splitInputOnComma(tokens, s("Tech, Deep ,")), QString());
    EXPECT_EQ(tokens, (QStringList{s("tech"), s("deep")}));
    EXPECT_EQ(batch_edit::splitInputOnComma(tokens, s("a,,b")), s("b"));
    EXPECT_EQ(batch_edit::splitInputOnComma(tokens, s("rock, pop")), s(" pop"));
    EXPECT_EQ(batch_edit::splitInputOnComma(tokens, s("no comma")), s("no comma"));

    // Removal ignores case and takes out both spellings, not just the first match.
    QStringList owned{s("House"), s("house"), s("x")};
    batch_edit::removeToken(owned, s("HOUSE"));
    EXPECT_EQ(owned, QStringList{s("x")});

    const QStringList suggestions{s("House"), s("Techno"), s("Deep House"), s("hip-hop")};
    // The text may match anywhere in a name, regardless of case: hip-hop contains it, Techno does
    // not. House matches too but is left out because the token house is already chosen.
    EXPECT_EQ(batch_edit::filteredSuggestions(suggestions, {s("house")}, s("HO"), true),
              (QStringList{s("Deep House"), s("hip-hop")}));
    // Passing false as the last argument suppresses suggestions even for a matching text, and a
    // blank text suggests nothing either.
    EXPECT_TRUE(batch_edit::filteredSuggestions(suggestions, {}, s("HO"), false).isEmpty());
    EXPECT_TRUE(batch_edit::filteredSuggestions(suggestions, {}, s("   "), true).isEmpty());
    QStringList twelve;
    for (int i = 0; i < 12; ++i) {
        twelve << s("tag") + QString::number(i);
    }
    // Twelve names match, but the result stops at eight, tag0 to tag7.
    EXPECT_EQ(batch_edit::filteredSuggestions(twelve, {}, s("tag"), true), twelve.mid(0, 8));
}

}  // namespace
}  // namespace quelto::library::test
