/*
 * Tests a cache that answers peak bytes by track id from memory and asks a supplied loader only on
 * a miss. Most tests hand it a fake loader, so they can tell a hit from a miss by the loader's
 * call count; the last two use the real database loader. Removing an entry is what makes later
 * loads see new bytes: the cache does not notice a changed row by itself. Removals also raise
 * generations and reach observers, directly or through the event loop of a receiver object.
 */
#include "analysis/waveform_peaks_cache.h"

#include <SQLiteCpp/Statement.h>

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include "support/storage_fixture.h"

namespace quelto::analysis {
namespace {

// A loader that serves made-up peaks and counts its calls.
struct CountingLoader {
    // Shared, because loader() captures a copy of this struct: the copy inside the cache and the
    // test's own then count in the same integer.
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    qsizetype size = 1000;
    bool failing = false;
    bool empty = false;

    // Copies the settings as they are now, so size, failing and empty must be set before this
    // call; later changes do not reach the cache.
    WaveformPeaksCache::Loader loader() const
    {
        return [*this](const QString& id) -> Result<std::optional<QByteArray>> {
            ++*calls;
            if (failing) {
                return fail(QStringLiteral("sqlite"), 10, QStringLiteral("disk I/O error"));
            }
            if (empty) {
                return std::optional<QByteArray>();
            }
            // The fill byte is the length of the id, so "A" gives 1000 bytes of 1 and "10" would
            // give bytes of 2.
            return std::optional<QByteArray>(QByteArray(size, static_cast<char>(id.size())));
        };
    }
};

TEST(WaveformPeaksCache, HitsDoNotReadAgainUntilRemoved)
{
    CountingLoader source;
    WaveformPeaksCache cache(source.loader());
    EXPECT_EQ(cache.load(QStringLiteral("A")), QByteArray(1000, 1));
    EXPECT_EQ(cache.load(QStringLiteral("A")), QByteArray(1000, 1));
    EXPECT_EQ(*source.calls, 1);
    cache.remove(QStringLiteral("A"));
    cache.remove(QStringLiteral("never cached"));
    cache.load(QStringLiteral("A"));
    EXPECT_EQ(*source.calls, 2);
    cache.removeAll();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.totalCost(), 0);
}

// Each removal raises the track's generation (removeAll every track's) and is told to the
// observers, which the views use to read the new peaks; a read that a removal overtook keeps
// nothing, since it may have read the replaced peaks.
TEST(WaveformPeaksCache, RemovalsRaiseTheGenerationAndAreTold)
{
    QStringList told;
    bool removeWhileReading = false;
    // Set only after the cache is built, since the loader it is built with must call back into
    // that same cache. The loader touches it only once removeWhileReading is true.
    WaveformPeaksCache* cache = nullptr;
    WaveformPeaksCache own([&](const QString& id) -> Result<std::optional<QByteArray>> {
        if (removeWhileReading) {
            cache->remove(id);  // the analysis stored new peaks while these were read
        }
        return std::optional<QByteArray>(QByteArray(4, 'p'));
    });
    cache = &own;
    const int token = own.addRemovalObserver([&](const QString& id) { told << id; });
    EXPECT_EQ(own.generation(QStringLiteral("A")), 0u);
    own.load(QStringLiteral("A"));
    ASSERT_TRUE(own.cached(QStringLiteral("A")));

    own.remove(QStringLiteral("A"));
    const quint64 afterRemove = own.generation(QStringLiteral("A"));
    EXPECT_GT(afterRemove, 0u);
    EXPECT_EQ(own.generation(QStringLiteral("B")), 0u) << "other tracks keep theirs";
    EXPECT_FALSE(own.cached(QStringLiteral("A")));
    own.removeAll();
    EXPECT_GT(own.generation(QStringLiteral("A")), afterRemove);
    EXPECT_GT(own.generation(QStringLiteral("B")), 0u);
    // removeAll is told as one call with an empty id, not as one call per track.
    EXPECT_EQ(told, (QStringList{QStringLiteral("A"), QString()}));

    removeWhileReading = true;
    EXPECT_TRUE(own.load(QStringLiteral("C"))) << "the caller gets what was read";
    EXPECT_FALSE(own.cached(QStringLiteral("C"))) << "but the cache keeps nothing";

    own.removeRemovalObserver(token);
    own.remove(QStringLiteral("D"));
    // The three are "A", the empty id of removeAll and "C", removed inside its own load; "D" came
    // after the observer was taken off.
    EXPECT_EQ(told.size(), 3);
}

// Counts the queued calls (metacall events) that reach an object.
class QueuedCallCounter : public QObject {
public:
    int calls = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::MetaCall) {
            ++calls;
        }
        // The base class runs the queued call; without this the calls would be counted but nothing
        // told.
        return QObject::event(e);
    }
};

// A burst of removals (a cancelled analysis drops thousands of tracks) reaches an observer on
// its object's thread as one queued call, which tells every id in order; removals after it
// ran are told by the next one.
TEST(WaveformPeaksCache, ABurstOfRemovalsIsOneQueuedCall)
{
    WaveformPeaksCache cache(CountingLoader{}.loader());
    QueuedCallCounter receiver;
    QStringList told;
    const int token = cache.addRemovalObserver(&receiver, [&](const QString& id) { told << id; });
    QStringList removed;
    for (int i = 0; i < 1000; ++i) {
        removed << QStringLiteral("T%1").arg(i);
        // None of these ids was ever loaded: a removal is told whether or not the cache held the
        // track.
        cache.remove(removed.back());
    }
    EXPECT_TRUE(told.isEmpty()) << "told through the event loop";
    // Delivers the receiver's posted events right here, so the test needs no running event loop.
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(receiver.calls, 1);
    EXPECT_EQ(told, removed);

    cache.remove(QStringLiteral("later"));
    cache.removeAll();
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(receiver.calls, 2);
    EXPECT_EQ(told.mid(removed.size()), (QStringList{QStringLiteral("later"), QString()}));
    cache.removeRemovalObserver(token);
}

TEST(WaveformPeaksCache, MissesAndFailuresAreNotCached)
{
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing read" : "no peaks stored");
        CountingLoader source;
        source.failing = failing;
        source.empty = !failing;
        WaveformPeaksCache cache(source.loader());
        EXPECT_FALSE(cache.load(QStringLiteral("A")));
        EXPECT_FALSE(cache.load(QStringLiteral("A")));
        EXPECT_EQ(*source.calls, 2);
        EXPECT_EQ(cache.count(), 0);
    }
}

TEST(WaveformPeaksCache, EvictsTheLeastRecentlyUsedBeyondItsLimits)
{
    CountingLoader source;
    WaveformPeaksCache cache(source.loader());
    for (int i = 0; i < WaveformPeaksCache::kCountLimit; ++i) {
        cache.load(QString::number(i));
    }
    // This hit moves "0" to the recent end and leaves "1" as the oldest, so "1" is what "new"
    // pushes out.
    cache.load(QStringLiteral("0"));  // now the most recent
    cache.load(QStringLiteral("new"));
    EXPECT_EQ(cache.count(), WaveformPeaksCache::kCountLimit);
    const int calls = *source.calls;
    cache.load(QStringLiteral("0"));
    EXPECT_EQ(*source.calls, calls);  // kept
    cache.load(QStringLiteral("1"));
    EXPECT_EQ(*source.calls, calls + 1);  // evicted first

    CountingLoader big;
    // At 3 MiB an entry the byte limit is met long before the count limit: five entries (15 MiB)
    // stay, and the sixth (18 MiB) pushes one out.
    big.size = 3 * 1024 * 1024;
    WaveformPeaksCache costly(big.loader());
    for (int i = 0; i < 6; ++i) {
        costly.load(QString::number(i));
    }
    EXPECT_EQ(costly.count(), 5);
    EXPECT_LE(costly.totalCost(), WaveformPeaksCache::kCostLimit);

    CountingLoader huge;
    // One byte more than the whole limit can never fit, yet the caller still gets the bytes.
    huge.size = WaveformPeaksCache::kCostLimit + 1;
    WaveformPeaksCache never(huge.loader());
    EXPECT_TRUE(never.load(QStringLiteral("A")));
    EXPECT_EQ(never.count(), 0);
}

// A suite name of its own, since GoogleTest does not let TEST and TEST_F share one.
class WaveformPeaksCacheDatabase : public storage::StorageTest {};

TEST_F(WaveformPeaksCacheDatabase, ReadsStoredPeaksOnAMiss)
{
    exec(
        "INSERT INTO tracks (id, file_path, created_at, updated_at, waveform_peaks) VALUES "
        "('T1', '/a.wav', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', x'00FF7F'), "
        "('T2', '/b.wav', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', NULL)");
    WaveformPeaksCache cache(WaveformPeaksCache::databaseLoader(library.manager()));
    EXPECT_EQ(cache.load(QStringLiteral("T1")), QByteArray::fromHex("00ff7f"));
    // A row with NULL peaks and an id without a row both come back as no value.
    EXPECT_FALSE(cache.load(QStringLiteral("T2")));
    EXPECT_FALSE(cache.load(QStringLiteral("missing")));

    // Stored anew, then the model drops the entry: the next load sees the new bytes.
    exec("UPDATE tracks SET waveform_peaks = x'0102' WHERE id = 'T1'");
    // Still the old bytes: the entry is served from memory although the row has changed.
    EXPECT_EQ(cache.load(QStringLiteral("T1")), QByteArray::fromHex("00ff7f"));
    cache.remove(QStringLiteral("T1"));
    EXPECT_EQ(cache.loadAsync(QStringLiteral("T1")).result(), QByteArray::fromHex("0102"));
}

TEST(WaveformPeaksCacheWithoutDatabase, FindsNothing)
{
    storage::DatabaseManager closed(QStringLiteral("/nonexistent"));
    WaveformPeaksCache cache(WaveformPeaksCache::databaseLoader(closed));
    EXPECT_FALSE(cache.load(QStringLiteral("T1")));
}

}  // namespace
}  // namespace quelto::analysis
