#include "labels/spectrum_loader.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QtConcurrent/QtConcurrentRun>

#include "labels/reference_curve.h"
#include "labels/spectrum_cache.h"
#include "storage/database_pool.h"

namespace quelto::labels {

std::vector<SpectrumRow> fetchBandSpectra(SQLite::Database& db, const QString& placeholders,
                                          const QStringList& ids)
{
    const QString sql = QStringLiteral("SELECT id, band_spectrum FROM tracks\nWHERE id IN (") +
                        placeholders + QStringLiteral(") AND band_spectrum IS NOT NULL");
    SQLite::Statement statement(db, sql.toStdString());
    int index = 1;
    for (const QString& id : ids) {
        statement.bind(index++, id.toStdString());
    }
    std::vector<SpectrumRow> rows;
    while (statement.executeStep()) {
        const QString id = QString::fromStdString(statement.getColumn(0).getString());
        const QString json = QString::fromStdString(statement.getColumn(1).getString());
        if (std::optional<BandSpectrum> spectrum = parseBandSpectrum(json)) {
            rows.emplace_back(id, *spectrum);
        }
    }
    return rows;
}

QString spectrumPlaceholders(qsizetype count)
{
    QString text;
    text.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0) {
            text += u',';
        }
        text += u'?';
    }
    return text;
}

SpectrumBatchReader poolSpectrumReader(std::shared_ptr<storage::DatabasePool> pool)
{
    return [pool = std::move(pool)](const QStringList& ids) -> Result<std::vector<SpectrumRow>> {
        if (!pool) {
            return std::vector<SpectrumRow>();
        }
        const QString placeholders = spectrumPlaceholders(ids.size());
        return pool->read([&](SQLite::Database& db) { return fetchBandSpectra(db, placeholders, ids); });
    };
}

SpectrumMap loadBandSpectraBlocking(const QSet<QString>& ids, SpectrumCache* cache,
                                    const SpectrumBatchReader& read)
{
    SpectrumMap result;
    result.reserve(ids.size());
    QStringList misses;
    for (const QString& id : ids) {
        if (cache) {
            if (std::optional<BandSpectrum> hit = cache->find(id)) {
                result.insert(id, *hit);
                continue;
            }
        }
        misses << id;
    }
    if (misses.isEmpty() || !read) {
        return result;
    }
    for (qsizetype start = 0; start < misses.size(); start += kSpectrumBatchSize) {
        const QStringList batch = misses.mid(start, kSpectrumBatchSize);
        const Result<std::vector<SpectrumRow>> rows = read(batch);
        if (!rows) {
            continue;
        }
        for (const SpectrumRow& row : *rows) {
            if (cache) {
                cache->insert(row.first, row.second);
            }
            result.insert(row.first, row.second);
        }
    }
    return result;
}

QFuture<SpectrumMap> loadBandSpectra(QSet<QString> ids, SpectrumCache* cache,
                                     SpectrumBatchReader read)
{
    return QtConcurrent::run([ids = std::move(ids), cache, read = std::move(read)] {
        return loadBandSpectraBlocking(ids, cache, read);
    });
}

}  // namespace quelto::labels
