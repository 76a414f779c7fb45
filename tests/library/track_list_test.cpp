#include "library/track_list.h"
#include "storage/list_capacity.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <deque>
#include <future>

namespace quelto::library {
namespace {

storage::Track track(const char* id, const char* title = nullptr)
{
    storage::Track t;
    t.id = storage::TrackId{QString::fromLatin1(id)};
    t.filePath = QStringLiteral("/music/%1.wav").arg(t.id.value);
    if (title) {
        t.title = QString::fromLatin1(title);
    }
    return t;
}

class TrackListTest : public ::testing::Test {
protected:
    TrackList list;
    QAbstractItemModelTester tester{&list, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy resets{&list, &TrackList::modelReset};
    QSignalSpy changes{&list, &TrackList::dataChanged};
    QSignalSpy inserts{&list, &TrackList::rowsInserted};
    QSignalSpy removals{&list, &TrackList::rowsRemoved};

    QStringList order() const
    {
        QStringList ids;
        for (int row = 0; row < list.rowCount(); ++row) {
            ids << list.index(row).data(TrackList::TrackIdRole).toString();
        }
        return ids;
    }
    void expectIndexConsistent() const
    {
        for (int row = 0; row < list.size(); ++row) {
            EXPECT_EQ(list.rowOf(list.at(row).id.value), row);
        }
    }
};

TEST_F(TrackListTest, AWholeListResetsTheModelAndKeepsTheFirstOfEachId)
{
    list.replaceAll({track("a"), track("b"), track("a", "second a"), track("c")});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(order(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_FALSE(list.find(QStringLiteral("a"))->title.has_value());
    EXPECT_EQ(list.find(QStringLiteral("zz")), nullptr);
    expectIndexConsistent();
}

// Tracks appended one at a time after a whole list (analysis results) find room for them: the
// rows, and what the list keeps per row, are not moved to larger storage at the first of them.
TEST_F(TrackListTest, AppendsAfterAWholeListFindRoom)
{
    std::vector<storage::Track> tracks;
    for (int i = 0; i < 800; ++i) {
        tracks.push_back(track(qPrintable(QStringLiteral("t%1").arg(i))));
    }
    list.replaceAll(tracks);
    const std::size_t room = list.rowCapacity();
    EXPECT_GE(room, storage::withRoomForAppends(tracks.size()));
    for (int i = 0; i < 100; ++i) {
        list.append(track(qPrintable(QStringLiteral("new%1").arg(i))));
        EXPECT_EQ(list.rowCapacity(), room) << "moved at append " << i;
    }
    expectIndexConsistent();
}

// A large list replaced is freed off the caller's thread; its rows must still go, and the new
// ones stay whole.
TEST_F(TrackListTest, ALargeReplacedListIsStillFreed)
{
    QString shared = QStringLiteral("Shared title");
    shared.detach();
    std::vector<storage::Track> many;
    for (int i = 0; i < 3000; ++i) {
        storage::Track t = track("x");
        t.id = storage::TrackId{QStringLiteral("T%1").arg(i)};
        t.title = shared;
        many.push_back(std::move(t));
    }
    list.replaceAll(std::move(many));
    EXPECT_FALSE(shared.isDetached());
    list.replaceAll({track("A", "New")});
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(shared.isDetached());  // no row holds the text any more
    EXPECT_EQ(order(), QStringList{QStringLiteral("A")});
    EXPECT_EQ(list.at(0).title, QStringLiteral("New"));
}

TEST_F(TrackListTest, ReplacingOneTrackChangesExactlyItsRow)
{
    list.replaceAll({track("a"), track("b"), track("c")});
    EXPECT_TRUE(list.replace(track("b", "New")));
    ASSERT_EQ(changes.count(), 1);
    const QModelIndex from = changes.at(0).at(0).value<QModelIndex>();
    const QModelIndex to = changes.at(0).at(1).value<QModelIndex>();
    EXPECT_EQ(from.row(), 1);
    EXPECT_EQ(to.row(), 1);
    EXPECT_EQ(list.index(1).data().toString(), QStringLiteral("New"));
    EXPECT_FALSE(list.replace(track("x")));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(inserts.count() + removals.count(), 0);
}

TEST_F(TrackListTest, InsertsAndRemovalsAnnounceTheirRowsAndKeepTheIndex)
{
    list.replaceAll({track("a"), track("b")});
    list.append(track("c"));
    list.prepend(track("z"));
    EXPECT_EQ(order(), (QStringList{QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("b"),
                                    QStringLiteral("c")}));
    ASSERT_EQ(inserts.count(), 2);
    EXPECT_EQ(inserts.at(0).at(1).toInt(), 2);
    EXPECT_EQ(inserts.at(1).at(1).toInt(), 0);
    expectIndexConsistent();

    EXPECT_TRUE(list.remove(QStringLiteral("a")));
    EXPECT_FALSE(list.remove(QStringLiteral("a")));
    ASSERT_EQ(removals.count(), 1);
    EXPECT_EQ(removals.at(0).at(1).toInt(), 1);
    EXPECT_EQ(order(),
              (QStringList{QStringLiteral("z"), QStringLiteral("b"), QStringLiteral("c")}));
    expectIndexConsistent();
    EXPECT_EQ(list.index(0).data().toString(), QStringLiteral("z.wav"));  // no title: the file name

    // Named by the text its own row holds, which the removal moves the next row's into: that
    // track goes from the index, not the next one.
    EXPECT_TRUE(list.remove(list.at(1).id.value));
    EXPECT_EQ(order(), (QStringList{QStringLiteral("z"), QStringLiteral("c")}));
    EXPECT_FALSE(list.contains(QStringLiteral("b")));
    EXPECT_EQ(list.rowOf(QStringLiteral("c")), 1);
    expectIndexConsistent();
}

// A whole list made ready on another thread: the ids repeat as replaceAll(vector) drops them,
// each listener's job runs there, and each listener finds its own data during the reset only.
TEST_F(TrackListTest, APreparedListCarriesEachListenersDataIntoItsReset)
{
    QThread* const guiThread = QThread::currentThread();
    const auto countingJob = [guiThread](int offset) {
        return [guiThread, offset]() -> PrepareJob {
            return [guiThread, offset](const std::vector<storage::Track>& tracks) {
                const bool offGui = QThread::currentThread() != guiThread;
                return PreparedData(std::make_shared<std::pair<int, bool>>(
                    static_cast<int>(tracks.size()) + offset, offGui));
            };
        };
    };
    const int first = list.addPreparer(countingJob(0));
    const int second = list.addPreparer(countingJob(100));
    const int gone = list.addPreparer(countingJob(1000));
    list.removePreparer(gone);
    const PrepareJobs jobs = list.prepareJobs();
    ASSERT_EQ(jobs.size(), 2u);

    PreparedTracks prepared =
        std::async(std::launch::async, [&jobs] {
            return TrackList::prepare({track("a"), track("b"), track("a", "second a"), track("c")},
                                      jobs);
        }).get();
    std::vector<std::pair<int, bool>> seen;
    QObject receiver;
    QObject::connect(&list, &TrackList::modelReset, &receiver, [&] {
        for (int token : {first, second, gone}) {
            const PreparedData data = list.preparedFor(token);
            seen.push_back(data ? *std::static_pointer_cast<std::pair<int, bool>>(data)
                                : std::pair<int, bool>{-1, false});
        }
    });
    list.replaceAllPrepared(std::move(prepared));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(order(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_FALSE(list.find(QStringLiteral("a"))->title.has_value()) << "the first of an id stays";
    expectIndexConsistent();
    const std::vector<std::pair<int, bool>> expected{{3, true}, {103, true}, {-1, false}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(list.preparedFor(first), nullptr) << "only while the reset is announced";

    // A plain whole list carries nothing: listeners build their data themselves.
    seen.clear();
    list.replaceAll({track("d")});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, -1);
    EXPECT_EQ(seen[1].first, -1);
}

// A row's version changes when it enters the list, when its update time or artwork path
// changes, and for every row with a whole new list; a republished row that nothing wrote keeps
// it, and another list never hands out the same number.
TEST_F(TrackListTest, RowVersionsChangeWithEveryWriteOfTheStoredRow)
{
    storage::Track a = track("a");
    a.updatedAt = QStringLiteral("2026-01-01T00:00:00Z");
    const QString A = a.id.value;
    const QString B = QStringLiteral("b");
    list.replaceAll({a, track("b")});
    const quint64 loaded = list.rowVersion(A);
    list.replace(a);
    EXPECT_EQ(list.rowVersion(A), loaded) << "republished unchanged";

    a.updatedAt = QStringLiteral("2026-01-01T00:00:01Z");
    list.replace(a);
    const quint64 written = list.rowVersion(A);
    EXPECT_GT(written, loaded);
    EXPECT_EQ(list.rowVersion(B), loaded);

    a.artworkPath = QStringLiteral("artwork/a.jpg");
    list.replaceMany({a});
    const quint64 patched = list.rowVersion(A);
    EXPECT_GT(patched, written);

    list.remove(A);
    list.append(a);
    const quint64 back = list.rowVersion(A);
    EXPECT_GT(back, patched) << "a row that comes back";
    TrackList other;
    other.append(a);
    EXPECT_NE(other.rowVersion(A), back);

    list.replaceAll({a, track("b")});
    EXPECT_GT(list.rowVersion(A), other.rowVersion(A));
    EXPECT_GT(list.rowVersion(B), back);
}

// --- reading a list again ---

struct RereadCase {
    const char* name;
    std::vector<const char*> before;  // "id" or "id:title"
    std::vector<const char*> after;
    std::size_t mostChanged;
    bool inSteps;  // else the change is too large for steps
    int changes, inserts, removals;
};

storage::Track fromSpec(const char* spec)
{
    const QStringList parts = QString::fromLatin1(spec).split(QLatin1Char(':'));
    storage::Track t = track(parts.at(0).toLatin1().constData());
    if (parts.size() > 1) {
        t.title = parts.at(1);
    }
    return t;
}

class TrackListRereadTest : public TrackListTest, public ::testing::WithParamInterface<RereadCase> {};

// The rows read again against a snapshot: the steps bring the list to the new rows, in their
// order and with their contents, announcing only the rows that changed.
TEST_P(TrackListRereadTest, StepsBringTheListToTheRowsReadAgain)
{
    const RereadCase& c = GetParam();
    std::vector<storage::Track> before;
    for (const char* spec : c.before) {
        before.push_back(fromSpec(spec));
    }
    list.replaceAll(before);
    resets.clear();

    TrackListReread reread(list.snapshot(), c.mostChanged);
    reread.count(c.after.size());
    // The rows come in any order, as parts read them.
    for (std::size_t place = c.after.size(); place-- > 0;) {
        reread.take(place, fromSpec(c.after[place]));
    }
    std::optional<TrackListSteps> steps = reread.steps();
    ASSERT_EQ(steps.has_value(), c.inSteps);
    if (!steps) {
        return;
    }
    ASSERT_TRUE(list.applySteps(std::move(*steps)));
    ASSERT_EQ(list.size(), static_cast<int>(c.after.size()));
    for (std::size_t row = 0; row < c.after.size(); ++row) {
        EXPECT_EQ(list.at(static_cast<int>(row)).encode(), fromSpec(c.after[row]).encode()) << row;
    }
    expectIndexConsistent();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(changes.count(), c.changes);
    EXPECT_EQ(inserts.count(), c.inserts);
    EXPECT_EQ(removals.count(), c.removals);
}

// Ids r0, r<step>, ... below `count`; the texts live as long as the cases.
std::vector<const char*> manyIds(int count, int step)
{
    static std::deque<QByteArray> names;
    std::vector<const char*> ids;
    for (int i = 0; i < count; i += step) {
        names.push_back("r" + QByteArray::number(i));
        ids.push_back(names.back().constData());
    }
    return ids;
}

std::vector<const char*> insertedAt(std::vector<const char*> ids, std::size_t place, const char* id)
{
    ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(place), id);
    return ids;
}

std::vector<const char*> erasedAt(std::vector<const char*> ids, std::size_t place)
{
    ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(place));
    return ids;
}

const RereadCase kRereadCases[] = {
    {"NothingChanged", {"a", "b", "c"}, {"a", "b", "c"}, 10, true, 0, 0, 0},
    {"OneChangedInPlace", {"a", "b", "c"}, {"a", "b:New", "c"}, 10, true, 1, 0, 0},
    {"GoneAndNewBetween", {"a", "b", "c", "d"}, {"a", "x", "c", "d"}, 10, true, 0, 1, 1},
    {"NewAtBothEnds", {"b", "c"}, {"a", "b", "c", "d"}, 10, true, 0, 2, 0},
    {"UnchangedRowMoved", {"a", "b", "c", "d"}, {"a", "c", "d", "b"}, 10, true, 0, 1, 1},
    {"ChangedRowMoved", {"a", "b", "c", "d"}, {"b:New", "a", "c", "d"}, 10, true, 0, 1, 1},
    {"EmptiedList", {"a", "b"}, {}, 10, true, 0, 0, 1},
    {"TooManyChanges", {"a"}, {"x", "y", "z"}, 2, false, 0, 0, 0},
    {"TooManyRuns", manyIds(40, 1), manyIds(40, 2), 100, false, 0, 0, 0},
    // The index follows rows moved near the top and near the end of a longer list.
    {"NewAtTheTopOfALongList", manyIds(40, 1), insertedAt(manyIds(40, 1), 0, "x"), 10, true, 0, 1, 0},
    {"NewNearTheEndOfALongList", manyIds(40, 1), insertedAt(manyIds(40, 1), 38, "x"), 10, true, 0, 1, 0},
    {"GoneNearTheTopOfALongList", manyIds(40, 1), erasedAt(manyIds(40, 1), 2), 10, true, 0, 0, 1},
    {"GoneNearTheEndOfALongList", manyIds(40, 1), erasedAt(manyIds(40, 1), 37), 10, true, 0, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, TrackListRereadTest, ::testing::ValuesIn(kRereadCases),
                         [](const auto& param) { return std::string(param.param.name); });

// A snapshot after an edit of most of the list (a rescan marking a drive's tracks missing)
// names each row's own content, the rows edited and the rows not.
TEST_F(TrackListTest, ASnapshotAfterALargeEditNamesEveryRowsContent)
{
    std::vector<storage::Track> tracks;
    for (int i = 0; i < 6000; ++i) {
        tracks.push_back(track(QStringLiteral("r%1").arg(i).toLatin1().constData(), "Old"));
    }
    list.replaceAll(tracks);
    (void)list.snapshot();
    for (storage::Track& t : tracks) {
        t.title = QStringLiteral("New ") + t.id.value;
    }
    tracks.resize(5000);
    list.replaceMany(tracks);
    const TrackListSnapshot snapshot = list.snapshot();
    ASSERT_EQ(snapshot.hashes.size(), 6000U);
    for (int row = 0; row < list.size(); ++row) {
        ASSERT_EQ(snapshot.hashes[static_cast<size_t>(row)], list.at(row).contentHash()) << row;
        ASSERT_EQ(snapshot.ids.at(row), list.at(row).id.value) << row;
    }
}

// Steps read against a snapshot fit only the list as it was: after a change they are refused
// and the list stays as the change left it.
TEST_F(TrackListTest, StepsAfterAChangeOfTheListAreRefused)
{
    list.replaceAll({track("a"), track("b")});
    TrackListReread reread(list.snapshot(), 10);
    reread.count(1);
    reread.take(0, track("a"));
    std::optional<TrackListSteps> steps = reread.steps();
    ASSERT_TRUE(steps);
    ASSERT_TRUE(list.replace(track("b", "Edited")));
    EXPECT_FALSE(list.applySteps(std::move(*steps)));
    EXPECT_EQ(order(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(list.at(1).title, QStringLiteral("Edited"));
}

// Removals and insertions in more runs than are announced one by one: moved in place and told as
// one reset that carries them, with the index, the hashes' rows and the kept rows' versions right.
TEST_F(TrackListTest, ScatteredStepsAreOneResetCarryingTheSplice)
{
    std::vector<storage::Track> tracks;
    for (int i = 0; i < 60; ++i) {
        tracks.push_back(track(QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData()));
    }
    list.replaceAll(tracks);
    const quint64 keptVersion = list.rowVersion(QStringLiteral("k01"));
    TrackListSteps steps;
    steps.fromChanges = list.changeCount();
    QStringList expected;
    for (int i = 0; i < 60; ++i) {
        const QString id = QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0'));
        if (i % 3 == 2) {
            steps.removedRows.push_back(i);  // every third row goes
            continue;
        }
        expected << id;
        if (i % 4 == 0) {  // and a new row comes after every fourth one
            TrackListSteps::Coming coming;
            coming.place = static_cast<int>(expected.size());
            coming.track = track(QStringLiteral("n%1").arg(i).toLatin1().constData());
            steps.inserted.push_back(std::move(coming));
            expected << QStringLiteral("n%1").arg(i);
        }
    }
    steps.replaced.push_back(track("k01", "Edited"));
    QStringList removedIds;
    std::vector<int> insertedRows;
    std::vector<int> newRowOfOld;
    QObject::connect(&list, &TrackList::modelReset, [&] {
        const TrackListSplice* splice = list.announcedSplice();
        ASSERT_NE(splice, nullptr);
        removedIds = splice->removedIds;
        insertedRows = splice->insertedRows;
        newRowOfOld = splice->newRowOfOld;
    });
    const int resetsBefore = static_cast<int>(resets.count());

    ASSERT_TRUE(list.applySteps(std::move(steps)));

    EXPECT_EQ(order(), expected);
    expectIndexConsistent();
    EXPECT_EQ(resets.count(), resetsBefore + 1);
    EXPECT_EQ(inserts.count() + removals.count(), 0);
    EXPECT_EQ(removedIds.size(), 20);
    EXPECT_EQ(removedIds.front(), QStringLiteral("k02"));
    ASSERT_EQ(insertedRows.size(), 10U);
    for (int row : insertedRows) {
        EXPECT_TRUE(list.at(row).id.value.startsWith(u'n'));
    }
    for (int old = 0; old < 60; ++old) {
        const QString id = QStringLiteral("k%1").arg(old, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(newRowOfOld[static_cast<size_t>(old)], list.rowOf(id)) << old;
    }
    EXPECT_EQ(list.at(list.rowOf(QStringLiteral("k01"))).title, QStringLiteral("Edited"));
    EXPECT_EQ(list.rowVersion(QStringLiteral("k01")), keptVersion);  // kept rows keep their versions
    EXPECT_NE(list.rowVersion(QStringLiteral("n0")), list.rowVersion(QStringLiteral("k04")));
    // A snapshot after it names each row's own content.
    const TrackListSnapshot snapshot = list.snapshot();
    for (int row = 0; row < list.size(); ++row) {
        EXPECT_EQ(snapshot.hashes[static_cast<size_t>(row)], list.at(row).contentHash()) << row;
    }
}

// New rows in a few runs are announced run by run, even part by part; in more runs, at once as
// one reset that carries the splice, since each run moved every row below it.
TEST_F(TrackListTest, InsertedRowsInManyRunsAreOneSplice)
{
    struct Case {
        int runs;
        bool splice;
    };
    for (const Case c : {Case{TrackList::kMostInsertedRunsOneByOne, false},
                         Case{TrackList::kMostInsertedRunsOneByOne + 1, true}}) {
        SCOPED_TRACE(c.runs);
        std::vector<storage::Track> tracks;
        for (int i = 0; i < 40; ++i) {
            tracks.push_back(track(qPrintable(QStringLiteral("k%1").arg(i))));
        }
        list.replaceAll(tracks);
        resets.clear();
        inserts.clear();
        QStringList expected;
        TrackListSteps steps;
        steps.fromChanges = list.changeCount();
        for (int i = 0; i < 40; ++i) {
            expected << QStringLiteral("k%1").arg(i);
            if (i % 5 == 0 && i / 5 < c.runs) {  // a run of two new rows after every fifth row
                for (int n = 0; n < 2; ++n) {
                    TrackListSteps::Coming coming;
                    coming.place = static_cast<int>(expected.size());
                    coming.track = track(qPrintable(QStringLiteral("n%1_%2").arg(i).arg(n)));
                    expected << coming.track->id.value;
                    steps.inserted.push_back(std::move(coming));
                }
            }
        }
        std::vector<int> splicedRows;
        const QMetaObject::Connection reading = QObject::connect(&list, &TrackList::modelReset, [&] {
            ASSERT_NE(list.announcedSplice(), nullptr);
            splicedRows = list.announcedSplice()->insertedRows;
        });

        // Three rows a part: a run may be split between two parts.
        int calls = 0;
        while (steps.insertedDone < steps.inserted.size()) {
            ASSERT_TRUE(list.applyStepsInPart(steps, 3));
            ++calls;
        }
        QObject::disconnect(reading);

        EXPECT_EQ(order(), expected);
        expectIndexConsistent();
        if (c.splice) {
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(resets.count(), 1);
            EXPECT_EQ(inserts.count(), 0);
            EXPECT_EQ(splicedRows.size(), static_cast<std::size_t>(2 * c.runs));
        } else {
            EXPECT_EQ(calls, (2 * c.runs + 2) / 3);
            EXPECT_EQ(resets.count(), 0);
            EXPECT_GE(inserts.count(), c.runs);
        }
    }
}

}  // namespace
}  // namespace quelto::library
