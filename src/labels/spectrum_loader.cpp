#include "labels/spectrum_loader.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <charconv>
#include <string_view>
#include <unordered_map>

#include "labels/reference_curve.h"
#include "labels/spectrum_cache.h"
#include "storage/database_pool.h"

namespace quelto::labels {

namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The ten numbers of a stored spectrum in its usual form, read without building a JSON
// document: "[" then ten JSON numbers separated by "," then "]", white space allowed between.
// None for anything else (the caller then asks the JSON parser, which decides).
std::optional<BandSpectrum> readTenNumbers(const char* p, const char* end)
{
    const auto skipSpace = [&] {
        while (p < end && isJsonSpace(*p)) {
            ++p;
        }
    };
    skipSpace();
    if (p == end || *p++ != '[') {
        return std::nullopt;
    }
    BandSpectrum values{};
    for (std::size_t i = 0; i < kBandCount; ++i) {
        skipSpace();
        // A JSON number: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
        const char* start = p;
        if (p < end && *p == '-') {
            ++p;
        }
        if (p == end || !isDigit(*p)) {
            return std::nullopt;
        }
        if (*p == '0') {
            ++p;
        } else {
            while (p < end && isDigit(*p)) {
                ++p;
            }
        }
        if (p < end && *p == '.') {
            ++p;
            if (p == end || !isDigit(*p)) {
                return std::nullopt;
            }
            while (p < end && isDigit(*p)) {
                ++p;
            }
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < end && (*p == '+' || *p == '-')) {
                ++p;
            }
            if (p == end || !isDigit(*p)) {
                return std::nullopt;
            }
            while (p < end && isDigit(*p)) {
                ++p;
            }
        }
        const auto [stop, error] = std::from_chars(start, p, values[i]);
        if (error != std::errc() || stop != p) {
            return std::nullopt;
        }
        skipSpace();
        if (p == end || *p++ != (i + 1 < kBandCount ? ',' : ']')) {
            return std::nullopt;
        }
    }
    skipSpace();
    if (p != end) {
        return std::nullopt;
    }
    return values;
}

}  // namespace

std::optional<BandSpectrum> decodeStoredSpectrum(const char* text, std::size_t size)
{
    if (std::optional<BandSpectrum> quick = readTenNumbers(text, text + size)) {
        return quick;
    }
    return parseBandSpectrum(QString::fromUtf8(text, qsizetype(size)));
}

std::vector<SpectrumRow> fetchBandSpectra(SQLite::Database& db, const QString& placeholders,
                                          const QStringList& ids)
{
    const QString sql = QStringLiteral("SELECT id, band_spectrum FROM tracks\nWHERE id IN (") +
                        placeholders + QStringLiteral(") AND band_spectrum IS NOT NULL");
    SQLite::Statement statement(db, sql.toStdString());
    // The ids' UTF-8 stays alive until the statement is done, so SQLite need not copy it.
    std::vector<QByteArray> utf8;
    utf8.reserve(static_cast<size_t>(ids.size()));
    int index = 1;
    for (const QString& id : ids) {
        const QByteArray& text = utf8.emplace_back(id.toUtf8());
        statement.bindNoCopy(index++, text.constData());  // text, NUL-terminated
    }
    // A row's id is one of the asked ids byte for byte: the row takes that QString (shared with
    // the caller's) instead of a new copy of the text.
    std::unordered_map<std::string_view, qsizetype> asked;
    asked.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        asked.emplace(std::string_view(utf8[i].constData(), std::size_t(utf8[i].size())),
                      qsizetype(i));
    }
    std::vector<SpectrumRow> rows;
    rows.reserve(static_cast<size_t>(ids.size()));
    while (statement.executeStep()) {
        const SQLite::Column json = statement.getColumn(1);
        if (std::optional<BandSpectrum> spectrum =
                decodeStoredSpectrum(json.getText(), std::size_t(json.getBytes()))) {
            const SQLite::Column id = statement.getColumn(0);
            const auto found = asked.find(std::string_view(id.getText(), std::size_t(id.getBytes())));
            rows.emplace_back(found != asked.end() ? ids[found->second]
                                                   : QString::fromUtf8(id.getText(), id.getBytes()),
                              *spectrum);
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

int poolSpectrumConcurrency() { return std::max(1, storage::DatabasePool::kMaxReaders - 1); }

SpectrumBatchReader poolSpectrumReader(std::shared_ptr<storage::DatabasePool> pool)
{
    return SpectrumBatchReader(
        [pool = std::move(pool)](const QStringList& ids) -> Result<std::vector<SpectrumRow>> {
            if (!pool) {
                return std::vector<SpectrumRow>();
            }
            const QString placeholders = spectrumPlaceholders(ids.size());
            return pool->read(
                [&](SQLite::Database& db) { return fetchBandSpectra(db, placeholders, ids); });
        },
        poolSpectrumConcurrency());
}

namespace {

using BatchRows = Result<std::vector<SpectrumRow>>;

// Every batch's rows, in batch order. A concurrent reader's batches are shared out among
// helper threads and the calling thread, each taking the next unread batch; the calling
// thread also runs any helper that has not started by the time it runs out of batches, so the
// read finishes even when no pool thread is free.
std::vector<std::optional<BatchRows>> readBatches(const std::vector<QStringList>& batches,
                                                  const SpectrumBatchReader& read)
{
    std::vector<std::optional<BatchRows>> rows(batches.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < batches.size(); i = next++) {
            rows[i].emplace(read(batches[i]));
        }
    };
    const std::size_t helpers =
        std::min(batches.size(), std::size_t(read.concurrentReads())) - 1;
    std::vector<QFuture<void>> running;
    running.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        running.push_back(QtConcurrent::run(work));
    }
    work();
    for (QFuture<void>& helper : running) {
        helper.waitForFinished();
    }
    return rows;
}

}  // namespace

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
    // A track whose row changes while the batches are read is removed from the cache meanwhile:
    // what was read of it is returned, but not kept.
    const quint64 readFrom = cache ? cache->generation() : 0;
    std::vector<QStringList> batches;
    batches.reserve(std::size_t((misses.size() + kSpectrumBatchSize - 1) / kSpectrumBatchSize));
    for (qsizetype start = 0; start < misses.size(); start += kSpectrumBatchSize) {
        batches.push_back(misses.mid(start, kSpectrumBatchSize));
    }
    for (const std::optional<BatchRows>& rows : readBatches(batches, read)) {
        if (!*rows) {
            continue;
        }
        for (const SpectrumRow& row : **rows) {
            if (cache) {
                cache->insert(row.first, row.second, readFrom);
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
