#include "labels/spectrum_loader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "labels/reference_curve.h"
#include "labels/spectrum_cache.h"
#include "support/restrict_false_positive.h"
#include "support/storage_fixture.h"

namespace quelto::labels {
namespace {

BandSpectrum ramp(double start)
{
    BandSpectrum s;
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = start + 0.01 * double(i);
    }
    return s;
}

class SpectrumLoaderTest : public storage::StorageTest {
protected:
    static std::string insertSql(const QString& id, const std::optional<std::string>& spectrum)
    {
        return "INSERT INTO tracks (id, file_path, analysis_status, band_spectrum, created_at, "
               "updated_at) VALUES ('" + id.toStdString() + "', '/m/" + id.toStdString() +
               ".wav', 'completed', " + (spectrum ? "'" + *spectrum + "'" : std::string("NULL")) +
               ", '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z');";
    }
    void addTrack(const QString& id, const std::optional<std::string>& spectrum)
    {
        exec(insertSql(id, spectrum));
    }
    // Many tracks with a ten-number spectrum, in one write.
    void addTracks(const QSet<QString>& ids)
    {
        std::string sql;
        for (const QString& id : ids) {
            sql += insertSql(id, "[1,2,3,4,5,6,7,8,9,10]");
        }
        exec(sql);
    }

    // The pool's reader, counting the batches and their sizes; `failBatch` fails that batch.
    SpectrumBatchReader countingReader(int failBatch = -1)
    {
        return [this, failBatch, real = poolSpectrumReader(library.sharedPool())](
                   const QStringList& ids) -> Result<std::vector<SpectrumRow>> {
            batchSizes.push_back(int(ids.size()));
            if (int(batchSizes.size()) - 1 == failBatch) {
                return fail(QStringLiteral("database"), 1, QStringLiteral("disk I/O error"));
            }
            return real(ids);
        };
    }

    std::vector<int> batchSizes;
    SpectrumCache cache;
};

TEST_F(SpectrumLoaderTest, FetchKeepsOnlyTenNumberSpectra)
{
    addTrack(QStringLiteral("A"), "[0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1.0]");
    addTrack(QStringLiteral("B"), std::nullopt);
    addTrack(QStringLiteral("C"), "[1,2,3,4,5,6,7,8,9]");
    addTrack(QStringLiteral("D"), "[ 1 ,\n 2, 3,4,5,6,7,8,9,\n10 ]");
    addTrack(QStringLiteral("E"), "not json");
    addTrack(QStringLiteral("F"), "[1,2,3,4,5,6,7,8,9,\"10\"]");
    const QStringList ids = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                             QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F"),
                             QStringLiteral("missing")};
    const auto rows = pool().read([&](SQLite::Database& db) {
        return fetchBandSpectra(db, spectrumPlaceholders(ids.size()), ids);
    });
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    QStringList found;
    for (const SpectrumRow& row : *rows) {
        found << row.first;
    }
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("A"), QStringLiteral("D")}));
    EXPECT_EQ(spectrumPlaceholders(3), QStringLiteral("?,?,?"));
    EXPECT_EQ(spectrumPlaceholders(0), QString());
}

TEST_F(SpectrumLoaderTest, MissesAreReadInBatchesOfFiveHundredAndCached)
{
    QSet<QString> ids;
    for (int i = 0; i < 1201; ++i) {
        ids.insert(QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')));
    }
    addTracks(ids);
    const SpectrumMap first = loadBandSpectraBlocking(ids, &cache, countingReader());
    EXPECT_EQ(first.size(), 1201);
    EXPECT_EQ(batchSizes, (std::vector<int>{500, 500, 201}));
    EXPECT_EQ(cache.size(), 1201);
    EXPECT_EQ(cache.totalCost(), 1201 * 80);

    batchSizes.clear();
    const SpectrumMap second = loadBandSpectraBlocking(ids, &cache, countingReader());
    EXPECT_EQ(second, first);
    EXPECT_TRUE(batchSizes.empty());
}

TEST_F(SpectrumLoaderTest, UnusableSpectraAreAskedForAgain)
{
    addTrack(QStringLiteral("nine"), "[1,2,3,4,5,6,7,8,9]");
    addTrack(QStringLiteral("ten"), "[1,2,3,4,5,6,7,8,9,10]");
    const QSet<QString> ids{QStringLiteral("nine"), QStringLiteral("ten")};
    EXPECT_EQ(loadBandSpectraBlocking(ids, &cache, countingReader()).keys(),
              QList<QString>{QStringLiteral("ten")});
    EXPECT_FALSE(cache.find(QStringLiteral("nine")));
    batchSizes.clear();
    EXPECT_EQ(loadBandSpectraBlocking(ids, &cache, countingReader()).size(), 1);
    EXPECT_EQ(batchSizes, std::vector<int>{1});
}

TEST_F(SpectrumLoaderTest, AFailedBatchLeavesOnlyItsIdsOut)
{
    QSet<QString> ids;
    for (int i = 0; i < 600; ++i) {
        ids.insert(QStringLiteral("T%1").arg(i));
    }
    addTracks(ids);
    const SpectrumMap loaded = loadBandSpectraBlocking(ids, &cache, countingReader(0));
    EXPECT_EQ(batchSizes, (std::vector<int>{500, 100}));
    EXPECT_EQ(loaded.size(), 100);
    EXPECT_EQ(cache.size(), 100);
}

TEST_F(SpectrumLoaderTest, EmptyOrCachedRequestsReadNothing)
{
    EXPECT_TRUE(loadBandSpectraBlocking({}, &cache, countingReader()).isEmpty());
    cache.insert(QStringLiteral("A"), ramp(0.1), cache.generation());
    const SpectrumMap hit = loadBandSpectraBlocking({QStringLiteral("A")}, &cache, countingReader());
    EXPECT_EQ(hit.value(QStringLiteral("A")), ramp(0.1));
    EXPECT_TRUE(batchSizes.empty());
}

TEST_F(SpectrumLoaderTest, AForgottenSpectrumIsReadAgain)
{
    addTrack(QStringLiteral("A"), "[1,2,3,4,5,6,7,8,9,10]");
    (void)loadBandSpectraBlocking({QStringLiteral("A")}, &cache, countingReader());
    exec("UPDATE tracks SET band_spectrum = '[2,2,2,2,2,2,2,2,2,2]'");
    const quint64 before = cache.generation();
    cache.remove(QStringLiteral("A"));
    EXPECT_GT(cache.generation(), before);
    EXPECT_EQ(loadBandSpectraBlocking({QStringLiteral("A")}, &cache, countingReader())
                  .value(QStringLiteral("A"))[0],
              2.0);
    cache.clear();
    EXPECT_EQ(cache.size(), 0);
}

// A ranking reads spectra off the GUI thread while an analysis completes: the model writes the
// new spectrum and drops the track's entry after the read took the old one. The read returns
// what it read, but the cache never keeps it, so the next load reads the new spectrum; the
// other tracks of the same batch are kept. Emptying the cache meanwhile keeps nothing.
TEST_F(SpectrumLoaderTest, ASpectrumReadBeforeARemovalIsNotKept)
{
    struct Case {
        const char* name;
        bool clearAll;
    };
    for (const Case c : {Case{"the analysed track removed", false}, Case{"all removed", true}}) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM tracks");
        cache.clear();
        addTrack(QStringLiteral("A"), "[1,1,1,1,1,1,1,1,1,1]");
        addTrack(QStringLiteral("B"), "[3,3,3,3,3,3,3,3,3,3]");
        SpectrumBatchReader analysedMeanwhile =
            [this, c, real = poolSpectrumReader(library.sharedPool())](const QStringList& ids) {
                auto rows = real(ids);
                exec("UPDATE tracks SET band_spectrum = '[2,2,2,2,2,2,2,2,2,2]' WHERE id = 'A'");
                if (c.clearAll) {
                    cache.clear();
                } else {
                    cache.remove(QStringLiteral("A"));
                }
                return rows;
            };
        const QSet<QString> ids{QStringLiteral("A"), QStringLiteral("B")};
        const SpectrumMap read = loadBandSpectraBlocking(ids, &cache, analysedMeanwhile);
        EXPECT_EQ(read.value(QStringLiteral("A"))[0], 1.0) << "what the read found";
        EXPECT_FALSE(cache.find(QStringLiteral("A"))) << "the replaced spectrum came back";
        EXPECT_EQ(cache.find(QStringLiteral("B")).has_value(), !c.clearAll);
        EXPECT_EQ(loadBandSpectraBlocking(ids, &cache, countingReader())
                      .value(QStringLiteral("A"))[0],
                  2.0);
        EXPECT_EQ(cache.find(QStringLiteral("A")).value_or(BandSpectrum{})[0], 2.0);
    }
}

TEST_F(SpectrumLoaderTest, ConcurrentBatchesGiveWhatOneBatchAfterAnotherGives)
{
    // Spectra that differ per track, a few unusable ones and a few tracks without one.
    QSet<QString> ids;
    std::string sql;
    for (int i = 0; i < 2300; ++i) {
        const QString id = QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0'));
        ids.insert(id);
        QUELTO_NO_FALSE_RESTRICT(
            std::string spectrum = "[" + QString::number(i).toStdString() + ",2,3,4,5,6,7,8,9,10]";)
        if (i % 97 == 0) {
            spectrum = "[1,2,3]";
        }
        sql += insertSql(id, i % 89 == 0 ? std::nullopt : std::optional(spectrum));
    }
    exec(sql);
    const SpectrumBatchReader pooled = poolSpectrumReader(library.sharedPool());
    ASSERT_GT(pooled.concurrentReads(), 1);

    SpectrumCache sequentialCache;
    const SpectrumBatchReader oneAtATime(
        [&pooled](const QStringList& batch) { return pooled(batch); });
    const SpectrumMap sequential = loadBandSpectraBlocking(ids, &sequentialCache, oneAtATime);
    ASSERT_GT(sequential.size(), 2000);

    // `failing` fails the batch that holds it; every call records its ids and how many calls
    // were under way at once. The first call waits a while for a second one to begin.
    struct Case {
        const char* name;
        QString failing;
    };
    const Case cases[] = {{"every batch read", QString()},
                          {"one batch fails", QStringLiteral("T1234")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mutex mutex;
        std::condition_variable changed;
        int underWay = 0;
        int mostAtOnce = 0;
        QStringList failedIds;
        std::vector<int> sizes;
        const SpectrumBatchReader concurrent(
            [&](const QStringList& batch) -> Result<std::vector<SpectrumRow>> {
                {
                    std::unique_lock lock(mutex);
                    mostAtOnce = std::max(mostAtOnce, ++underWay);
                    sizes.push_back(int(batch.size()));
                    changed.notify_all();
                    changed.wait_for(lock, std::chrono::seconds(5), [&] { return mostAtOnce > 1; });
                }
                Result<std::vector<SpectrumRow>> rows = pooled(batch);
                std::lock_guard lock(mutex);
                --underWay;
                if (batch.contains(c.failing)) {
                    failedIds = batch;
                    return fail(QStringLiteral("database"), 1, QStringLiteral("disk I/O error"));
                }
                return rows;
            },
            pooled.concurrentReads());
        SpectrumCache concurrentCache;
        const SpectrumMap loaded = loadBandSpectraBlocking(ids, &concurrentCache, concurrent);

        EXPECT_GT(mostAtOnce, 1);
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ(sizes, (std::vector<int>{300, 500, 500, 500, 500}));
        SpectrumMap expected = sequential;
        for (const QString& id : failedIds) {
            expected.remove(id);
        }
        EXPECT_EQ(failedIds.contains(c.failing), !c.failing.isEmpty());
        EXPECT_EQ(loaded, expected);
        EXPECT_EQ(concurrentCache.size(), expected.size());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            EXPECT_EQ(concurrentCache.find(it.key()), it.value()) << it.key().toStdString();
        }
    }
}

TEST_F(SpectrumLoaderTest, AsyncLoadRunsOffTheCallingThread)
{
    addTrack(QStringLiteral("A"), "[1,2,3,4,5,6,7,8,9,10]");
    QFuture<SpectrumMap> future =
        loadBandSpectra({QStringLiteral("A")}, &cache, poolSpectrumReader(library.sharedPool()));
    future.waitForFinished();
    EXPECT_EQ(future.result().size(), 1);
}

TEST(StoredSpectrumTest, QuickReadingAgreesWithTheJsonParser)
{
    const char* texts[] = {
        "[0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1.0]",
        " [ 1 ,\n 2, 3,4,5,6,7,8,9,\r\n10 ] ",
        "[-0.5,1e-3,2E+2,0,0.0,-0,3,4,5,6]",
        "[0.12345678901234567,1,2,3,4,5,6,7,8,9]",
        "[01,2,3,4,5,6,7,8,9,10]",
        "[1.,2,3,4,5,6,7,8,9,10]",
        "[+1,2,3,4,5,6,7,8,9,10]",
        "[1,2,3,4,5,6,7,8,9,10,]",
        "[1,2,3,4,5,6,7,8,9]",
        "[1,2,3,4,5,6,7,8,9,10] x",
        "[1,2,3,4,5,6,7,8,9,\"10\"]",
        "[nan,2,3,4,5,6,7,8,9,10]",
        "[1e400,2,3,4,5,6,7,8,9,10]",
        "",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(decodeStoredSpectrum(text, std::strlen(text)),
                  parseBandSpectrum(QString::fromUtf8(text)));
    }
}

TEST(SpectrumCacheTest, CostLimitGrowsWithTheLibraryAndEvictsBeyondIt)
{
    SpectrumCache cache(800);  // ten spectra
    for (int i = 0; i < 12; ++i) {
        cache.insert(QString::number(i), BandSpectrum{}, cache.generation());
    }
    EXPECT_EQ(cache.size(), 10);
    EXPECT_FALSE(cache.find(QStringLiteral("0")));  // least recently used
    cache.reserveFor(50'000);
    EXPECT_EQ(cache.costLimit(), 50'000 * 80);
    cache.reserveFor(10);  // never lowers
    EXPECT_EQ(cache.costLimit(), 50'000 * 80);
    for (int i = 0; i < 3000; ++i) {
        cache.insert(QString::number(i), BandSpectrum{}, cache.generation());
    }
    EXPECT_EQ(cache.size(), 3000);  // no count limit
}

}  // namespace
}  // namespace quelto::labels
