// Tags: free words the user attaches to tracks. Reads answer from the published tag state;
// every write is one transaction followed by a reload of the tags.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "platform/logger.h"
#include "library/library_edit_texts.h"
#include "library/library_queries.h"
#include "library/library_sql.h"
#include "library/library_view_model.h"
#include "library/tag_names.h"
#include "platform/values.h"
#include "storage/sql_helpers.h"

namespace quelto::library {

namespace {

// The column's NOCASE collation matches a stored name that differs only in ASCII case.
constexpr const char* kFindTagSql = "SELECT id FROM tags WHERE name = ? LIMIT 1";
// Reads the names too, because the comparison beyond ASCII is done in code and not by the
// database.
constexpr const char* kAllTagsSql = "SELECT id, name FROM tags";
constexpr const char* kUnlinkTagSql = "DELETE FROM track_tags WHERE tag_id = ?";
constexpr const char* kDeleteTagSql = "DELETE FROM tags WHERE id = ?";
constexpr const char* kUnlinkOneSql = "DELETE FROM track_tags WHERE track_id = ? AND tag_id = ?";

}  // namespace

// Looks in two steps, a direct query by name and then a comparison of case-folded names, and
// inserts a tag when both find nothing. The name is used as given, so the caller has to normalise
// it first, as addTag does. It must run inside the caller's write, since it may insert.
Result<QString> findOrCreateTag(SQLite::Database& db, const QString& name, const QString& now)
{
    SQLite::Statement find(db, kFindTagSql);
    storage::bindValues(find, {name});
    if (find.executeStep()) {
        return QString::fromStdString(find.getColumn(0).getString());
    }
    // A name in another case beyond ASCII ("οδοσ" stored, "οδος" typed): the tags are few, and
    // only a tag that is really new reads them all.
    const QString folded = foldCase(name);
    SQLite::Statement all(db, kAllTagsSql);
    while (all.executeStep()) {
        if (foldCase(storage::text(all.getColumn(1))) == folded) {
            return storage::text(all.getColumn(0));
        }
    }
    // The new tag keeps the spelling that was typed; the folded form serves just for comparing.
    const storage::Tag tag{storage::TagId{newUuid()}, name, now};
    if (auto inserted = tag.insert(db); !inserted) {
        return fail(inserted.error());
    }
    return tag.id.value;
}

// The tags come in the order of m_allTags, because the set of ids has no order of its own. An id
// without a tag in that list is left out, and an unknown track gives an empty list.
std::vector<storage::Tag> LibraryViewModel::tagsForTrack(const QString& trackId) const
{
    const auto found = m_trackTagMap.constFind(trackId);
    if (found == m_trackTagMap.cend() || found->isEmpty()) {
        return {};
    }
    std::vector<storage::Tag> tags;
    for (const storage::Tag& tag : m_allTags) {
        if (found->contains(tag.id.value)) {
            tags.push_back(tag);
        }
    }
    return tags;
}

// Walks the whole map for one tag. For the counts of many tags, tagUseCounts needs a single pass.
qint64 LibraryViewModel::trackCountForTag(const QString& tagId) const
{
    qint64 count = 0;
    for (const QSet<QString>& tagIds : m_trackTagMap) {
        count += tagIds.contains(tagId) ? 1 : 0;
    }
    return count;
}

QCoro::Task<> LibraryViewModel::addTag(QString name, QString trackId)
{
    OperationScope scope(*this);
    const QString normalised = normalisedTagName(name);
    // A name with nothing left after normalising ends quietly, without a write or a reload.
    if (normalised.isEmpty()) {
        co_return;
    }
    const QString now = isoNow();
    // Finding or creating the tag and linking it share one write, so a failure does not leave a
    // new tag without its track.
    auto write = writeDb([normalised, trackId, now](SQLite::Database& db) -> Result<void> {
        const Result<QString> tagId = findOrCreateTag(db, normalised, now);
        if (!tagId) {
            return fail(tagId.error());
        }
        execute(db, sql::kLinkTrackToTag, {trackId, *tagId});
        return {};
    });
    const Result<void> written = co_await write;
    if (!written) {
        Logger::database().logError(texts::kStageTagAdd, written.error());
        co_return;
    }
    co_await reloadTags();
}

QCoro::Task<> LibraryViewModel::deleteTag(QString tagId)
{
    OperationScope scope(*this);
    auto write = writeDb([tagId](SQLite::Database& db) {
        // The links go before the tag, so that at no point does a link name a tag that is gone.
        execute(db, kUnlinkTagSql, {tagId});
        execute(db, kDeleteTagSql, {tagId});
    });
    const Result<void> written = co_await write;
    if (!written) {
        Logger::database().logError(texts::kStageTagDelete, written.error());
        co_return;
    }
    co_await reloadTags();
}

QCoro::Task<> LibraryViewModel::removeTagFromTrack(QString tagId, QString trackId)
{
    OperationScope scope(*this);
    auto write = writeDb([tagId, trackId](SQLite::Database& db) {
        execute(db, kUnlinkOneSql, {trackId, tagId});
        // Has to follow the unlinking: a tag that just lost its last track has no links by then
        // and counts as unused.
        execute(db, sql::kDeleteUnusedTags);
    });
    const Result<void> written = co_await write;
    if (!written) {
        Logger::database().logError(texts::kStageTagRemove, written.error());
        co_return;
    }
    co_await reloadTags();
}

// The result runs parallel to allTags: counts[i] belongs to allTags[i], and an unused tag has 0.
// With the tags a and b, one track tagged a and b and another tagged b, it is 1 and 2.
std::vector<int> tagUseCounts(const std::vector<storage::Tag>& allTags,
                              const QHash<QString, QSet<QString>>& trackTagMap)
{
    // The index spares a search through allTags for each link, so the work grows with the tags
    // plus the links and not with their product.
    QHash<QString, qsizetype> position;  // tag id -> index in allTags
    position.reserve(qsizetype(allTags.size()));
    for (size_t i = 0; i < allTags.size(); ++i) {
        position.insert(allTags[i].id.value, qsizetype(i));
    }
    std::vector<int> counts(allTags.size(), 0);
    for (auto it = trackTagMap.cbegin(); it != trackTagMap.cend(); ++it) {
        for (const QString& tagId : it.value()) {
            const auto found = position.constFind(tagId);
            // A link to a tag that is not in allTags has no slot in the result and is skipped.
            if (found != position.cend()) {
                ++counts[size_t(*found)];
            }
        }
    }
    return counts;
}

}  // namespace quelto::library
