/*
 * Checks the library statistics at three levels: the plain functions that work out one figure from
 * a list of tracks, the running totals that follow tracks as they come and go, and the model that
 * counts a list in turns of the event loop and publishes snapshots made by jobs. The functions are
 * first tested on hand-made values; then snapshotByFunctions calls them to build the reference
 * that the totals and the model have to match, and expectSameSnapshot compares the two. The model
 * tests drive the event loop themselves, and some use HeldJobs to decide when a job's result
 * arrives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QCoreApplication>
#include <QPromise>
#include <QTest>
#include <QThreadPool>

#include "library/track_list.h"
#include "stats/library_stats.h"
#include "stats/stats_accumulator.h"
#include "stats/stats_model.h"
#include "stats/stats_snapshot.h"

namespace quelto::stats {
namespace {

using namespace Qt::StringLiterals;
using storage::Track;

// Each call gives a new id, and shape runs last, so it can replace the id and the path too. A
// track that keeps the default path counts as a WAV file in the file type figures.
Track track(const std::function<void(Track&)>& shape = {})
{
    static int next = 0;
    Track t;
    t.id = {u"T"_s + QString::number(++next)};
    t.filePath = u"/music/a.wav"_s;
    if (shape) {
        shape(t);
    }
    return t;
}

// Flattens a list to "name:count" strings, so one comparison checks names, counts and order
// together.
QStringList names(const std::vector<TopCount>& counts)
{
    QStringList out;
    for (const TopCount& c : counts) {
        out.append(c.name + u':' + QString::number(c.count));
    }
    return out;
}

// With nothing to count, sums are 0 and lists are empty, but an average has no value at all, as
// there is nothing to divide by.
TEST(LibraryStats, EmptyLibraryGivesZerosAndEmptyLists)
{
    const Tracks none;
    EXPECT_EQ(analysisCounts(none).analysed, 0);
    EXPECT_EQ(analysisCounts(none).notAnalysed, 0);
    EXPECT_EQ(totalHours(none), 0.0);
    EXPECT_EQ(librarySizeGB(none), 0.0);
    EXPECT_TRUE(topArtists(none, 10).empty());
    EXPECT_TRUE(fileTypeCounts(none).empty());
    EXPECT_TRUE(lufsRanges(none, 2.0).empty());
    EXPECT_TRUE(bpmBuckets(none, 5).empty());
    EXPECT_TRUE(yearCounts(none).empty());
    const SubmissionSummary summary = submissionsByStatus({}, {});
    EXPECT_EQ(summary.total, 0);
    EXPECT_TRUE(summary.byStatus.empty());
    EXPECT_TRUE(summary.byLabel.empty());
    EXPECT_FALSE(averageValue(&Track::bpm, none));
}

// Each list has its own rule for when two values are the same entry. Entries with equal counts
// come in name order: " Remix" is listed before "Remix" although its track comes second.
TEST(LibraryStats, TopListsCountByTheirOwnKeys)
{
    const Tracks tracks = {
        track([](Track& t) {
            // Splits at the commas into A, B, an empty part and A. The empty part is dropped and
            // the repeated A counts twice, which with the B of the third track gives A:2 and B:2.
            t.artist = u"A, B ,, A"_s;
            t.label = u"  Kompakt "_s;
            t.genre = u"House, Techno"_s;
            t.mixType = u"Remix"_s;
            t.musicalKey = u"Am"_s;
            t.filePath = u"/m/one.mp3"_s;
        }),
        track([](Track& t) {
            t.artist = u" , ,"_s;
            t.label = u"Kompakt"_s;
            t.mixType = u" Remix"_s;
            t.musicalKey = u" Am\n"_s;
            t.filePath = u"/m/two.MP3"_s;
        }),
        track([](Track& t) {
            t.artist = u"B"_s;
            t.label = u"kompakt"_s;
            t.genre = u"  "_s;
            t.mixType = u""_s;
            // The dot belongs to the folder, so the file has no extension and is counted under an
            // empty name.
            t.filePath = u"/m.d/noext"_s;
        }),
        // Canonically equal names are one entry.
        track([](Track& t) { t.artist = u"Ren\u00E9"_s; }),
        track([](Track& t) { t.artist = u"Rene\u0301"_s; }),
    };
    EXPECT_EQ(names(topArtists(tracks, 10)),
              (QStringList{u"A:2"_s, u"B:2"_s, u"Ren\u00E9:2"_s}));
    // Labels are trimmed but keep their case, so "  Kompakt " joins "Kompakt" while "kompakt"
    // stays apart.
    EXPECT_EQ(names(topLabels(tracks, 10)), (QStringList{u"Kompakt:2"_s, u"kompakt:1"_s}));
    // A genre is taken whole, comma included, and one made of spaces alone is not counted.
    EXPECT_EQ(names(topGenres(tracks, 10)), (QStringList{u"House, Techno:1"_s}));
    // Mix types are not trimmed, unlike labels and keys; an empty one is left out.
    EXPECT_EQ(names(topMixTypes(tracks, 10)), (QStringList{u" Remix:1"_s, u"Remix:1"_s}));
    EXPECT_EQ(names(topKeys(tracks, 10)), (QStringList{u"Am:2"_s}));
    const auto types = fileTypeCounts(tracks);
    ASSERT_EQ(types.size(), 3u);
    // Extensions are compared without regard to case. The two WAV files are the tracks that kept
    // the default path.
    EXPECT_EQ(names(types), (QStringList{u"MP3:2"_s, u"WAV:2"_s, u":1"_s}));
    EXPECT_TRUE(topArtists(tracks, 0).empty());
    EXPECT_EQ(topArtists(tracks, 1).size(), 1u);
}

// Artist n gets n + 1 tracks, so the counts run from 1 to 11. A limit of 10 drops just Artist 0,
// and the list goes from Artist 10 with 11 tracks down to Artist 1 with 2.
TEST(LibraryStats, TopListKeepsTheLargestCounts)
{
    Tracks tracks;
    for (int artist = 0; artist < 11; ++artist) {
        for (int i = 0; i <= artist; ++i) {
            tracks.push_back(track([&](Track& t) { t.artist = u"Artist %1"_s.arg(artist); }));
        }
    }
    const auto top = topArtists(tracks, 10);
    ASSERT_EQ(top.size(), 10u);
    EXPECT_EQ(top.front().name, u"Artist 10"_s);
    EXPECT_EQ(top.back().name, u"Artist 1"_s);
}

// A value falls in the bucket whose lower bound is the nearest multiple of the width at or below
// it, so a value exactly on a bound belongs to the bucket that starts there. Values that are
// missing or not finite get no bucket.
TEST(LibraryStats, BucketsAndBounds)
{
    struct LufsCase {
        double lufs;
        double low;
    };
    // The negative values show that rounding goes down and not towards zero: -14.3 / 2 is -7.15,
    // which gives -8 and the bound -16, and -0.5 goes to -2 where cutting off the fraction would
    // give 0.
    const LufsCase lufsCases[] = {{-14.3, -16}, {-14.0, -14}, {-14.01, -16}, {-9.99, -10}, {0.5, 0}, {-0.5, -2}};
    for (const LufsCase& c : lufsCases) {
        const auto ranges = lufsRanges({track([&](Track& t) { t.lufsIntegrated = c.lufs; })}, 2.0);
        ASSERT_EQ(ranges.size(), 1u);
        EXPECT_EQ(ranges.front().low, c.low) << c.lufs;
    }
    struct BpmCase {
        double bpm;
        qint64 low;
    };
    // A tempo of 0 is counted like any other number and lands in the bucket at 0. 127.9 / 5 is
    // 25.58, so its bucket starts at 25 * 5 = 125.
    const BpmCase bpmCases[] = {{127.9, 125}, {125.0, 125}, {4.9, 0}, {0, 0}};
    for (const BpmCase& c : bpmCases) {
        const auto buckets = bpmBuckets({track([&](Track& t) { t.bpm = c.bpm; })}, 5);
        ASSERT_EQ(buckets.size(), 1u);
        EXPECT_EQ(buckets.front().bucketLow, c.low) << c.bpm;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Tracks odd = {track([&](Track& t) {
                            t.bpm = nan;
                            t.lufsIntegrated = inf;
                        }),
                        track()};
    EXPECT_TRUE(bpmBuckets(odd, 5).empty());
    EXPECT_TRUE(lufsRanges(odd, 2.0).empty());
    // One track holds NaN and the other has no tempo, so nothing is left to average.
    EXPECT_FALSE(averageValue(&Track::bpm, odd));

    // The label uses the minus sign U+2212 and not the ASCII hyphen, and a bound that comes out as
    // zero carries no sign.
    EXPECT_EQ(lufsBoundLabel(-14), u"\u221214"_s);
    EXPECT_EQ(lufsBoundLabel(-0.5), u"0"_s);
    EXPECT_EQ(lufsBoundLabel(12), u"12"_s);
    EXPECT_EQ(lufsBoundLabel(0), u"0"_s);

    const Tracks years = {track([](Track& t) { t.year = 2019; }), track([](Track& t) { t.year = 1998; }),
                          track([](Track& t) { t.year = 2019; }), track()};
    // Years come in ascending order, not by count, and the track without a year is left out.
    EXPECT_EQ(yearCounts(years), (std::vector<YearCount>{{1998, 1}, {2019, 2}}));
}

// Only Completed counts as analysed: tracks 0 to 2 do, while the running one and the six failed
// ones make up the 7. Ten times 540 s is 5,400 s, or 1.5 hours, and ten times 150,000,000 bytes is
// 1.5 GB at 1,000,000,000 bytes each.
TEST(LibraryStats, OverviewFigures)
{
    Tracks tracks;
    for (int i = 0; i < 10; ++i) {
        tracks.push_back(track([&](Track& t) {
            t.analysisStatus = i < 3 ? analysis::AnalysisStatus::Completed
                               : i == 3 ? analysis::AnalysisStatus::Running
                                        : analysis::AnalysisStatus::Failed;
            t.durationSeconds = 540;
            t.fileSize = 150'000'000;
        }));
    }
    EXPECT_EQ(analysisCounts(tracks).analysed, 3);
    EXPECT_EQ(analysisCounts(tracks).notAnalysed, 7);
    EXPECT_DOUBLE_EQ(totalHours(tracks), 1.5);
    EXPECT_DOUBLE_EQ(librarySizeGB(tracks), 1.5);
}

// A missing value is in neither the sum nor the divisor: (1 + 2) / 2 is 1.5, where dividing by all
// three tracks would give 1.
TEST(LibraryStats, AveragesSkipMissingValues)
{
    const Tracks tracks = {track([](Track& t) { t.bpm = 1; }), track([](Track& t) { t.bpm = 2; }), track()};
    EXPECT_EQ(averageValue(&Track::bpm, tracks), 1.5);
    struct RoundCase {
        double value;
        qint64 rounded;
    };
    // Halves move away from zero, so -2.5 becomes -3 and not -2. Infinity has no rounded value.
    const RoundCase roundCases[] = {{127.5, 128}, {127.49, 127}, {-2.5, -3}};
    for (const RoundCase& c : roundCases) {
        EXPECT_EQ(roundedHalfAway(c.value), c.rounded);
    }
    EXPECT_FALSE(roundedHalfAway(std::numeric_limits<double>::infinity()));
}

// Label i gets i + 1 submissions, 21 in all, and the draft for an id outside the label list makes
// 22; the deleted draft would make 23 if it were counted. The list by label stops at five entries,
// so Label 0 with its single submission is not in it.
TEST(LibraryStats, SubmissionSummary)
{
    std::vector<labels::Label> labels;
    for (int i = 0; i < 6; ++i) {
        labels::Label l;
        l.id = {u"L%1"_s.arg(i)};
        l.name = u"Label %1"_s.arg(i);
        labels.push_back(l);
    }
    std::vector<storage::Submission> subs;
    const auto add = [&](const QString& label, storage::SubmissionStatus status, bool deleted = false) {
        storage::Submission s;
        // The size before the push numbers the submissions S0, S1 and so on, which keeps their ids
        // unique.
        s.id = {u"S"_s + QString::number(subs.size())};
        s.labelId = {label};
        s.status = status;
        if (deleted) {
            s.deletedAt = u"2026-01-01T00:00:00Z"_s;
        }
        subs.push_back(s);
    };
    for (int i = 0; i < 6; ++i) {
        for (int n = 0; n <= i; ++n) {
            add(u"L%1"_s.arg(i), storage::SubmissionStatus::Submitted);
        }
    }
    add(u"unknown"_s, storage::SubmissionStatus::Draft);
    add(u"L0"_s, storage::SubmissionStatus::Draft, true);
    const SubmissionSummary summary = submissionsByStatus(subs, labels);
    EXPECT_EQ(summary.total, 22);
    EXPECT_EQ(names(summary.byStatus), (QStringList{u"submitted:21"_s, u"draft:1"_s}));
    EXPECT_EQ(names(summary.byLabel), (QStringList{u"Label 5:6"_s, u"Label 4:5"_s, u"Label 3:4"_s,
                                                   u"Label 2:3"_s, u"Label 1:2"_s}));
}

// The last argument holds the ids of the tracks already submitted, so the tracks get fixed ids
// here that the test can name.
TEST(LibraryStats, ActionItemCountsMatchTheFilters)
{
    const Tracks tracks = {
        track([](Track& t) {
            t.isOwnWork = true;
            t.id = {u"own1"_s};
        }),
        track([](Track& t) {
            t.isOwnWork = true;
            t.id = {u"own2"_s};
            t.bpm = 120;
            // A key made of spaces alone counts as no key, so both tracks match NoKey although
            // this one has the field set.
            t.musicalKey = u" "_s;
        }),
    };
    EXPECT_EQ(actionItemCount(library::ActionFilter::OwnWorkNotSubmitted, tracks, {u"own2"_s}), 1);
    EXPECT_EQ(actionItemCount(library::ActionFilter::OwnWorkNotSubmitted, tracks, {}), 2);
    EXPECT_EQ(actionItemCount(library::ActionFilter::NoBpm, tracks, {}), 1);
    EXPECT_EQ(actionItemCount(library::ActionFilter::NoKey, tracks, {}), 2);
    // Neither track sets a status, and the default one counts as not analysed.
    EXPECT_EQ(actionItemCount(library::ActionFilter::NotAnalysed, tracks, {}), 2);
}

}  // namespace
}  // namespace quelto::stats

namespace quelto::stats {
namespace {

// The snapshot as the functions of the statistics service give each figure.
StatsSnapshot snapshotByFunctions(const Tracks& tracks, const std::vector<storage::Submission>& subs)
{
    // The limits and widths used below (10 entries, 2.0 for loudness, 5 for tempo) have to match
    // those the accumulator works with, or the comparisons fail on figures that are right.
    StatsSnapshot s;
    s.trackCount = qint64(tracks.size());
    s.totalHours = totalHours(tracks);
    s.librarySizeGB = librarySizeGB(tracks);
    s.analysis = analysisCounts(tracks);
    s.artists = topArtists(tracks, 10);
    s.labels = topLabels(tracks, 10);
    s.genres = topGenres(tracks, 10);
    s.keys = topKeys(tracks, 10);
    s.mixTypes = topMixTypes(tracks, 10);
    s.fileTypes = fileTypeCounts(tracks);
    s.lufsRanges = lufsRanges(tracks, 2.0);
    s.bpmBuckets = bpmBuckets(tracks, 5);
    s.years = yearCounts(tracks);
    s.avgLufs = averageValue(&Track::lufsIntegrated, tracks);
    s.avgCrest = averageValue(&Track::crestFactor, tracks);
    s.avgBpm = averageValue(&Track::bpm, tracks);
    s.avgDevLow = averageValue(&Track::devLow, tracks);
    s.avgDevMid = averageValue(&Track::devMid, tracks);
    s.avgDevHigh = averageValue(&Track::devHigh, tracks);
    const QSet<QString> submitted = library::liveSubmissionTrackIds(subs);
    // The place in actionCounts follows the order of allActionFilters, so the whole array can be
    // compared at once.
    for (size_t i = 0; i < 7; ++i) {
        s.actionCounts[i] = actionItemCount(library::allActionFilters()[i], tracks, submitted);
    }
    s.submissions = submissionsByStatus(subs, {});
    return s;
}

// Counts and lists must match exactly, while sums and averages get a small tolerance: a
// floating-point sum depends on the order of its additions, and totals that had tracks taken out
// again can carry rounding errors.
void expectSameSnapshot(const StatsSnapshot& a, const StatsSnapshot& b)
{
    EXPECT_EQ(a.trackCount, b.trackCount);
    EXPECT_NEAR(a.totalHours, b.totalHours, 1e-9);
    EXPECT_NEAR(a.librarySizeGB, b.librarySizeGB, 1e-12);
    EXPECT_EQ(a.analysis.analysed, b.analysis.analysed);
    EXPECT_EQ(names(a.artists), names(b.artists));
    EXPECT_EQ(names(a.labels), names(b.labels));
    EXPECT_EQ(names(a.genres), names(b.genres));
    EXPECT_EQ(names(a.keys), names(b.keys));
    EXPECT_EQ(names(a.mixTypes), names(b.mixTypes));
    EXPECT_EQ(names(a.fileTypes), names(b.fileTypes));
    EXPECT_EQ(a.lufsRanges, b.lufsRanges);
    EXPECT_EQ(a.bpmBuckets, b.bpmBuckets);
    EXPECT_EQ(a.years, b.years);
    // The first pair is spelled out to fix the element type of the list; the others are built from
    // their braces.
    for (const auto& [x, y] : {std::pair{a.avgLufs, b.avgLufs}, {a.avgCrest, b.avgCrest}, {a.avgBpm, b.avgBpm},
                               {a.avgDevLow, b.avgDevLow}, {a.avgDevMid, b.avgDevMid}, {a.avgDevHigh, b.avgDevHigh}}) {
        // Leaves the helper before an empty average could be read. An ASSERT returns from this
        // helper only, so the calling test goes on.
        ASSERT_EQ(x.has_value(), y.has_value());
        if (x) {
            EXPECT_NEAR(*x, *y, 1e-9);
        }
    }
    EXPECT_EQ(a.actionCounts, b.actionCounts);
    EXPECT_EQ(a.submissions.total, b.submissions.total);
    EXPECT_EQ(names(a.submissions.byStatus), names(b.submissions.byStatus));
}

// Tracks that differ in every field the statistics count: artists with canonically equal
// spellings, padded labels, missing genres, files without an extension, failed analyses.
Tracks variedTracks(int count)
{
    // Ids are new on each call, while all other fields depend on i alone, so two calls with the
    // same count give the same figures. The conditions repeat at different steps, from 2 to 9, so
    // they meet in many combinations.
    Tracks tracks;
    for (int i = 0; i < count; ++i) {
        tracks.push_back(track([&](Track& t) {
            t.artist = i % 3 ? u"A, B"_s : u"Ren\u00E9"_s;
            // Overrides the line above: track 3 has the composed spelling and track 5 the
            // decomposed one, and both must count as one artist.
            if (i % 5 == 0) {
                t.artist = u"Rene\u0301"_s;
            }
            t.label = i % 2 ? u" Kompakt"_s : u"Pampa"_s;
            t.genre = i % 4 ? std::optional<QString>(u"House"_s) : std::nullopt;
            t.musicalKey = u"8A"_s;
            t.mixType = i % 6 ? u"Remix"_s : QString();
            t.filePath = i % 2 ? u"/m/a.mp3"_s : u"/m/b"_s;
            t.year = 2000 + i % 4;
            t.bpm = 100 + i;
            // Starts just below a range bound: track 0 at -14.01 falls in the range from -16,
            // track 1 at -13.71 in the one from -14.
            t.lufsIntegrated = -14.01 + i * 0.3;
            t.crestFactor = i * 0.5;
            t.devLow = 1.0;
            t.durationSeconds = 60 * i;
            t.fileSize = 1000 * i;
            t.isOwnWork = i % 7 == 0;
            t.analysisStatus = i % 3 ? analysis::AnalysisStatus::Completed : analysis::AnalysisStatus::Failed;
            // Some tracks lack what others have, or hold what counts as nothing.
            if (i % 8 == 5) {
                t.year.reset();
                t.bpm.reset();
                t.label = u"   "_s;
            }
            // Track 13 is the first to meet both this condition and the one before (13 % 8 is 5,
            // 13 % 9 is 4), so it has no usable year, tempo, label, loudness or key at once.
            if (i % 9 == 4) {
                t.lufsIntegrated = std::numeric_limits<double>::quiet_NaN();
                t.crestFactor = std::numeric_limits<double>::infinity();
                t.musicalKey.reset();
            }
        }));
    }
    return tracks;
}

// The running totals give what the service's functions give, also after tracks change and go.
TEST(StatsTotals, FollowAddedChangedAndRemovedTracks)
{
    Tracks tracks = variedTracks(40);
    std::vector<storage::Submission> subs(1);
    // Track 7 is own work, as 7 % 7 is 0, so its submission bears on the count of own work not
    // submitted.
    subs[0].trackId = tracks[7].id;
    StatsAccumulator totals;
    // Kept for each track because remove has to be given the facts that add was given; once a
    // track is edited they can no longer be worked out from it.
    std::vector<TrackFacts> facts;
    for (const Track& t : tracks) {
        facts.push_back(trackFacts(t));
        totals.add(facts.back());
    }
    expectSameSnapshot(totals.snapshot({}, subs), snapshotByFunctions(tracks, subs));
    expectSameSnapshot(computeStatsSnapshot(tracks, {}, subs), snapshotByFunctions(tracks, subs));

    // Change one, remove another.
    totals.remove(facts[3]);
    // The old facts went out before the edit and the new ones go in after it. The new artist and
    // the loudness of -30 open entries that no other track has.
    tracks[3].lufsIntegrated = -30;
    tracks[3].artist = u"C"_s;
    totals.add(trackFacts(tracks[3]));
    totals.remove(facts[10]);
    // Erased last, so that up to here index 10 means the same track in facts and in tracks.
    tracks.erase(tracks.begin() + 10);
    expectSameSnapshot(totals.snapshot({}, subs), snapshotByFunctions(tracks, subs));
}

// Snapshot jobs held back until the test finishes them, in the order it chooses.
struct HeldJobs {
    struct Job {
        std::function<StatsSnapshot()> work;
        std::shared_ptr<QPromise<StatsSnapshot>> promise;
    };
    // A job's index is its place in the order of requests, and it stays valid because jobs are not
    // erased.
    std::vector<Job> jobs;

    // The returned function keeps a pointer to this object, so the object has to stay in place
    // while the runner may be called. The future it hands out stays unfinished until finish is
    // called for that job.
    StatsModel::JobRunner runner()
    {
        return [this](std::function<StatsSnapshot()> work) {
            auto promise = std::make_shared<QPromise<StatsSnapshot>>();
            promise->start();
            jobs.push_back({std::move(work), promise});
            return promise->future();
        };
    }
    // The work runs here, on the calling thread, and not when it was requested, so it can run
    // after the list has changed or the model is gone. The result is added before the promise is
    // finished, or the future would finish with nothing to read.
    void finish(size_t index)
    {
        jobs.at(index).promise->addResult(jobs.at(index).work());
        jobs.at(index).promise->finish();
    }
};

// The id stays, so the copy stands for the same row, while artist, label, loudness range and
// analysed count can all change; -3.5 falls in the range from -4.
Track editedTrack(Track t)
{
    t.artist = u"Edited"_s;
    t.label = u"Edited Label"_s;
    t.lufsIntegrated = -3.5;
    t.analysisStatus = analysis::AnalysisStatus::Pending;
    return t;
}

// A whole list is counted a slice per turn while the list goes on changing (rows inserted
// before and after the count's position, removed, replaced, a new list): the figures are those
// of the list as it is at the end, as the synchronous computation gives them.
TEST(StatsModel, ACountInSlicesGivesTheFiguresOfTheListWhileItChanges)
{
    std::vector<storage::Submission> subs(1);
    library::TrackList list;
    // At a few dozen rows a turn, 3,000 rows take far more turns than there are changes below, so
    // the count is still running when they come.
    list.replaceAll(variedTracks(3'000));
    subs[0].trackId = list.at(7).id;
    int made = 0;
    const auto newTracks = [&made](int count) {
        Tracks tracks = variedTracks(count);
        for (Track& t : tracks) {
            t.id = {u"new-%1"_s.arg(++made)};
        }
        return tracks;
    };
    // Reads the ids at the moment of the call. Where several calls are joined into one removeMany
    // argument, all their rows refer to the list before the removal.
    const auto idsOf = [&list](int first, int count) {
        QStringList ids;
        for (int row = first; row < first + count; ++row) {
            ids.append(list.at(row).id.value);
        }
        return ids;
    };
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    // The changes run in this order and work out their rows from the list as it is at that moment.
    // The second one swaps in 2,000 new tracks, so later positions refer to that list.
    const Change changes[] = {
        {"a track at the top", [&] { list.prepend(newTracks(1).front()); }},
        {"a new list", [&] { list.replaceAll(variedTracks(2'000)); }},
        {"a track at the end", [&] { list.append(newTracks(1).front()); }},
        {"the first removed", [&] { list.remove(list.at(0).id.value); }},
        {"the last removed", [&] { list.remove(list.at(list.size() - 1).id.value); }},
        {"the first and the last replaced",
         [&] { list.replaceMany({editedTrack(list.at(0)), editedTrack(list.at(list.size() - 1))}); }},
        {"one in the middle replaced", [&] { list.replace(editedTrack(list.at(list.size() / 2))); }},
        {"three at the top", [&] { list.prependMany(newTracks(3)); }},
        {"a run removed in the middle", [&] { list.removeMany(idsOf(list.size() / 2, 5)); }},
        {"a run removed at the top", [&] { list.removeMany(idsOf(1, 4)); }},
        {"rows removed from many places, counted and not",
         [&] { list.removeMany(idsOf(2, 1) + idsOf(40, 2) + idsOf(list.size() / 3, 1) +
                               idsOf(list.size() - 10, 3)); }},
        {"one replaced near the end", [&] { list.replace(editedTrack(list.at(list.size() - 3))); }},
    };

    // The model is given the list's address and a callback that reads subs by reference, so both
    // are declared before it and destroyed after it.
    StatsModel model({&list, nullptr, [&subs] { return subs; }});
    model.setSliceMs(0);  // a few dozen rows a turn
    model.setActive(true);
    int whileCounting = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // One round of events lets the count move on before each change, so the changes meet it at
        // different positions.
        QCoreApplication::processEvents();
        whileCounting += model.isCounting() ? 1 : 0;
        change.apply();
    }
    // Guards the test itself: if the changes came after the count had ended, the comparisons below
    // could hold without trying a change during a count.
    EXPECT_GE(whileCounting, 8) << "the changes came while the list was being counted";
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.hasFigures() && !model.isCounting(); }, 20'000));
    const StatsSnapshot expected = snapshotByFunctions(list.tracks(), subs);
    expectSameSnapshot(model.computeNow(), expected);
    expectSameSnapshot(computeStatsSnapshot(list.tracks(), {}, subs), expected);
    // The window's snapshot comes to the same, once the last change is published.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.snapshot() == model.computeNow(); }, 5'000));

    // Once counted, rows leaving from many places take their facts with them: no count of the
    // whole list again.
    list.removeMany(idsOf(5, 2) + idsOf(list.size() / 2, 1) + idsOf(list.size() - 2, 1));
    // Looked at before more events run, so a new count started by removeMany would still be under
    // way here.
    EXPECT_FALSE(model.isCounting()) << "the list was counted again";
    expectSameSnapshot(model.computeNow(), snapshotByFunctions(list.tracks(), subs));
}

// Snapshots are made off the GUI thread; one requested earlier that comes back later than a
// newer one is dropped, whichever order they finish in.
TEST(StatsModel, AnOlderSnapshotNeverReplacesANewerOne)
{
    for (const bool newerFirst : {true, false}) {
        SCOPED_TRACE(newerFirst ? "the newer finishes first" : "the older finishes first");
        library::TrackList list;
        list.replaceAll(variedTracks(3));
        StatsModel model({&list, nullptr, {}});
        HeldJobs held;
        model.setJobRunner(held.runner());
        model.setActive(true);
        // The first job is requested while the list holds three tracks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.jobs.size() == 1; }, 5'000));
        list.append(variedTracks(1).front());
        model.setActive(false);
        model.setActive(true);  // asks again at once
        // No wait here: the second job must exist as soon as setActive returns, with the fourth
        // track in its figures.
        ASSERT_EQ(held.jobs.size(), 2u);

        held.finish(newerFirst ? 1 : 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.hasFigures(); }, 5'000));
        // When the older job is finished first, its work runs only after the append and must still
        // give 3, so it has to carry the figures as they were when it was requested.
        EXPECT_EQ(model.snapshot().trackCount, newerFirst ? 4 : 3);
        held.finish(newerFirst ? 0 : 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return model.snapshot().trackCount == 4; }, 5'000));
        // When the newer job finished first, the wait above is satisfied at once, so this round
        // gives the older result a chance to arrive before the last check.
        QCoreApplication::processEvents();
        EXPECT_EQ(model.snapshot().trackCount, 4) << "the older snapshot came back over the newer";
    }
}

// The window closes while the figures are worked out: a count under way waits while hidden and
// goes on when shown again; the model may go while a snapshot job runs, held back or real.
TEST(StatsModel, HiddenOrGoneWhileTheFiguresAreWorkedOut)
{
    library::TrackList list;
    list.replaceAll(variedTracks(2'000));
    {
        StatsModel model({&list, nullptr, {}});
        model.setSliceMs(0);
        model.setActive(true);
        QCoreApplication::processEvents();
        ASSERT_TRUE(model.isCounting());
        model.setActive(false);
        // At 40 rows a turn, say, fifty turns would cover all 2,000 rows, so a count that went on
        // while hidden could reach its end before the check below.
        for (int i = 0; i < 50; ++i) {
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(model.isCounting()) << "hidden, the count goes on";
        model.setActive(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.hasFigures(); }, 20'000));
        EXPECT_EQ(model.snapshot().trackCount, 2'000);
    }
    // Declared outside the block so that the held work and its promise outlive the model.
    HeldJobs held;
    {
        StatsModel model({&list, nullptr, {}});
        model.setJobRunner(held.runner());
        model.setActive(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.jobs.size() == 1; }, 20'000));
    }
    // The work runs with the model already destroyed, so it must not reach back into it.
    held.finish(0);  // the model is gone
    QCoreApplication::processEvents();
    {
        // On the heap, so it can be destroyed at a chosen moment. No job runner is set, so the
        // model uses its own.
        auto model = std::make_unique<StatsModel>(StatsModel::Sources{&list, nullptr, {}});
        model->setActive(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isCounting(); }, 20'000));
        model.reset();  // its snapshot job runs on the pool
    }
    // Lets a job that is still running end inside the test; the round of events after it delivers
    // what the job may have queued while the list is still alive.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace quelto::stats
