#include "labels/spectrum_loader.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QtConcurrent/QtConcurrentRun>
#include <charconv>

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
    std::vector<SpectrumRow> rows;
    rows.reserve(static_cast<size_t>(ids.size()));
    while (statement.executeStep()) {
        const SQLite::Column json = statement.getColumn(1);
        if (std::optional<BandSpectrum> spectrum =
                decodeStoredSpectrum(json.getText(), std::size_t(json.getBytes()))) {
            const SQLite::Column id = statement.getColumn(0);
            rows.emplace_back(QString::fromUtf8(id.getText(), id.getBytes()), *spectrum);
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
