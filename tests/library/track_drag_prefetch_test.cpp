/*
 * Checks that resolving the selected tracks ahead of time spares a drag that work without serving
 * outdated results. prefetch() runs its resolver in the background, and resolutionsFor() answers a
 * drag from the kept results, passing the sources it lacks to a second resolver. The fixture's
 * drag() sends those to the same FakeResolver and notes their ids in resolvedAtDrag, so an empty
 * list means the drag was fully served from kept results. Background results arrive through the
 * event loop, so tests call settle() before they check them.
 */
#include "library/track_drag_prefetch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>

namespace quelto::library {
namespace {

using namespace Qt::StringLiterals;
using Kind = DragResolution::Kind;

// The version marks the state of a track's record: a kept result serves a drag only while both id
// and version match.
DragSource source(const QString& id, const QString& version = u"v1"_s)
{
    return {id, u"/music/%1.wav"_s.arg(id), id, std::nullopt, version};
}

// A resolver that records where and for whom it ran; the kind per id is set by the test.
struct FakeResolver {
    // Guards the fields during a run, since batches run on another thread. Tests read the fields
    // without it, after settle() has seen the batches finish.
    QMutex mutex;
    QHash<QString, Kind> kinds;
    QStringList asked;
    bool offGuiThread = true;

    std::vector<DragResolution> operator()(const std::vector<DragSource>& sources)
    {
        QMutexLocker lock(&mutex);
        // One run on the GUI thread leaves the flag false for good, whatever later runs do.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            offGuiThread = false;
        }
        std::vector<DragResolution> out;
        for (const DragSource& s : sources) {
            asked.append(s.trackId);
            DragResolution r;
            // An id the test has not listed counts as a found file, and only a found file carries
            // a path and a repaired bookmark.
            r.kind = kinds.value(s.trackId, Kind::File);
            r.trackId = s.trackId;
            r.title = s.title;
            if (r.kind == Kind::File) {
                r.path = u"/moved/%1.wav"_s.arg(s.trackId);
                r.refreshedBookmark = QByteArray("fresh");
            }
            out.push_back(r);
        }
        return out;
    }
};

class DragPrefetchTest : public testing::Test {
protected:
    // The background batches finished and their results delivered.
    void settle()
    {
        // Waiting for the workers is not enough, because their results still have to be delivered
        // on this thread. Several turns also let events run that were posted by earlier handlers.
        prefetch.waitForDone();
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // What a drag of these sources resolves now; records the ids the drag itself looked up.
    std::vector<DragResolution> drag(const std::vector<DragSource>& sources)
    {
        return prefetch.resolutionsFor(sources, [this](const std::vector<DragSource>& missing) {
            for (const DragSource& s : missing) {
                resolvedAtDrag.append(s.trackId);
            }
            return (*fake)(missing);
        });
    }

    // Must be declared before prefetch, whose initializer copies the pointer. That copy keeps the
    // resolver alive for as long as the prefetch holds its function.
    std::shared_ptr<FakeResolver> fake = std::make_shared<FakeResolver>();
    DragPrefetch prefetch{[f = fake](const std::vector<DragSource>& s) { return (*f)(s); }};
    QStringList resolvedAtDrag;
};

TEST_F(DragPrefetchTest, ADragFindsTheSelectionResolvedOffTheGuiThread)
{
    fake->kinds = {{u"B"_s, Kind::NoBookmark}, {u"C"_s, Kind::Unresolved}};
    prefetch.prefetch({source(u"A"_s), source(u"B"_s), source(u"C"_s)});
    settle();
    EXPECT_TRUE(fake->offGuiThread);
    EXPECT_TRUE(prefetch.isKept(u"A"_s, u"v1"_s));

    // Asked for in another order than prefetched: the results follow the drag's order. The two
    // kinds without a file were kept as well, so the drag does not try them again.
    const std::vector<DragResolution> found = drag({source(u"C"_s), source(u"A"_s), source(u"B"_s)});
    EXPECT_TRUE(resolvedAtDrag.isEmpty());
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].kind, Kind::Unresolved);
    EXPECT_EQ(found[1].path, u"/moved/A.wav"_s);
    EXPECT_EQ(found[2].kind, Kind::NoBookmark);
    // The repaired bookmark is handed out once: a second drag does not store it again.
    EXPECT_TRUE(found[1].refreshedBookmark);
    EXPECT_FALSE(drag({source(u"A"_s)}).front().refreshedBookmark);
}

TEST_F(DragPrefetchTest, AChangedRecordOrAMissedTrackIsResolvedByTheDrag)
{
    prefetch.prefetch({source(u"A"_s)});
    settle();
    // Version v2 makes the kept result for A outdated, and Z was never prefetched, so the drag
    // looks up both.
    const std::vector<DragResolution> found = drag({source(u"A"_s, u"v2"_s), source(u"Z"_s)});
    EXPECT_EQ(resolvedAtDrag, (QStringList{u"A"_s, u"Z"_s}));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].trackId, u"A"_s);
    EXPECT_EQ(found[1].trackId, u"Z"_s);
    // What a drag resolves for itself is not added to the kept results.
    EXPECT_FALSE(prefetch.isKept(u"A"_s, u"v2"_s));
}

TEST_F(DragPrefetchTest, ADatabaseFailureIsNotKept)
{
    fake->kinds = {{u"A"_s, Kind::ReadFailed}};
    prefetch.prefetch({source(u"A"_s)});
    settle();
    EXPECT_FALSE(prefetch.isKept(u"A"_s, u"v1"_s));
    // With the failure gone, the drag asks again and gets the file. Had the failed read been kept,
    // the track would have stayed without one.
    fake->kinds.clear();
    EXPECT_EQ(drag({source(u"A"_s)}).front().kind, Kind::File);
    EXPECT_EQ(resolvedAtDrag, QStringList{u"A"_s});
}

TEST_F(DragPrefetchTest, OnlyTheLatestSelectionIsKeptAndNothingIsAskedTwice)
{
    prefetch.prefetch({source(u"A"_s), source(u"B"_s)});
    settle();
    // B is in both selections, so its result is carried over and only C is asked for, while A is
    // dropped.
    prefetch.prefetch({source(u"B"_s), source(u"C"_s)});
    settle();
    EXPECT_FALSE(prefetch.isKept(u"A"_s, u"v1"_s));
    EXPECT_TRUE(prefetch.isKept(u"B"_s, u"v1"_s));
    EXPECT_TRUE(prefetch.isKept(u"C"_s, u"v1"_s));
    EXPECT_EQ(fake->asked, (QStringList{u"A"_s, u"B"_s, u"C"_s}));

    // A batch that finishes after its tracks were deselected keeps nothing.
    prefetch.prefetch({source(u"D"_s)});
    prefetch.prefetch({});
    settle();
    EXPECT_FALSE(prefetch.isKept(u"D"_s, u"v1"_s));
}

TEST_F(DragPrefetchTest, AVeryLargeSelectionIsLeftToTheDrag)
{
    std::vector<DragSource> many;
    // The loop runs up to and including the limit, which makes one source too many, and nothing is
    // asked. Dropping one reaches the limit exactly, and the whole batch is resolved.
    for (size_t i = 0; i <= DragPrefetch::kMaxPrefetched; ++i) {
        many.push_back(source(u"T%1"_s.arg(i)));
    }
    prefetch.prefetch(many);
    settle();
    EXPECT_TRUE(fake->asked.isEmpty());
    many.pop_back();
    prefetch.prefetch(many);
    settle();
    EXPECT_EQ(fake->asked.size(), qsizetype(DragPrefetch::kMaxPrefetched));
}

TEST_F(DragPrefetchTest, NothingFoundInTimeLeavesTheUnresolvedTracksOut)
{
    prefetch.prefetch({source(u"A"_s)});
    settle();
    // B has no kept result and its lookup returns nothing, so the answer is shorter than the list
    // of sources. Callers have to match by trackId and not by position.
    const std::vector<DragResolution> found = prefetch.resolutionsFor(
        {source(u"A"_s), source(u"B"_s)},
        [](const std::vector<DragSource>&) { return std::vector<DragResolution>{}; });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].trackId, u"A"_s);
}

}  // namespace
}  // namespace quelto::library
