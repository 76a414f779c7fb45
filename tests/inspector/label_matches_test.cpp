/*
 * Checks which label scores the inspector lists, how a row words them, and when a track counts as
 * being on a label. Selection drops low scores, sorts the rest from high to low and cuts the list;
 * the row texts then work from the scores that remain.
 */
#include "inspector/label_matches.h"

#include <gtest/gtest.h>

#include <limits>

namespace quelto::inspector {
namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

labels::FitScore score(const char* name, double total)
{
    labels::FitScore s;
    s.labelName = q(name);
    s.totalScore = total;
    return s;
}

QStringList names(const std::vector<labels::FitScore>& scores)
{
    QStringList out;
    for (const labels::FitScore& s : scores) {
        out << s.labelName;
    }
    return out;
}

TEST(InspectorLabelMatches, ThresholdCapAndTies)
{
    // A falls just short of the threshold of 30 and B just meets it. F is not a number and must be
    // dropped, since NaN would also upset the ordering.
    const std::vector<labels::FitScore> ranked{
        score("A", 29.99), score("B", 30.0), score("C", 90), score("D", 50), score("E", 50),
        score("F", std::numeric_limits<double>::quiet_NaN())};
    // D and E tie at 50 and keep the order they came in.
    EXPECT_EQ(names(selectLabelMatches(ranked, 5)), (QStringList{q("C"), q("D"), q("E"), q("B")}));
    // The second argument does not cut directly: it goes through a cap held between 3 and 10, so 1
    // still lets three rows through.
    EXPECT_EQ(names(selectLabelMatches(ranked, 1)), (QStringList{q("C"), q("D"), q("E")}));
    std::vector<labels::FitScore> many;
    for (int i = 0; i < 12; ++i) {
        // Scores from 40 to 51 all pass the threshold, so only the cap can bring twelve down to
        // ten.
        many.push_back(score("L", 40 + i));
    }
    EXPECT_EQ(selectLabelMatches(many, 12).size(), 10u);
    EXPECT_EQ(labelMatchCap(2), 3);
    EXPECT_EQ(labelMatchCap(4), 4);
    EXPECT_EQ(labelMatchCap(12), 10);
}

TEST(InspectorLabelMatches, RowTexts)
{
    // The figure rounds to 80 while the tier stays Mid, so a row can read 80 without the High
    // colour.
    EXPECT_EQ(roundedScore(79.6), 80);
    EXPECT_EQ(scoreTier(79.6), ScoreTier::Mid);  // the colour uses the unrounded total
    EXPECT_EQ(scoreTier(80.0), ScoreTier::High);
    EXPECT_EQ(scoreTier(39.99), ScoreTier::None);
    EXPECT_EQ(trackCountText(1), q("1 track"));
    EXPECT_EQ(trackCountText(0), q("0 tracks"));
    labels::FitScore s = score("X", 70);
    // Parts are cut to whole numbers, not rounded: 79.9 shows as 79. A missing frequency part
    // shows a dash and not 0.
    s.lufsScore = 79.9;
    s.tempoScore = 60;
    s.genreScore = 100;
    EXPECT_EQ(partsLine(s), q("FREQ \u2013  LUFS 79  BPM 60  GENRE 100"));
    s.frequencyScore = 12.7;
    EXPECT_TRUE(partsLine(s).startsWith(q("FREQ 12 ")));
}

// The fit score of a track 1.3 LU from its label's peers: the loudness part is 68 by the
// formula, 67.99999999999997 in floating point; the row shows what the formula means.
TEST(InspectorLabelMatches, PartsLineShowsTheScoreTheFormulaMeans)
{
    labels::FitTrack scored;
    scored.id = q("X");
    // 1.3 below the peer's -8.0. Plain truncation of the computed part would show 67, so the row
    // has to allow for floating point error before it cuts.
    scored.lufsIntegrated = -9.3;
    labels::FitTrack peer;
    peer.id = q("P");
    peer.label = q("Apex");
    peer.analysisStatus = analysis::AnalysisStatus::Completed;
    peer.lufsIntegrated = -8.0;
    labels::Label label;
    label.id = labels::LabelId{q("L")};
    label.name = q("Apex");
    const std::vector<labels::FitTrack> peers{peer};
    const labels::FitScore s =
        labels::fit::compute(scored, label, peers, {}, labels::ScoringStrictness::Balanced);
    // Tempo and genre are set on neither track and score 0, whereas the frequency part is missing
    // and shows a dash.
    EXPECT_EQ(partsLine(s), q("FREQ \u2013  LUFS 68  BPM 0  GENRE 0"));
}

TEST(InspectorLabelMatches, ClickRuleTrimsBlanksAndLineBreaks)
{
    EXPECT_TRUE(isOnLabelTrimmedAll(q(" Night Shift\n"), q("night shift")));
    EXPECT_FALSE(isOnLabelTrimmedAll(std::nullopt, q("night shift")));
    // The first two tracks match the label despite case and the line break; the third does not,
    // and its 0.9 must stay out. Each band is averaged over the tracks that have it: low is (0.2 +
    // 0.4) / 2 = 0.3, mid is 0.4 from one track alone, and high, which no track has, is 0.
    std::vector<storage::Track> tracks(3);
    tracks[0].label = q("Low Hall");
    tracks[0].bandLow = 0.2;
    tracks[0].bandMid = 0.4;
    tracks[1].label = q("low hall\n");
    tracks[1].bandLow = 0.4;
    tracks[2].label = q("Other");
    tracks[2].bandLow = 0.9;
    const labels::ThreeBandShares shares = labelBandShares(q("LOW HALL"), tracks);
    EXPECT_DOUBLE_EQ(shares.low, 0.3);
    EXPECT_DOUBLE_EQ(shares.mid, 0.4);
    EXPECT_DOUBLE_EQ(shares.high, 0.0);
}

}  // namespace
}  // namespace quelto::inspector
