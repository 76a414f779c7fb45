/*
 * Answers the player's blocking file and database requests from whatever library pool is open when
 * the request comes. The members that touch the database ask m_pool() afresh, so opening, closing
 * or switching the library needs no new object here. Without a pool a read gives nothing, a
 * bookmark write is dropped silently and a play count comes back as an error. Resolving a bookmark
 * needs no database and goes straight to the resolver.
 */
#include "playback/playback_library.h"

#include <SQLiteCpp/Statement.h>

#include "import/bookmark_store.h"
#include "storage/database_pool.h"
#include "storage/track_record.h"

namespace quelto::playback {

namespace {

class DatabasePlaybackLibrary final : public PlaybackLibrary {
public:
    explicit DatabasePlaybackLibrary(std::function<std::shared_ptr<storage::DatabasePool>()> pool)
        : m_pool(std::move(pool))
    {
    }

    std::optional<QByteArray> loadBookmark(const QString& trackId) override
    {
        // The local shared_ptr keeps the pool alive until this call returns, even if the library
        // is closed on another thread meanwhile.
        const std::shared_ptr<storage::DatabasePool> pool = m_pool();
        if (!pool) {
            return std::nullopt;
        }
        return storage::Track::loadBookmark(*pool, storage::TrackId{trackId});
    }

    Result<import::ResolveResult, import::BookmarkError> resolve(
        const std::optional<QByteArray>& bookmark, const QString& storedPath) override
    {
        return m_resolver.resolve(bookmark, storedPath);
    }

    void persistRefreshedBookmark(const QString& trackId, const QByteArray& bookmark) override
    {
        const std::shared_ptr<storage::DatabasePool> pool = m_pool();
        if (!pool) {
            return;
        }
        import::BookmarkStore::persistRefreshedBookmark(*pool, trackId, bookmark);
        import::BookmarkStore::clearUnreachableStatus(*pool, trackId);
    }

    Result<void> writePlayCount(const QString& trackId, const QString& playedAt) override
    {
        const std::shared_ptr<storage::DatabasePool> pool = m_pool();
        if (!pool) {
            return fail(QStringLiteral("database"), 0, QStringLiteral("The library is not open."));
        }
        return pool->write([&](SQLite::Database& db) {
            SQLite::Statement update(db, kPlayCountSql);
            // One text fills both time placeholders, so last_played_at and updated_at come out
            // equal; the numbers follow the order of the question marks in kPlayCountSql.
            const std::string time = playedAt.toStdString();
            update.bind(1, time);
            update.bind(2, time);
            update.bind(3, trackId.toStdString());
            update.exec();
        });
    }

private:
    // Called on whichever thread runs a member, so the function given has to bear calls from
    // several threads at once.
    std::function<std::shared_ptr<storage::DatabasePool>()> m_pool;
    import::BookmarkResolver m_resolver;
};

}  // namespace

std::shared_ptr<PlaybackLibrary> makeDatabasePlaybackLibrary(
    std::function<std::shared_ptr<storage::DatabasePool>()> pool)
{
    return std::make_shared<DatabasePlaybackLibrary>(std::move(pool));
}

}  // namespace quelto::playback
