/*
 * Tests LabelRows, a table model with one row per label and figures gathered from the tracks whose
 * label text names it. Tests edit a TrackList; its model signals lead LabelRows to update the rows
 * concerned, and the outcome is held against figures worked out by hand or against a second
 * LabelRows that reads the finished list. In the fixture, make() wires track list, sources, rows
 * and model tester together in that order, and signal spies are attached after it so that they
 * count only what a test does. Search, filters, sorting and waiting behind another tab work on the
 * rows make() returned.
 */
#include "labels/label_rows.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <future>
#include <random>

#include "library/track_list.h"
#include "support/text_literals.h"

namespace quelto::labels {
namespace {

using testing_support::strs;
using testing_support::strset;

using analysis::AnalysisStatus;

Label label(const QString& id, const QString& name)
{
    Label l;
    l.id = LabelId{id};
    l.name = name;
    return l;
}

// Narrow literals are taken as UTF-8, which the Greek names below need.
Label label(const char* id, const char* name)
{
    return label(QString::fromUtf8(id), QString::fromUtf8(name));
}

// Completed by default, because loudness counts only for finished analyses; no label text means
// the track belongs to no label.
storage::Track track(const QString& id, std::optional<QString> labelText,
                     AnalysisStatus status = AnalysisStatus::Completed)
{
    storage::Track t;
    t.id = storage::TrackId{id};
    t.filePath = QStringLiteral("/music/") + id + QStringLiteral(".wav");
    t.label = std::move(labelText);
    t.analysisStatus = status;
    return t;
}

storage::Track track(const char* id, std::optional<QString> labelText,
                     AnalysisStatus status = AnalysisStatus::Completed)
{
    return track(QString::fromUtf8(id), std::move(labelText), status);
}

// The same rows with the same figures and artists, and the same artist options; the means to
// the last bit when `exactMeans`, else within rounding.
void expectSameFigures(const LabelRows& expected, const LabelRows& actual, bool exactMeans = false)
{
    // The ASSERT leaves only this lambda when one mean is missing, so the other figures of the row
    // are still compared.
    const auto expectMean = [exactMeans](const std::optional<double>& a, const std::optional<double>& b) {
        ASSERT_EQ(a.has_value(), b.has_value());
        if (a && exactMeans) {
            EXPECT_EQ(*a, *b);
        } else if (a) {
            // Sums kept up change by change can add in another order than a fresh build, which
            // moves the last bits.
            EXPECT_NEAR(*a, *b, 1e-9);
        }
    };
    // The loop below indexes both lists by the expected size, so unequal sizes have to stop here.
    // Rows are compared by position, not by name.
    ASSERT_EQ(actual.allRows().size(), expected.allRows().size());
    for (size_t i = 0; i < expected.allRows().size(); ++i) {
        const LabelRow& a = expected.allRows()[i];
        const LabelRow& b = actual.allRows()[i];
        SCOPED_TRACE(a.label.name.toStdString());
        EXPECT_EQ(a.trackCount, b.trackCount);
        EXPECT_EQ(a.analysedCount, b.analysedCount);
        EXPECT_EQ(a.lufsMin, b.lufsMin);
        EXPECT_EQ(a.lufsMax, b.lufsMax);
        EXPECT_EQ(a.bpmMax, b.bpmMax);
        expectMean(a.avgBpm, b.avgBpm);
        expectMean(a.avgLufs, b.avgLufs);
        expectMean(a.avgCrest, b.avgCrest);
        EXPECT_EQ(a.aggregatedArtists, b.aggregatedArtists);
    }
    EXPECT_EQ(actual.artistOptions(), expected.artistOptions());
}

// The rows over a track list, with a model tester watching every signal.
class LabelRowsTest : public ::testing::Test {
protected:
    // The texts and name order expected below are those of US English; the C locale is put back so
    // that no later test inherits it.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // `namedRows`: the list names the rows a batch really replaced, as the app's list does.
    LabelRows& make(std::vector<Label> labels, std::vector<storage::Track> tracks = {},
                    QSet<QString> submitted = {}, bool namedRows = true)
    {
        // When a test calls make() again, the previous rows may still be listening and take this
        // new list in before they are replaced below.
        list.replaceAll(std::move(tracks));
        LabelRows::Sources sources;
        sources.trackModel = &list;
        // Hands out the list's own vector, so the rows see its current state at each call and no
        // copy.
        sources.tracks = [this]() -> const std::vector<storage::Track>& { return list.tracks(); };
        if (namedRows) {
            // With both callbacks unset, the rows have to go by the announced span alone and must
            // reach the same figures.
            sources.forEachChangedRow = [this](int first, int last,
                                               const std::function<void(int)>& visit) {
                list.forEachChangedRow(first, last, visit);
            };
            sources.announcedSplice = [this] { return list.announcedSplice(); };
        }
        // Read through a callback, so a test can swap the set and then tell the rows about it.
        sources.submittedLabelIds = [this] { return submittedIds; };
        submittedIds = std::move(submitted);
        rows = std::make_unique<LabelRows>(std::move(sources));
        rows->setLabels(std::move(labels));
        // Watches from the first filled state on. In Fatal mode a signal that breaks the model's
        // rules ends the run at once, where a mere figure check could miss it.
        tester = std::make_unique<QAbstractItemModelTester>(
            rows.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return *rows;
    }
    // Searches the unfiltered rows by exact name, so "Acme" and "acme" are told apart. The
    // reference points into the rows, so take it again after a change that may rebuild them.
    const LabelRow& rowNamed(const QString& name) const
    {
        for (const LabelRow& row : rows->allRows()) {
            if (row.label.name == name) return row;
        }
        throw std::runtime_error("no such row");
    }
    const LabelRow& rowNamed(const char* name) const { return rowNamed(QString::fromUtf8(name)); }
    QStringList shownNames() const
    {
        QStringList names;
        for (int r = 0; r < rows->displayedCount(); ++r) names << rows->displayedRow(r).label.name;
        return names;
    }

    // Order matters: members are destroyed from the last to the first, so the tester goes before
    // the rows, and the rows before the list and the set they read.
    library::TrackList list;
    QSet<QString> submittedIds;
    std::unique_ptr<LabelRows> rows;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(LabelRowsTest, TracksCountForTheirTrimmedCaseFoldedLabel)
{
    // T1 to T3 are one name once trimmed and folded, hence a count of 3. T4 is a longer name, T5
    // is blank and T6 has no text, so they count for no label here. T10 ends in another letter
    // than the two Greek labels, which get T8 and T9 alone.
    std::vector<storage::Track> tracks{
        track("T1", QStringLiteral("Acme")),          track("T2", QStringLiteral("ACME")),
        track("T3", QStringLiteral("  acme  ")),      track("T4", QStringLiteral("Acme Records")),
        track("T5", QStringLiteral("   ")),           track("T6", std::nullopt),
        track("T7", QStringLiteral(" Spaced ")),
        track("T8", QStringLiteral("Αλφα Οδος")),     track("T9", QStringLiteral(" αλφα οδοσ")),
        track("T10", QStringLiteral("ΑΛΦΑ ΟΔΟΙ")),
    };
    make({label("L1", "Acme"), label("L2", "acme"), label("L3", " Spaced"), label("L4", "Spaced"),
          label("L5", "ΑΛΦΑ ΟΔΟΣ"), label("L6", "αλφα οδος")},
         tracks);
    EXPECT_EQ(rowNamed("Acme").trackCount, 3);
    EXPECT_EQ(rowNamed("acme").trackCount, 3);  // two labels equal without case share figures
    EXPECT_EQ(rowNamed(" Spaced").trackCount, 0);  // the stored name is never trimmed
    EXPECT_EQ(rowNamed("Spaced").trackCount, 1);
    // However its sigmas are written: a final one, a plain one at the end, a capital one.
    EXPECT_EQ(rowNamed("ΑΛΦΑ ΟΔΟΣ").trackCount, 2);
    EXPECT_EQ(rowNamed("αλφα οδος").trackCount, 2);
}

TEST_F(LabelRowsTest, FiguresFollowTheAnalysisState)
{
    auto completed = track("T1", QStringLiteral("Acme"));
    completed.lufsIntegrated = -8.0;
    completed.crestFactor = 10.0;
    completed.rmsLevel = -12.0;
    completed.bpm = 120;
    // Finished, but with no loudness: it adds to the crest mean and not to the analysed count.
    auto crestOnly = track("T2", QStringLiteral("Acme"));
    crestOnly.crestFactor = 12.0;
    // Unfinished, so its loudness of -3 must stay out, while its tempo counts.
    auto pending = track("T3", QStringLiteral("Acme"), AnalysisStatus::Pending);
    pending.lufsIntegrated = -3.0;
    pending.bpm = 130;
    make({label("L1", "Acme"), label("L2", "Empty")}, {completed, crestOnly, pending});

    // Crest is (10 + 12) / 2 = 11 and tempo (120 + 130) / 2 = 125, each mean taken over the tracks
    // that have the figure. Loudness comes from T1 alone.
    const LabelRow& acme = rowNamed("Acme");
    EXPECT_EQ(acme.trackCount, 3);
    EXPECT_EQ(acme.analysedCount, 1);
    EXPECT_EQ(acme.lufsMin, -8.0);
    EXPECT_EQ(acme.avgLufs, -8.0);
    EXPECT_EQ(acme.avgCrest, 11.0);
    EXPECT_EQ(acme.avgRms, -12.0);
    EXPECT_EQ(acme.avgBpm, 125.0);
    EXPECT_EQ(acme.bpmRangeText(), QStringLiteral("120 to 130"));
    EXPECT_EQ(acme.avgBpmText(), QStringLiteral("125"));

    const LabelRow& empty = rowNamed("Empty");
    EXPECT_EQ(empty.trackCount, 0);
    // Missing figures stay unset, so that none can be taken for a measured zero.
    EXPECT_FALSE(empty.avgLufs || empty.avgCrest || empty.avgRms || empty.bpmMin);
    EXPECT_EQ(empty.avgBpmText(), QStringLiteral("–"));
    EXPECT_EQ(empty.bpmRangeText(), QStringLiteral("–"));
    EXPECT_EQ(empty.artistSortKey(), QString());
    // The sort keys stand in below real values, which puts labels without figures first in
    // ascending order.
    EXPECT_EQ(empty.avgLufsSortKey(), -1000.0);
    EXPECT_EQ(empty.bpmMinSortKey(), -std::numeric_limits<double>::infinity());
}

TEST_F(LabelRowsTest, ArtistsAndRemixersAreCollectedOnce)
{
    auto first = track("T1", QStringLiteral("Acme"));
    first.artist = QStringLiteral("B, a");
    first.remixers = QStringLiteral("C");
    auto second = track("T2", QStringLiteral("acme"));
    second.artist = QStringLiteral("B");
    make({label("L1", "Acme")}, {first, second});
    // "B" is named by both tracks and listed once. The order ignores case; by code point "B" and
    // "C" would come before "a".
    EXPECT_EQ(rowNamed("Acme").aggregatedArtists,
              (QStringList{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(rowNamed("Acme").artistSortKey(), QStringLiteral("a"));
}

TEST_F(LabelRowsTest, FigureTexts)
{
    struct Case {
        std::vector<double> bpms;
        std::vector<double> lufs;
        std::vector<double> crest;
        const char* bpmRange;
        const char* avgBpm;
        const char* lufsRange;
        const char* avgCrest;
    };
    // One figure or two is decided on the unrounded values: tempos 0.8 apart give "128 to 128",
    // 0.4 apart just "128", while 0.02 is enough for two loudness figures. Halves of a tempo round
    // away from zero, 127.5 to 128 and -2.5 to -3; a loudness of -1.25 at one decimal gives -1.2.
    const Case cases[] = {
        {{127.6, 128.4}, {-9.04, -9.04}, {11.236}, "128 to 128", "128", "-9.0", "11.24"},
        {{127.6, 128.0}, {-9.04, -9.02}, {}, "128", "128", "-9.0 to -9.0", "–"},
        {{127.5}, {}, {}, "128", "128", "–", "–"},
        {{-2.5}, {-1.25}, {}, "-3", "-3", "-1.2", "–"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpmRange);
        std::vector<storage::Track> tracks;
        // The longest list sets the number of tracks; a shorter one leaves its figure unset on the
        // rest.
        const size_t n = std::max({c.bpms.size(), c.lufs.size(), c.crest.size()});
        for (size_t i = 0; i < n; ++i) {
            auto t = track(QStringLiteral("T%1").arg(i), QStringLiteral("X"));
            if (i < c.bpms.size()) t.bpm = c.bpms[i];
            if (i < c.lufs.size()) t.lufsIntegrated = c.lufs[i];
            if (i < c.crest.size()) t.crestFactor = c.crest[i];
            tracks.push_back(t);
        }
        make({label("L1", "X")}, tracks);
        const LabelRow& row = rowNamed("X");
        EXPECT_EQ(row.bpmRangeText(), QString::fromUtf8(c.bpmRange));
        EXPECT_EQ(row.avgBpmText(), QString::fromUtf8(c.avgBpm));
        EXPECT_EQ(row.lufsRangeText(), QString::fromUtf8(c.lufsRange));
        EXPECT_EQ(row.avgCrestText(), QString::fromUtf8(c.avgCrest));
    }
}

TEST_F(LabelRowsTest, OneChangedTrackPatchesItsRowWithoutReset)
{
    std::vector<storage::Track> tracks;
    // Five tracks on each label; track 5 is on L1 since 5 % 4 = 1.
    for (int i = 0; i < 20; ++i) tracks.push_back(track(QStringLiteral("T%1").arg(i), QStringLiteral("L%1").arg(i % 4)));
    make({label("A", "L0"), label("B", "L1"), label("C", "L2"), label("D", "L3")}, tracks);
    QSignalSpy resets(rows.get(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(rows.get(), &QAbstractItemModel::dataChanged);

    storage::Track analysed = list.tracks()[5];  // on L1
    analysed.lufsIntegrated = -7.5;
    list.replace(analysed);
    EXPECT_EQ(resets.count(), 0);
    // One label's figures changed, so one row is announced; a reset would make attached views drop
    // their selection.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).value<QModelIndex>().row(), rows->displayRowOf(QStringLiteral("B")));
    EXPECT_EQ(rowNamed("L1").avgLufs, -7.5);

    // Relabelled: both the old and the new label follow.
    storage::Track moved = list.tracks()[5];
    // In lower case, so the move is found only through the folded name.
    moved.label = QStringLiteral("l3");
    list.replace(moved);
    EXPECT_EQ(rowNamed("L1").trackCount, 4);
    EXPECT_EQ(rowNamed("L3").trackCount, 6);
    // T5 had the label's only loudness, so the mean is unset again, not 0.
    EXPECT_EQ(rowNamed("L1").avgLufs, std::nullopt);
}

// A batch announced as one change over the rows it spans, and a replaced track whose figures
// stay as they were: only the labels whose figures changed are worked out and announced again.
TEST_F(LabelRowsTest, ChangesThatLeaveTheFiguresAloneAnnounceNothing)
{
    for (const bool namedRows : {true, false}) {
        SCOPED_TRACE(namedRows ? "the list names the replaced rows" : "every row of the span");
        std::vector<storage::Track> tracks;
        for (int i = 0; i < 40; ++i) {
            auto t = track(QStringLiteral("T%1").arg(i), QStringLiteral("L%1").arg(i % 4));
            t.artist = QStringLiteral("Artist %1").arg(i);
            t.lufsIntegrated = -10.0;
            tracks.push_back(std::move(t));
        }
        make({label("A", "L0"), label("B", "L1"), label("C", "L2"), label("D", "L3")}, tracks, {},
             namedRows);
        ASSERT_EQ(rows->artistOptions().size(), 40);  // read, as the tab reads them
        QSignalSpy changed(rows.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy options(rows.get(), &LabelRows::artistOptionsChanged);

        // Rows 0 and 36, both on L0, louder: the batch spans rows of every label.
        std::vector<storage::Track> batch{list.tracks()[0], list.tracks()[36]};
        for (storage::Track& t : batch) t.lufsIntegrated = -6.0;
        ASSERT_EQ(list.replaceMany(batch), 2);
        // The span from row 0 to 36 touches all four labels, yet L0 alone has new figures and is
        // announced.
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.first().at(0).value<QModelIndex>().row(), rows->displayRowOf(QStringLiteral("A")));
        EXPECT_EQ(rowNamed("L0").lufsMax, -6.0);
        EXPECT_EQ(rowNamed("L1").lufsMax, -10.0);

        // A rating brings nothing to the figures; the track's only artist stays named.
        changed.clear();
        storage::Track rated = list.tracks()[5];
        rated.starRating = 4;
        ASSERT_TRUE(list.replace(rated));
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(options.count(), 0);

        // Its artist renamed: the options follow, and so does its label's row.
        rated.artist = QStringLiteral("Renamed");
        ASSERT_TRUE(list.replace(rated));
        // Track 5 alone named "Artist 5", so the old name leaves the options as the new one
        // enters, in one signal.
        EXPECT_EQ(options.count(), 1);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_TRUE(rowNamed("L1").aggregatedArtists.contains(QStringLiteral("Renamed")));
        EXPECT_FALSE(rows->artistOptions().contains(QStringLiteral("Artist 5")));
    }
}

TEST_F(LabelRowsTest, IncrementalFiguresEqualAFreshBuild)
{
    std::mt19937 random(7);
    std::vector<storage::Track> tracks;
    const auto randomTrack = [&random](int n) {
        auto t = track(QStringLiteral("T%1").arg(n), QStringLiteral("Label %1").arg(random() % 5),
                       random() % 3 ? AnalysisStatus::Completed : AnalysisStatus::Failed);
        // About a quarter of the tracks have no tempo and a quarter no loudness, so the means run
        // over fewer tracks than the count.
        if (random() % 4) t.bpm = 80 + random() % 80;
        if (random() % 4) t.lufsIntegrated = -15.0 + (random() % 100) / 10.0;
        t.artist = QStringLiteral("Artist %1").arg(random() % 7);
        return t;
    };
    for (int i = 0; i < 40; ++i) tracks.push_back(randomTrack(i));
    std::vector<Label> labels;
    for (int i = 0; i < 5; ++i) labels.push_back(label(QStringLiteral("L%1").arg(i), QStringLiteral("Label %1").arg(i)));
    make(labels, tracks);
    for (int step = 0; step < 60; ++step) {
        // The list starts with T0 to T39, so ids from 40 to 49 name tracks not there at first:
        // removing one finds nothing, and replace returns false and leads to an append.
        const int n = static_cast<int>(random() % 50);
        switch (random() % 3) {
        case 0: list.remove(QStringLiteral("T%1").arg(n)); break;
        case 1:
            if (!list.replace(randomTrack(n))) list.append(randomTrack(n));
            break;
        // Ids from 100 up cannot clash with the others. A track put in front shifts the rows of
        // all later ones.
        default: list.prepend(randomTrack(100 + step)); break;
        }
    }
    LabelRows::Sources fresh;
    // No trackModel is set: this one hears no changes and reads the finished list when its labels
    // are set.
    fresh.tracks = [this]() -> const std::vector<storage::Track>& { return list.tracks(); };
    LabelRows rebuilt(fresh);
    rebuilt.setLabels(labels);
    expectSameFigures(*rows, rebuilt);
}

// The track list announces batch edits as runs of rows or as one range, and removals as one run
// or as a splice; each form must leave the figures a fresh build gives, to the last bit.
TEST_F(LabelRowsTest, BatchChangesEqualAFreshBuild)
{
    // The blanks and the capital must be trimmed and folded to meet the labels "label 0" to "label
    // 3". The fractions are uneven, so sums added in another order could differ in the last bits.
    const auto makeTrack = [](int n, int labelNumber, double lufs) {
        auto t = track(QStringLiteral("T%1").arg(n), QStringLiteral(" Label %1 ").arg(labelNumber));
        t.bpm = 100.1 + n * 0.37;
        t.lufsIntegrated = lufs;
        t.crestFactor = 9.3 + n % 7 * 0.11;
        // Names the same artist in two spellings that differ only in case, so their order must be
        // settled the same way in both builds.
        t.artist = QStringLiteral("Artist %1, artist %1").arg(n % 5);
        if (n % 3 == 0) t.remixers = QStringLiteral("Remixer %1").arg(n % 4);
        return t;
    };
    struct Case {
        const char* name;
        int stride;    // every stride-th track is touched
        bool remove;   // removed rather than edited (moved to another label, louder)
    };
    const Case cases[] = {
        {"a few runs edited", 9, false},
        {"many runs edited (one range)", 2, false},
        {"a few runs removed (a splice)", 9, true},
        {"many runs removed (a splice)", 2, true},
        {"one run removed", 60, true},
    };
    std::vector<Label> labels;
    for (int i = 0; i < 4; ++i) {
        labels.push_back(label(QStringLiteral("L%1").arg(i), QStringLiteral("label %1").arg(i)));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<storage::Track> tracks;
        for (int n = 0; n < 60; ++n) tracks.push_back(makeTrack(n, n % 4, -14.0 + n * 0.173));
        make(labels, tracks);
        std::vector<storage::Track> edited;
        QStringList removed;
        // Stride 9 touches seven separate tracks, stride 2 thirty, stride 60 just T0. An edit
        // moves the track to the next label, T0 from label 0 to label 1, so two labels change for
        // each.
        for (int n = 0; n < 60; n += c.stride) {
            edited.push_back(makeTrack(n, (n + 1) % 4, -6.0 - n * 0.071));
            removed << QStringLiteral("T%1").arg(n);
        }
        if (c.remove) {
            list.removeMany(removed);
        } else {
            list.replaceMany(edited);
        }
        LabelRows::Sources fresh;
        fresh.tracks = [this]() -> const std::vector<storage::Track>& { return list.tracks(); };
        LabelRows rebuilt(fresh);
        rebuilt.setLabels(labels);
        // Exact means here: after a batch the sums must come out as if taken in the order a fresh
        // build takes them.
        expectSameFigures(*rows, rebuilt, true);
    }
}

TEST_F(LabelRowsTest, ArtistsEqualButForCaseKeepOneOrder)
{
    // Both tracks name the same two artists, in opposite orders and list positions.
    auto first = track("T1", QStringLiteral("Acme"));
    first.artist = QStringLiteral("dj b, DJ B");
    auto second = track("T2", QStringLiteral("Acme"));
    second.artist = QStringLiteral("DJ B");
    second.remixers = QStringLiteral("dj b");
    make({label("L1", "Acme")}, {first, second});
    // Both spellings stay, as they differ in their letters; with case ignored they tie, and the
    // code points put "DJ B" first, whichever track names it first.
    EXPECT_EQ(rowNamed("Acme").aggregatedArtists, (strs({"DJ B", "dj b"})));
    list.replaceAll({second, first});
    EXPECT_EQ(rowNamed("Acme").aggregatedArtists, (strs({"DJ B", "dj b"})));
}

TEST_F(LabelRowsTest, DefaultOrderIsNumericAndCaseInsensitive)
{
    make({label("1", "Label 10"), label("2", "Label 2"), label("3", "acme"), label("4", "Acme"),
          label("5", "Zed")});
    // Digits compare as numbers, 2 before 10, where plain text would put "Label 10" first. "acme"
    // and "Acme" count as equal and keep the order they were given in.
    EXPECT_EQ(shownNames(), (strs({"acme", "Acme", "Label 2", "Label 10", "Zed"})));
    rows->setSort({LabelColumn::Name, Qt::DescendingOrder});
    // Stable: equal names keep the store's order in both directions.
    EXPECT_EQ(shownNames(), (strs({"Zed", "Label 10", "Label 2", "acme", "Acme"})));
}

TEST_F(LabelRowsTest, MissingFiguresSortFirstAscendingAndTypelessLast)
{
    auto t = track("T1", QStringLiteral("Loud"));
    t.lufsIntegrated = -6;
    Label typed = label("2", "Typed");
    typed.labelType = LabelType::Micro;
    make({label("1", "Loud"), typed, label("3", "Bare")}, {t});
    rows->setSort({LabelColumn::AvgLufs, Qt::AscendingOrder});
    EXPECT_EQ(shownNames().last(), QStringLiteral("Loud"));
    rows->setSort({LabelColumn::Type, Qt::AscendingOrder});
    // Labels without a type hold the largest key, so they follow the typed one going up and
    // precede it going down.
    EXPECT_EQ(shownNames().first(), QStringLiteral("Typed"));
    rows->setSort({LabelColumn::Type, Qt::DescendingOrder});
    EXPECT_EQ(shownNames().last(), QStringLiteral("Typed"));
}

TEST_F(LabelRowsTest, FiltersKeepOnlyMatchingRows)
{
    const auto withBpm = [](const char* id, const char* name, double bpm, double lufs) {
        auto t = track(QString::fromUtf8(id), QString::fromUtf8(name));
        t.bpm = bpm;
        t.lufsIntegrated = lufs;
        return t;
    };
    Label deep = label("D", "Deep Records");
    deep.genres = QStringLiteral("Deep House, House");
    deep.rating = 3;
    // A single blank passes as a location in the filter below, an empty text does not.
    deep.location = QStringLiteral(" ");
    Label lower = label("H", "house only");
    lower.genres = QStringLiteral("house");
    lower.rating = 5;
    lower.location = QString();
    lower.labelType = LabelType::Boutique;
    Label slow = label("S", "Slow");
    slow.rating = 2;
    std::vector<storage::Track> tracks{withBpm("T1", "Deep Records", 90, -9.0),
                                       withBpm("T2", "house only", 110, -7.0)};
    for (int i = 0; i < 5; ++i) tracks.push_back(track(QStringLiteral("S%1").arg(i), QStringLiteral("slow")));
    make({deep, lower, slow}, tracks, {QStringLiteral("S")});

    struct Case {
        const char* what;
        std::function<void(LabelListQuery&)> set;
        std::vector<const char*> shown;
    };
    // Several cases sit on a bound: tempo 90 is inside 90 to 110 and 110 is out, -9.0 is Loud and
    // -7.0 is not, and a rating equal to the minimum passes. Genres match with regard to case, so
    // "House" passes over the label with "house".
    const std::vector<Case> cases = {
        {"search", [](LabelListQuery& q) { q.search = QStringLiteral("REC"); }, {"Deep Records"}},
        {"bpm 90-110", [](LabelListQuery& q) { q.filters.bpmBucket = LabelBpmBucket::Bpm90to110; },
         {"Deep Records"}},
        {"loud", [](LabelListQuery& q) { q.filters.lufsBucket = values::LufsBucket::Loud; },
         {"Deep Records"}},
        {"genre", [](LabelListQuery& q) { q.filters.genres = {QStringLiteral("House")}; },
         {"Deep Records"}},
        {"type", [](LabelListQuery& q) { q.filters.types = {LabelType::Boutique}; }, {"house only"}},
        {"rating", [](LabelListQuery& q) { q.filters.minRating = 3; },
         {"Deep Records", "house only"}},
        {"tracks", [](LabelListQuery& q) { q.filters.trackCount = LabelTrackCountThreshold::Five; },
         {"Slow"}},
        {"submitted",
         [](LabelListQuery& q) { q.filters.submissionStatus = LabelSubmissionStatusFilter::SubmittedTo; },
         {"Slow"}},
        {"not yet",
         [](LabelListQuery& q) { q.filters.submissionStatus = LabelSubmissionStatusFilter::NotYet; },
         {"Deep Records", "house only"}},
        {"location", [](LabelListQuery& q) { q.filters.hasLocation = true; }, {"Deep Records"}},
        {"together",
         [](LabelListQuery& q) {
             // Conditions are joined: "house only" fails for its location, and "Deep Records" for
             // its name, since the search does not look at its genres.
             q.filters.minRating = 3;
             q.filters.hasLocation = true;
             q.search = QStringLiteral("house");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabelListQuery query;
        c.set(query);
        rows->setSearch(query.search);
        rows->setFilters(query.filters);
        QStringList expected;
        for (const char* name : c.shown) expected << QString::fromUtf8(name);
        EXPECT_EQ(shownNames(), expected);
    }
}

TEST_F(LabelRowsTest, SearchTreatsComposedAndDecomposedAccentsAlike)
{
    // The name holds e with a combining accent, the query one composed capital É, so both form and
    // case have to be evened out.
    make({label(QStringLiteral("1"), QString::fromUtf8("Cafe\u0301 Noir")), label("2", "Other")});
    rows->setSearch(QString::fromUtf8("CAFÉ"));
    EXPECT_EQ(rows->displayedCount(), 1);
}

// A Greek name is found however its sigma is typed, in the query and in the name.
TEST_F(LabelRowsTest, SearchFindsAWordHoweverItsSigmaIsTyped)
{
    // Capital, final and plain sigma count as one letter wherever they stand: "οδος r" still
    // matches across the space into "Records". An iota in its place makes a different word.
    const struct {
        const char* name;
        const char* query;
        bool found;
    } cases[] = {
        {"ΟΔΟΣ Records", "οδος", true}, {"ΟΔΟΣ Records", "οδοσ", true},
        {"Οδος Records", "ΟΔΟΣ", true}, {"Οδοσ Records", "οδος r", true},
        {"Σοφία", "ςοφ", true},         {"ΟΔΟΣ Records", "οδοι", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.query);
        make({label(QStringLiteral("1"), QString::fromUtf8(c.name)), label("2", "Other")});
        rows->setSearch(QString::fromUtf8(c.query));
        EXPECT_EQ(shownNames(), c.found ? QStringList{QString::fromUtf8(c.name)} : QStringList{});
    }
}

TEST_F(LabelRowsTest, SubmissionsChangeRereadsTheSetOnlyWhenFiltered)
{
    make({label("A", "A"), label("B", "B")});
    LabelFilterState filters;
    filters.submissionStatus = LabelSubmissionStatusFilter::SubmittedTo;
    rows->setFilters(filters);
    EXPECT_EQ(rows->displayedCount(), 0);
    // Swapping the set sends no signal, so the rows learn of it through submissionsChanged().
    submittedIds = {QStringLiteral("B")};
    rows->submissionsChanged();
    EXPECT_EQ(shownNames(), strs({"B"}));
}

TEST_F(LabelRowsTest, OptionsSortByCodePoint)
{
    Label a = label("1", "A");
    // Commas part the genres and the line break is trimmed, but a semicolon stays inside a name.
    // "techno" and "Techno" are two options, capitals first by code point.
    a.genres = QStringLiteral("techno,\nTechno, ambient;dub");
    auto t = track("T1", std::nullopt);
    // The track has no label text; its artists are offered all the same.
    t.artist = QStringLiteral("zed, Alpha");
    make({a}, {t});
    EXPECT_EQ(rows->genreOptions(), (strs({"Techno", "ambient;dub", "techno"})));
    EXPECT_EQ(rows->artistOptions(), (strs({"Alpha", "zed"})));
}

// Behind another tab, new labels and a new track list wait: no row is made and nothing is
// announced until the table comes forward, and then the rows are what a fresh build gives.
TEST_F(LabelRowsTest, BehindAnotherTabChangesWaitUntilItComesForward)
{
    struct Case {
        const char* name;
        bool newLabels;
        bool newTracks;
        bool appended;
    };
    const Case cases[] = {
        {"new labels", true, false, false},
        {"a new track list", false, true, false},
        {"both, then an appended track", true, true, true},
        {"only an appended track", false, false, true},
        {"nothing", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = track("T1", QStringLiteral("Acme"));
        first.artist = QStringLiteral("Ann");
        first.bpm = 120;
        make({label("L1", "Acme"), label("L2", "Beta")}, {first});
        (void)rows->artistOptions();  // as the tab reads them when it is made
        rows->setBehind(true);
        QSignalSpy resets(rows.get(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(rows.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy replaced(rows.get(), &LabelRows::labelsReplaced);
        QSignalSpy options(rows.get(), &LabelRows::artistOptionsChanged);

        std::vector<Label> labels{label("L1", "Acme"), label("L2", "Beta")};
        if (c.newLabels) {
            labels.push_back(label("L3", "Cobalt"));
            rows->setLabels(labels);
        }
        if (c.newTracks) {
            auto second = track("T2", QStringLiteral("Cobalt"));
            second.artist = QStringLiteral("Bob");
            // Acme gets a second tempo here, so its mean goes from 120 to 125 when the rows catch
            // up.
            auto third = track("T3", QStringLiteral("acme"));
            third.bpm = 130;
            list.replaceAll({first, second, third});
        }
        if (c.appended) {
            auto fourth = track("T4", QStringLiteral("Beta"));
            fourth.artist = QStringLiteral("Cy");
            list.append(fourth);
        }
        EXPECT_EQ(rows->allRows().size(), 2u);
        // A lone appended track does not make the rows stale, and for that case the check below
        // leaves open whether dataChanged was sent.
        EXPECT_EQ(rows->isStale(), c.newLabels || c.newTracks);
        EXPECT_EQ(resets.count() + replaced.count() + options.count(), 0);
        if (c.newLabels || c.newTracks) {
            EXPECT_EQ(changes.count(), 0);
        }

        rows->setBehind(false);
        EXPECT_FALSE(rows->isStale());
        LabelRows::Sources sources;
        sources.tracks = [this]() -> const std::vector<storage::Track>& { return list.tracks(); };
        LabelRows fresh(sources);
        fresh.setLabels(labels);
        expectSameFigures(fresh, *rows);
        EXPECT_EQ(shownNames().size(), static_cast<qsizetype>(labels.size()));
        EXPECT_EQ(replaced.count(), c.newLabels ? 1 : 0);
        // What waited is told once: a new list and an appended track in the third case still give
        // a single options signal.
        EXPECT_EQ(options.count(), c.newTracks || c.appended ? 1 : 0);
        // The tester watches the rows and so goes first. Both are gone before the next case
        // refills the list.
        tester.reset();
        rows.reset();
    }
}

// Behind another tab, stale rows are made ahead a slice a turn once the changes pause: the
// tab's first showing then makes none. A track that changes while they are being made is
// counted in its label's figures all the same.
TEST_F(LabelRowsTest, BehindAnotherTabStaleRowsAreMadeAheadOnceTheChangesPause)
{
    const int count = LabelRows::kAheadRowsPerTurn * 2 + 100;  // three turns of rows
    std::vector<Label> labels;
    std::vector<storage::Track> tracks;
    for (int i = 0; i < count; ++i) {
        labels.push_back(label(QStringLiteral("L%1").arg(i), QStringLiteral("Label %1").arg(i)));
        auto t = track(qPrintable(QStringLiteral("T%1").arg(i)), QStringLiteral("Label %1").arg(i));
        t.bpm = 100 + i % 40;
        tracks.push_back(t);
    }
    make(labels, tracks);
    rows->setBehind(true);
    QSignalSpy replaced(rows.get(), &LabelRows::labelsReplaced);
    labels.push_back(label("New", "Label New"));
    rows->setLabels(labels);
    // Each tempo goes up by one, so a row made from the old tracks would be found out.
    for (storage::Track& t : tracks) {
        t.bpm = *t.bpm + 1;
    }
    list.replaceAll(tracks);
    ASSERT_TRUE(rows->isStale());
    QCoreApplication::processEvents();
    EXPECT_FALSE(rows->isMakingRowsAhead()) << "not before the changes pause";

    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->isMakingRowsAhead(); }, 5'000));
    EXPECT_TRUE(rows->isStale()) << "more than one turn of rows";
    auto late = track("T-late", QStringLiteral("Label 3"));  // a row made in the first turn
    // Label 3 had one track at 104, so counting this one gives two tracks and a mean of 147;
    // without it the comparison at the end fails.
    late.bpm = 190;
    list.append(late);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rows->isStale(); }, 5'000));
    // Told once the rows are in place, while the table is still behind; coming forward must not
    // tell it again.
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(rows->allRows().size(), labels.size());

    QSignalSpy resets(rows.get(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(rows.get(), &QAbstractItemModel::dataChanged);
    rows->setBehind(false);
    EXPECT_EQ(resets.count() + changes.count(), 0) << "the rows were made again";
    EXPECT_EQ(replaced.count(), 1);
    LabelRows::Sources sources;
    sources.tracks = [this]() -> const std::vector<storage::Track>& { return list.tracks(); };
    LabelRows fresh(sources);
    fresh.setLabels(labels);
    expectSameFigures(fresh, *rows);
}

// The track index built ahead of a reset on the loader's thread gives the rows, their order
// and the artist options that the index built during the reset gives.
TEST(LabelRowsPrepared, AnIndexBuiltAheadGivesWhatTheResetBuilds)
{
    // No fixture here, so the locale is set by hand and put back at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::mt19937 random(5);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // "Acme" and " acme " meet as track texts, but as a label name the padded one finds no track.
    // "Track 10" and "Track 2" put number order to the test.
    const QStringList names{QStringLiteral("Acme"), QStringLiteral(" acme "), QStringLiteral("\u00c9lan"),
                            QStringLiteral("Beta Records"), QStringLiteral("Track 10"), QStringLiteral("Track 2")};
    const QStringList artists{QStringLiteral("zed"), QStringLiteral("Ann, Bob"), QStringLiteral("bob"),
                              QStringLiteral("\u00c9mile"), QStringLiteral("DJ 10"), QStringLiteral("DJ 9")};
    std::vector<storage::Track> tracks;
    for (int i = 0; i < 400; ++i) {
        storage::Track t = track(QStringLiteral("T%1").arg(i),
                                 pick(5) == 0 ? std::nullopt : std::optional(names.at(pick(names.size()))),
                                 pick(4) == 0 ? AnalysisStatus::Failed : AnalysisStatus::Completed);
        t.artist = artists.at(pick(artists.size()));
        if (pick(3) == 0) t.remixers = artists.at(pick(artists.size()));
        if (pick(3) != 0) t.bpm = 100 + pick(40);
        if (pick(2) == 0) t.lufsIntegrated = -6.0 - pick(10);
        tracks.push_back(std::move(t));
    }
    std::vector<Label> labels;
    for (int i = 0; i < names.size(); ++i) labels.push_back(label(QStringLiteral("L%1").arg(i), names.at(i)));

    // Declared before the rows that refer to them, so they are destroyed after them.
    library::TrackList plainList;
    library::TrackList preparedList;
    const auto sourcesOver = [](library::TrackList& list, bool ahead) {
        LabelRows::Sources sources;
        sources.trackModel = &list;
        sources.tracks = [&list]() -> const std::vector<storage::Track>& { return list.tracks(); };
        if (ahead) {
            // The maker is wrapped so that its TrackIndexJob becomes the list's PrepareJob. The
            // token returned is what removePreparer and preparedFor are called with.
            sources.addPreparer = [&list](std::function<TrackIndexJob()> makeJob) {
                return list.addPreparer([makeJob]() -> library::PrepareJob { return makeJob(); });
            };
            sources.removePreparer = [&list](int token) { list.removePreparer(token); };
            sources.preparedFor = [&list](int token) { return list.preparedFor(token); };
        }
        return sources;
    };
    LabelRows plain(sourcesOver(plainList, false));
    LabelRows prepared(sourcesOver(preparedList, true));
    for (LabelRows* rows : {&plain, &prepared}) {
        rows->setLabels(labels);
        // Sorted by artist, so the order of the rows depends on the index too and shows in
        // displayedIds().
        rows->setSort({LabelColumn::Artists, Qt::AscendingOrder});
    }
    QSignalSpy optionsSpy(&prepared, &LabelRows::artistOptionsChanged);
    // The jobs are collected on this thread before the other one starts; there is one, as a single
    // preparer was registered.
    const library::PrepareJobs jobs = preparedList.prepareJobs();
    ASSERT_EQ(jobs.size(), 1u);
    plainList.replaceAll(tracks);
    // Only prepare() runs on the second thread. get() waits for it, so the captured tracks and
    // jobs outlive the work, and the list itself is changed on this thread.
    preparedList.replaceAllPrepared(std::async(std::launch::async, [&] {
                                return library::TrackList::prepare(tracks, jobs);
                            }).get());

    EXPECT_EQ(optionsSpy.count(), 1);
    EXPECT_FALSE(prepared.artistOptions().isEmpty());
    EXPECT_EQ(prepared.displayedIds(), plain.displayedIds());
    expectSameFigures(plain, prepared);
    // Shows that the comparison was not between two empty builds.
    EXPECT_GT(plain.allRows().front().trackCount, 0);

    // The index taken over follows single changes as the one built in place.
    storage::Track changed = tracks[3];
    changed.artist = QStringLiteral("Newcomer");
    changed.label = names.at(0);
    plainList.replace(changed);
    preparedList.replace(changed);
    expectSameFigures(plain, prepared);
    QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace quelto::labels
