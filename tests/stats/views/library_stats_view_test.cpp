/*
 * Checks the statistics view and its model over an in-memory track list: the texts on the cards,
 * when figures appear and what a click asks for. Tests fill the fixture's tracks and submissions,
 * the model counts them while it is active, and the cards show the snapshot it publishes. The
 * track list tells the model of its changes, whereas submissions sit in a plain vector, so a test
 * calls submissionsChanged() after filling it. Counting ends some event loop turns later, hence
 * the waits for an expected figure rather than checks straight after a change.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QPushButton>
#include <QScrollArea>

#include "library/track_list.h"
#include "stats/stats_model.h"
#include "stats/views/library_stats_view.h"
#include "stats/views/stats_cards.h"

namespace quelto::stats {
namespace {

using namespace Qt::StringLiterals;
using storage::Track;

// Id and path come from i, so different numbers give different tracks: 7 gives T7 and
// /music/7.flac. shape runs last and may overwrite both, as the tests that need several file types
// do with filePath. An empty shape is skipped because calling an empty std::function throws.
Track makeTrack(int i, const std::function<void(Track&)>& shape = {})
{
    Track t;
    t.id = {u"T%1"_s.arg(i)};
    t.filePath = u"/music/%1.flac"_s.arg(i);
    if (shape) {
        shape(t);
    }
    return t;
}

// The order of the members matters. The model holds the address of tracks and a callback that
// reads submissions; the view holds the model and a callback that appends to applied. Each is
// declared after what it uses, so destruction, which runs in reverse, takes the view first and the
// track list last.
class LibraryStatsViewTest : public ::testing::Test {
protected:
    // The submissions callback returns by value: the model gets the list as it stands at the call,
    // and sees a later push_back only by calling again.
    LibraryStatsViewTest()
        : model({&tracks, nullptr, [this] { return submissions; }}),
          view(model, {[this](const QString& raw) { applied.append(raw); }, {}})
    {
        view.resize(1100, 800);
    }

    // Shown, with the figures of the library as it is now.
    void showAndSettle()
    {
        view.show();
        // Activated by hand, so that the count need not wait for the first paint, as it does when
        // the view is only shown.
        model.setActive(true);
        // The expected figures are computed directly from the present tracks and submissions.
        // Waiting for hasFigures() alone would also accept figures counted before the latest
        // change. A timeout here leaves only this helper, since ASSERT_ returns from the function
        // it stands in.
        const StatsSnapshot now = model.computeNow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.hasFigures() && model.snapshot() == now; }, 5000));
    }

    library::TrackList tracks;
    std::vector<storage::Submission> submissions;
    StatsModel model;
    QStringList applied;
    LibraryStatsView view;
};

// The window paints before it works out the figures of the library, which takes a while when
// the library is big; until they come it shows its bar over an empty canvas, not figures of
// nothing.
TEST_F(LibraryStatsViewTest, TheFiguresFollowTheFirstPaint)
{
    tracks.replaceAll({makeTrack(1), makeTrack(2), makeTrack(3)});
    view.show();
    EXPECT_TRUE(view.exportButton()->isVisible());
    EXPECT_FALSE(view.scrollArea()->widget()->isVisible()) << "no figures before the first paint";
    // Pictures are saved only when the variable names a folder; mkpath also succeeds when that
    // folder is already there.
    if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        view.grab().save(QDir(shots).filePath(u"statistics-window-before-figures.png"_s));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.overviewCard(0)->value() == u"3"_s; }, 5000))
        << view.overviewCard(0)->value().toStdString();
    EXPECT_TRUE(view.scrollArea()->widget()->isVisible());

    // Hidden, it follows nothing; shown again, it shows the figures it had until the new ones
    // come after painting.
    view.hide();
    tracks.replaceAll({makeTrack(1)});
    view.show();
    // No event loop turn lies between show() and this check, so the 3 proves that the earlier
    // figures are kept, neither cleared nor counted anew inside show().
    EXPECT_EQ(view.overviewCard(0)->value(), u"3"_s);
    EXPECT_TRUE(view.scrollArea()->widget()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.overviewCard(0)->value() == u"1"_s; }, 5000));
}

// Closed while the figures of a big library are worked out, then gone with its model (the
// model is the window's child, as the application builds it): nothing is left running into it.
TEST(LibraryStatsViewClosing, ClosedAndDeletedWhileCounting)
{
    // Declared before the window is made and destroyed after it is deleted, because the model
    // keeps a pointer to this list.
    library::TrackList tracks;
    std::vector<Track> list;
    for (int i = 0; i < 3000; ++i) {
        list.push_back(makeTrack(i, [i](Track& t) { t.artist = u"Artist %1"_s.arg(i % 50); }));
    }
    tracks.replaceAll(std::move(list));
    auto* view = new QWidget;
    auto* model = new StatsModel({&tracks, nullptr, {}});
    // The test must catch the count unfinished, which is what the 3000 tracks and the slice of 0
    // ms are for.
    model->setSliceMs(0);
    auto* content = new LibraryStatsView(*model, {}, view);
    // The window owns content and content now owns the model, so one delete takes all three. Qt
    // deletes children in the base class destructor, so the model is still alive while the
    // destructor of LibraryStatsView itself runs.
    model->setParent(content);
    view->resize(1100, 800);
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->isCounting(); }, 5000));
    // close() only hides the window, as Qt::WA_DeleteOnClose is not set, so it can be shown again
    // below.
    view->close();
    // Twenty turns give the count every chance to go on; it must neither finish nor be dropped
    // while the window is closed.
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(model->isCounting()) << "closed, the count waits";
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->hasFigures(); }, 20'000));
    EXPECT_EQ(content->overviewCard(0)->value(), u"3000"_s);

    // A change while shown sends a snapshot job to the pool; the window goes meanwhile.
    tracks.append(makeTrack(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->snapshot().trackCount == 3001; }, 5000));
    tracks.append(makeTrack(5001));
    model->setActive(false);
    // From here to the delete no event loop turn takes place, so whatever this request started is
    // still unanswered when the model goes.
    model->setActive(true);  // asks at once
    view->close();
    delete view;
    // Jobs still in the pool end first, then the events they posted are delivered. Nothing is
    // compared here: the test passes if neither step reaches the deleted view or model.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// On first opening the window lays out its cards before the figures come: each top list then
// grows to hold all its rows, rather than keeping the height of the empty card and showing
// only the first few.
TEST_F(LibraryStatsViewTest, CardsGrowToTheRowsThatComeAfterTheFirstPaint)
{
    std::vector<Track> list;
    // Twelve artists and twelve genres exceed the ten rows of their cards, while the eleven
    // extensions f0 to f10 must all be listed. Track 12, for instance, is by Artist 0 and lies at
    // /music/12.f1.
    for (int i = 0; i < 33; ++i) {
        list.push_back(makeTrack(i, [i](Track& t) {
            t.artist = u"Artist %1"_s.arg(i % 12);
            t.genre = u"Genre %1"_s.arg(i % 12);
            t.filePath = u"/music/%1.f%2"_s.arg(i).arg(i % 11);
        }));
    }
    tracks.replaceAll(std::move(list));
    view.show();
    // Waiting for exposure first gives the cards their layout while they are still empty, which is
    // the starting point this test needs.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.hasFigures(); }, 5000));
    struct Card {
        const char* name;
        int index;
        size_t rows;
    };
    for (const Card& card : {Card{"Top Artists", 0, 10}, Card{"Top Genres", 2, 10}, Card{"File Types", 5, 11}}) {
        SCOPED_TRACE(card.name);
        TopListCard* shown = view.topListCard(card.index);
        EXPECT_EQ(shown->items().size(), card.rows);
        // The new height comes with a later layout pass, so it is waited for. heightForWidth() is
        // asked again on each try, since the width may change as well.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return shown->height() >= shown->heightForWidth(shown->width()); }, 2000))
            << shown->height() << " of " << shown->heightForWidth(shown->width());
    }
    if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        view.grab().save(QDir(shots).filePath(u"statistics-first-opening-ten-artists.png"_s));
    }
}

TEST_F(LibraryStatsViewTest, EmptyLibraryShowsZerosDashesAndDisabledRows)
{
    showAndSettle();
    // With no tracks, counts and sums read as zero, but the averages further down read as a dash,
    // because a mean of nothing has no value.
    EXPECT_EQ(view.overviewCard(0)->value(), u"0"_s);
    EXPECT_EQ(view.overviewCard(1)->value(), u"0.0"_s);
    EXPECT_EQ(view.overviewCard(2)->value(), u"0.00 GB"_s);
    EXPECT_EQ(view.overviewCard(3)->value(), u"0 / 0"_s);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(view.topListCard(i)->items().empty());
    }
    EXPECT_TRUE(view.lufsCard()->bars().empty());
    EXPECT_TRUE(view.bpmCard()->bars().empty());
    EXPECT_TRUE(view.yearCard()->bars().empty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view.averageCard(i)->value(), u"–"_s);
    }
    EXPECT_TRUE(view.profileCard()->rowTexts().isEmpty());
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(view.actionRow(i)->isDimmed());
        // Dimmed rows must ignore clicks; the single check of applied after the loop covers all
        // seven.
        QTest::mouseClick(view.actionRow(i), Qt::LeftButton);
    }
    EXPECT_TRUE(applied.isEmpty());
    EXPECT_EQ(view.totalSentCard()->value(), u"0"_s);
    EXPECT_EQ(view.actionRow(6)->text(), u"Own Work – Not Submitted"_s);
    EXPECT_EQ(view.actionRow(4)->text(), u"Not Analyzed"_s);
}

TEST_F(LibraryStatsViewTest, FiguresFollowTheLibrary)
{
    std::vector<Track> list;
    for (int i = 0; i < 10; ++i) {
        // The expected texts follow from these values. Ten times 540 s is 5400 s, or 1.5 hours;
        // ten times 150,000,000 bytes is 1.50 GB, counted in powers of ten. The mean of five 127s
        // and five 128s is 127.5, shown as 128. The years 2000 to 2002 give three bars.
        list.push_back(makeTrack(i, [&](Track& t) {
            t.analysisStatus = i < 3 ? analysis::AnalysisStatus::Completed : analysis::AnalysisStatus::Pending;
            t.durationSeconds = 540;
            t.fileSize = 150'000'000;
            t.bpm = i < 5 ? 127.0 : 128.0;
            t.lufsIntegrated = -9.04;
            t.crestFactor = 10.456;
            t.devLow = 2.34;
            t.devMid = -0.06;
            t.devHigh = 0.0;
            t.year = 2000 + i % 3;
            t.isOwnWork = i == 0;
        }));
    }
    tracks.replaceAll(list);
    storage::Submission s;
    s.id = {u"S1"_s};
    s.status = storage::SubmissionStatus::Submitted;
    submissions.push_back(s);
    model.submissionsChanged();
    showAndSettle();

    EXPECT_EQ(view.overviewCard(0)->value(), u"10"_s);
    EXPECT_EQ(view.overviewCard(1)->value(), u"1.5"_s);
    EXPECT_EQ(view.overviewCard(2)->value(), u"1.50 GB"_s);
    EXPECT_EQ(view.overviewCard(3)->value(), u"3 / 10"_s);
    EXPECT_TRUE(view.overviewCard(3)->isAccented());
    // The cards write negative values with a plain hyphen, while the range labels of the LUFS
    // chart use the minus sign U+2212, so the two kinds of text can't be compared with each other.
    EXPECT_EQ(view.averageCard(0)->value(), u"-9.0 dB"_s);
    EXPECT_EQ(view.averageCard(1)->value(), u"10.46"_s);
    EXPECT_EQ(view.averageCard(2)->value(), u"128"_s);
    EXPECT_EQ(view.profileCard()->rowTexts(), (QStringList{u"+2.3 dB"_s, u"-0.1 dB"_s, u"+0.0 dB"_s}));
    EXPECT_EQ(view.yearCard()->bars().size(), 3u);
    EXPECT_EQ(view.bpmCard()->bars().front().label, u"125–129"_s);
    EXPECT_EQ(view.lufsCard()->bars().front().label, u"\u221210 to \u22128"_s);
    EXPECT_EQ(view.totalSentCard()->value(), u"1"_s);

    // NotAnalysed has seven tracks: a click asks for its filter.
    EXPECT_FALSE(view.actionRow(4)->isDimmed());
    QTest::mouseClick(view.actionRow(4), Qt::LeftButton);
    // Comparing the whole list also proves that one click calls the callback once.
    EXPECT_EQ(applied, QStringList{u"notAnalysed"_s});
    // Only track 0 is own work, and submission S1 names no track, so that one still counts as not
    // submitted.
    EXPECT_EQ(view.actionRow(6)->count(), 1);

    // An import while the window shows: the figures follow within a quarter second or so.
    tracks.append(makeTrack(99));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.overviewCard(0)->value() == u"11"_s; }, 2'000));

    if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        view.grab().save(QDir(shots).filePath(u"statistics-window.png"_s));
    }
}

TEST_F(LibraryStatsViewTest, ChangesAreGatheredWhileShownAndIgnoredWhileHidden)
{
    showAndSettle();
    QSignalSpy published(&model, &StatsModel::snapshotChanged);
    // The appends run without an event loop turn between them and may cause two publications at
    // most, not fifty.
    for (int i = 0; i < 50; ++i) {
        tracks.append(makeTrack(i));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.snapshot().trackCount == 50; }, 2'000));
    EXPECT_LE(published.count(), 2);

    model.setActive(false);
    published.clear();
    tracks.append(makeTrack(100));
    // Nothing can be awaited when nothing should happen, so a fixed time passes instead, longer
    // than the model takes to follow a change while active.
    QTest::qWait(400);
    EXPECT_EQ(published.count(), 0);
    model.setActive(true);
    // The track added while inactive is not lost: activation counts it, giving 50 + 1.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.snapshot().trackCount == 51; }, 2'000));
}

// A batch of changes is taken as one, and the window repaints only when its figures changed.
TEST_F(LibraryStatsViewTest, OnlyChangesOfTheFiguresArePublished)
{
    for (int i = 0; i < 10; ++i) {
        tracks.append(makeTrack(i, [](Track& t) { t.genre = u"House"_s; }));
    }
    showAndSettle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.snapshot().trackCount == 10; }, 2'000));
    // Lets anything still due from the appends above come out before the spy starts to count.
    QTest::qWait(StatsModel::kMinIntervalMs + 100);
    QSignalSpy published(&model, &StatsModel::snapshotChanged);

    struct Step {
        const char* name;
        std::function<void(Track&)> edit;
        int publishes;
    };
    // Titles enter none of the figures, so renaming three tracks publishes nothing. Moving three
    // tracks to another genre changes the genre counts and publishes once, although three rows
    // changed.
    const Step steps[] = {
        {"new titles", [](Track& t) { t.title = u"Renamed"_s; }, 0},
        {"new genres", [](Track& t) { t.genre = u"Dub"_s; }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        published.clear();
        std::vector<Track> edited;
        for (int row : {0, 3, 7}) {
            // A copy of the stored track keeps its id and the edits of the step before, so the
            // second step works on renamed tracks.
            edited.push_back(tracks.at(row));
            step.edit(edited.back());
        }
        tracks.replaceMany(edited);
        QTest::qWait(StatsModel::kMinIntervalMs * 2 + 100);
        EXPECT_EQ(published.count(), step.publishes);
    }
    ASSERT_FALSE(model.snapshot().genres.empty());
    // Three of the ten tracks moved to Dub, which leaves seven in House, and the largest genre
    // comes first.
    EXPECT_EQ(model.snapshot().genres.front().name, u"House"_s);
    EXPECT_EQ(model.snapshot().genres.front().count, 7);
}

TEST_F(LibraryStatsViewTest, AFailedReportShowsTheAlert)
{
    showAndSettle();
    QTemporaryDir dir;
    QSignalSpy finished(&view, &LibraryStatsView::reportFinished);
    view.writeReport(dir.filePath(u"missing/r.pdf"_s), model.computeNow());
    // wait() sees only signals emitted after it is called, so the report has to finish after
    // writeReport() has returned. Its second argument tells whether the file was written.
    ASSERT_TRUE(finished.wait(20'000));
    EXPECT_FALSE(finished.first().at(1).toBool());
    auto* alert = view.findChild<QMessageBox*>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), u"Couldn't export the PDF"_s);
    EXPECT_EQ(alert->informativeText(), u"Try choosing a different folder."_s);
}

// Pictures of the window over a varied library, for review; only with QUELTO_SHOTS_DIR set.
TEST_F(LibraryStatsViewTest, Pictures)
{
    const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (shots.isEmpty()) {
        GTEST_SKIP() << "QUELTO_SHOTS_DIR is not set";
    }
    const QString artists[] = {u"Kerri Chandler"_s, u"Moodymann"_s, u"Theo Parrish"_s, u"DJ Koze"_s, u"Ame"_s};
    const QString labelNames[] = {u"Innervisions"_s, u"Kompakt"_s, u"Running Back"_s, u"Pampa"_s};
    const QString genres[] = {u"Deep House"_s, u"Techno"_s, u"Minimal"_s};
    const QString keys[] = {u"8A"_s, u"5A"_s, u"11B"_s, u"2A"_s};
    const QString types[] = {u"flac"_s, u"wav"_s, u"mp3"_s, u"aiff"_s};
    std::vector<Track> list;
    for (int i = 0; i < 240; ++i) {
        list.push_back(makeTrack(i, [&](Track& t) {
            t.filePath = u"/music/%1.%2"_s.arg(i).arg(types[i % 4 == 3 ? 2 : i % 3]);
            // The multipliers share no factor with the list sizes, so each value comes up equally
            // often but not in row order: 0, 2, 4, 1, 3 for the artists.
            t.artist = artists[(i * 7) % 5];
            t.label = labelNames[(i * 3) % 4];
            t.genre = genres[i % 3];
            t.musicalKey = keys[(i / 2) % 4];
            t.mixType = i % 4 ? u"Original Mix"_s : u"Extended Mix"_s;
            t.analysisStatus = i % 9 ? analysis::AnalysisStatus::Completed : analysis::AnalysisStatus::Pending;
            t.durationSeconds = 300 + i % 120;
            t.fileSize = 40'000'000 + i * 1000;
            t.bpm = 118 + (i * 13) % 14;
            t.lufsIntegrated = -6.0 - (i * 7) % 9;
            t.crestFactor = 8 + (i % 5) * 0.5;
            t.devLow = 1.2;
            t.devMid = -0.4;
            t.devHigh = 0.8;
            t.year = 2012 + (i * 5) % 11;
            // Fifteen tracks move to 1998, well before the range 2012 to 2022 of the others, so
            // the year chart has a gap to draw.
            if (i % 17 == 0) {
                t.year = 1998;
            }
            t.isOwnWork = i % 10 == 0;
        }));
    }
    tracks.replaceAll(list);
    for (int i = 0; i < 9; ++i) {
        storage::Submission sub;
        sub.id = {u"S%1"_s.arg(i)};
        // Tracks T0, T10 and so on to T80 are own work, as their numbers divide by ten; the other
        // fifteen own tracks stay without a submission.
        sub.trackId = {u"T%1"_s.arg(i * 10)};
        sub.status = i < 4 ? storage::SubmissionStatus::Submitted
                     : i < 7 ? storage::SubmissionStatus::Responded
                             : storage::SubmissionStatus::Accepted;
        submissions.push_back(sub);
    }
    model.submissionsChanged();
    showAndSettle();
    QDir().mkpath(shots);
    QTest::qWait(50);  // the layout settles in posted events
    view.grab().save(QDir(shots).filePath(u"statistics-window-top.png"_s));
    // Tall enough to show far more of the content at once than the usual 800 pixels; the new size
    // needs its own wait for the layout.
    view.resize(1100, 2200);
    QTest::qWait(50);
    view.grab().save(QDir(shots).filePath(u"statistics-window-whole.png"_s));
}

// Each word gets a capital followed by small letters. The lowering has to see whole words: a
// capital sigma at the end of a word becomes ς, where lowering letter by letter would give σ.
TEST(StatsCards, StatusTitlesAreCapitalised)
{
    EXPECT_EQ(SubmissionStatusCard::statusTitle(u"submitted"_s), u"Submitted"_s);
    EXPECT_EQ(SubmissionStatusCard::statusTitle(u"on hold"_s), u"On Hold"_s);
    // A status written by another program: its small letters as a Greek writer writes them.
    EXPECT_EQ(SubmissionStatusCard::statusTitle(u"ΣΕ ΑΝΑΜΟΝΗ ΟΔΟΣ"_s), u"Σε Αναμονη Οδος"_s);
}

}  // namespace
}  // namespace quelto::stats
