/*
 * Checks the texts and visibility rules that the analysis panel derives from a set of queue
 * figures, with no window or running queue involved. The figures come from run() or paused(), with
 * further fields set by hand where a case needs them, and go straight into the functions under
 * test. The cancel message is checked separately, from a table of impacts and full texts.
 */
#include "analysis/analysis_panel_model.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/queue_figures.h"

namespace quelto::analysis::panel {
namespace {

using namespace Qt::StringLiterals;

QueueFigures run(qint64 completed, qint64 failed, qint64 pending)
{
    return test::activeRun(completed, failed, pending);
}

// The failed count is fixed at 0, so done equals completed. A snapshot of nullopt stands for a
// pause with no count taken, which differs from a count of 0.
QueueFigures paused(qint64 completed, qint64 pending, std::optional<qint64> snapshot)
{
    QueueFigures f = run(completed, 0, pending);
    f.isPaused = true;
    f.pausedTotalSnapshot = snapshot;
    return f;
}

// One track in all gives the compact form, whether it waits (0 + 1) or is done (1 + 0); two
// tracks, five tracks and an empty pause do not.
TEST(AnalysisPanelModel, CompactAndHeadline)
{
    QueueFigures one = run(0, 0, 1);
    one.currentTrackTitle = u"Intro"_s;
    EXPECT_TRUE(isCompact(one));
    EXPECT_EQ(headline(one), u"Analyzing audio\u2026"_s);

    const QueueFigures idlePause = paused(0, 0, 0);
    EXPECT_FALSE(isCompact(idlePause));
    EXPECT_EQ(headline(idlePause), u"Analysis paused"_s);

    // With nothing finished and no title yet, the headline says preparing; either a current title
    // or a finished track moves it on to analyzing.
    QueueFigures preparing = run(0, 0, 5);
    EXPECT_FALSE(isCompact(preparing));
    EXPECT_EQ(headline(preparing), u"Preparing your library\u2026"_s);
    preparing.currentTrackTitle = u"Intro"_s;
    EXPECT_EQ(headline(preparing), u"Analyzing tracks\u2026"_s);
    EXPECT_EQ(headline(run(2, 0, 3)), u"Analyzing tracks\u2026"_s);
    EXPECT_TRUE(isCompact(run(1, 0, 0)));
    EXPECT_FALSE(isCompact(run(1, 0, 1)));
}

// Paused or running, the counts are the run's: done, and done plus what waits. While paused
// with the count taken at the pause, what was queued since is named beside them.
TEST(AnalysisPanelModel, CountsAreTheRunsWhetherPausedOrNot)
{
    // Failed tracks count as done: 10 + 2 = 12, and 12 + 28 waiting = 40.
    EXPECT_EQ(countsText(run(10, 2, 28)), u"12 / 40"_s);
    EXPECT_EQ(queuedText(run(10, 2, 28)), std::nullopt);

    // 12 + 30 is 42 now against 40 at the pause, hence two queued since; with 28 waiting the total
    // is 40 again and the note goes.
    EXPECT_EQ(countsText(paused(12, 30, 40)), u"12 / 42"_s);
    EXPECT_EQ(queuedText(paused(12, 30, 40)), u"(+2 queued)"_s);
    EXPECT_EQ(countsText(paused(12, 28, 40)), u"12 / 40"_s);
    EXPECT_EQ(queuedText(paused(12, 28, 40)), std::nullopt);
    EXPECT_EQ(countsText(paused(0, 2, 5)), u"0 / 2"_s) << "fewer wait than at the pause";

    QueueFigures noSnapshot = paused(12, 30, std::nullopt);
    EXPECT_EQ(countsText(noSnapshot), u"12 / 42"_s);
    EXPECT_EQ(queuedText(noSnapshot), std::nullopt);
    noSnapshot.etaSeconds = 90;
    EXPECT_EQ(etaText(noSnapshot), u"2 min"_s);

    QueueFigures withSnapshot = paused(12, 30, 40);
    withSnapshot.etaSeconds = 90;
    EXPECT_EQ(etaText(withSnapshot), std::nullopt);
}

TEST(AnalysisPanelModel, EtaText)
{
    // Below an hour, minutes round up, so 61 seconds read as 2 min and 3599 as 60 min. From 3600
    // on they round down: 3659 is still 1h, and a minute part of zero is dropped.
    const std::pair<double, const char16_t*> cases[] = {
        {59.9, u"< 1 min"}, {60, u"1 min"}, {61, u"2 min"},   {3599, u"60 min"},
        {3600, u"1h"},      {3659, u"1h"},  {3660, u"1h 1m"}, {7199, u"1h 59m"},
    };
    for (const auto& [seconds, text] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(formatEta(seconds), QString::fromUtf16(text));
    }
    QueueFigures f = run(1, 0, 3);
    for (std::optional<double> none :
         {std::optional<double>(), std::optional<double>(0.0),
          std::optional<double>(std::numeric_limits<double>::infinity()),
          std::optional<double>(std::nan(""))}) {
        f.etaSeconds = none;
        EXPECT_EQ(etaText(f), std::nullopt);
    }
    // 277777h 46m is 999,999,960 seconds, so the limit lies within the minute that starts there.
    EXPECT_EQ(formatEta(1e300), u"277777h 46m"_s);  // held to a finite number of seconds
}

TEST(AnalysisPanelModel, FailureWarningNeedsMoreThanATenthOfAtLeast21)
{
    // Both conditions must hold: half of 20 failing is too few outcomes, and a share of exactly a
    // tenth is not over the line.
    EXPECT_FALSE(showsFailureWarning(run(10, 10, 0)));  // 20 finished
    EXPECT_TRUE(showsFailureWarning(run(18, 3, 0)));    // 21, 0.143
    EXPECT_FALSE(showsFailureWarning(run(27, 3, 0)));   // 30, exactly 0.1
    EXPECT_EQ(failureWarningText(run(18, 3, 0)), u"18 done, 3 failed \u2013 Check failures"_s);
}

TEST(AnalysisPanelModel, CurrentAndSlowTrack)
{
    QueueFigures f = run(1, 0, 3);
    EXPECT_FALSE(showsCurrentTrack(f));
    f.currentTrackPath = u"intro.wav"_s;
    EXPECT_TRUE(showsCurrentTrack(f));
    // isPaused stays set from here on, so the checks below also show that a pause hides the
    // current track but not the slow notice.
    f.isPaused = true;
    EXPECT_FALSE(showsCurrentTrack(f));

    f.currentTrackElapsedSeconds = 30.0;
    EXPECT_FALSE(showsSlowTrack(f));
    f.currentTrackElapsedSeconds = 30.5;
    EXPECT_TRUE(showsSlowTrack(f));

    // Elapsed time is held to the limit, so 95 of 90 reads as 90s, and fractions are cut: 45.7
    // gives 45s. With no limit set, the 95 shows as it is.
    f.currentTrackElapsedSeconds = 95;
    f.currentTrackTimeoutSeconds = 90;
    EXPECT_EQ(slowTrackText(f), u"90s / 90s \u2013 taking longer than usual"_s);
    f.currentTrackElapsedSeconds = 45.7;
    EXPECT_EQ(slowTrackText(f), u"45s / 90s \u2013 taking longer than usual"_s);
    f.currentTrackTimeoutSeconds.reset();
    f.currentTrackElapsedSeconds = 95;
    EXPECT_EQ(slowTrackText(f), u"Taking longer than usual (95s)"_s);
}

// One line per kind of track the cancel settles: removed fresh imports, tracks that keep their
// previous analysis, and tracks without one that stay as failed.
struct CancelMessageCase {
    const char* name;
    CancelAnalysisImpact impact;  // {toRevertCompleted, toRevertFailed, toDelete}
    QString message;
};

// The count in the question is the sum of the three figures, 2 + 1 + 4 = 7 in the last case. Lines
// come in the order removed, kept, failed, which is not the field order, and a zero figure gets no
// line.
const CancelMessageCase kCancelMessageCases[] = {
    {"Nothing", {0, 0, 0}, u"Cancel the current analysis run?"_s},
    {"OneReanalysed", {1, 0, 0},
     u"Cancel analysis of 1 pending track?\n\u2022 1 previously analyzed track will keep its "
     "previous analysis."_s},
    {"OneFresh", {0, 0, 1},
     u"Cancel analysis of 1 pending track?\n\u2022 1 newly imported track will be removed from "
     "your library."_s},
    {"OneRetried", {0, 1, 0},
     u"Cancel analysis of 1 pending track?\n\u2022 1 never analyzed track will stay in your "
     "library, marked as failed (or unreachable if its file is missing)."_s},
    {"ManyRetried", {0, 12, 0},
     u"Cancel analysis of 12 pending tracks?\n\u2022 12 never analyzed tracks will stay in your "
     "library, marked as failed (or unreachable if their files are missing)."_s},
    {"ReanalysedAndFresh", {3, 0, 4},
     u"Cancel analysis of 7 pending tracks?\n\u2022 4 newly imported tracks will be removed "
     "from your library.\n\u2022 3 previously analyzed tracks will keep their previous "
     "analysis."_s},
    {"EveryKind", {2, 1, 4},
     u"Cancel analysis of 7 pending tracks?\n\u2022 4 newly imported tracks will be removed "
     "from your library.\n\u2022 2 previously analyzed tracks will keep their previous "
     "analysis.\n\u2022 1 never analyzed track will stay in your library, marked as failed (or "
     "unreachable if its file is missing)."_s},
};

TEST(AnalysisPanelModel, CancelConfirmationMessageNamesWhatHappensToEachKind)
{
    for (const CancelMessageCase& c : kCancelMessageCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cancelConfirmationMessage(c.impact), c.message);
    }
}

}  // namespace
}  // namespace quelto::analysis::panel
