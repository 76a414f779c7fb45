// The batch metadata edit: four fields and tags of many tracks at once, in one transaction that
// lands whole or not at all. Id lists are bound in chunks of at most 500 within it.
#include <algorithm>
#include <functional>
#include <optional>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "platform/logger.h"
#include "library/library_edit_texts.h"
#include "library/library_queries.h"
#include "library/library_sql.h"
#include "library/library_texts.h"
#include "library/library_view_model.h"
#include "library/tag_names.h"
#include "platform/values.h"
#include "storage/sql_helpers.h"

namespace quelto::library {

using storage::DbValue;
using storage::Track;

namespace {

// One batch edit, gathered before the write and copied into it. `values` holds one entry for each
// "?" in `assignments`, in the same order, so the two must grow together; a column set to NULL
// adds an assignment but no value. The first pair is the updated_at timestamp, which `applyBatch`
// relies on.
struct BatchEdit {
    QStringList ids;  // distinct, ascending
    QStringList assignments;
    std::vector<DbValue> values;
    QStringList tagsToAdd;
    QStringList tagsToRemove;
    // What the assignments store, for the published entries: each changed field's new value.
    std::vector<std::function<void(Track&)>> stores;
};

// Turns one decision into SQL and its in-memory twin. Keep adds nothing, so the column stays out
// of the UPDATE. A Set whose text `trimmedOrAbsent` reduces to no value still goes through the
// placeholder, and the published entry becomes absent too.
void addTextDecision(BatchEdit& edit, const char* column, std::optional<QString> Track::*field,
                     const BatchFieldDecision<QString>& decision)
{
    using Kind = BatchFieldDecision<QString>::Kind;
    if (decision.kind == Kind::Keep) {
        return;
    }
    const std::optional<QString> value =
        decision.kind == Kind::Set ? trimmedOrAbsent(decision.value) : std::nullopt;
    if (decision.kind == Kind::Clear) {
        edit.assignments << QLatin1String(column) + QStringLiteral(" = NULL");
    } else {
        edit.assignments << QLatin1String(column) + QStringLiteral(" = ?");
        edit.values.push_back(storage::toDbValue(value));
    }
    // Holds copies, because it runs only after the write, when this call has long returned.
    edit.stores.emplace_back([field, value](Track& track) { track.*field = value; });
}

QStringList without(const QStringList& names, const QStringList& excluded)
{
    QStringList kept;
    std::copy_if(names.cbegin(), names.cend(), std::back_inserter(kept),
                 [&](const QString& name) { return !excluded.contains(name); });
    return kept;
}

// The ids of the tags with these names (matched as the column's collation does).
QStringList tagIdsNamed(SQLite::Database& db, const QStringList& names)
{
    QStringList ids;
    storage::forEachIdChunk(names, [&](const QStringList& chunk) {
        SQLite::Statement find(db, "SELECT id FROM tags WHERE name IN (" + storage::placeholders(chunk.size()) + ")");
        storage::bindTexts(find, chunk);
        while (find.executeStep()) {
            ids.append(QString::fromStdString(find.getColumn(0).getString()));
        }
    });
    return ids;
}

// Runs inside the caller's write. The rows are updated first, then tags are linked, then unlinked;
// an error from a tag is returned so that the whole write fails.
Result<void> applyBatch(SQLite::Database& db, const BatchEdit& edit)
{
    // Stops at the open parenthesis; the id markers are added chunk by chunk. Setting the label
    // and clearing the year gives "UPDATE tracks SET updated_at = ?, label = ?, year = NULL WHERE
    // id IN (" with two values bound ahead of the ids.
    const QByteArray update =
        QStringLiteral("UPDATE tracks SET %1 WHERE id IN (").arg(edit.assignments.join(QStringLiteral(", "))).toUtf8();
    executeForIdChunks(db, update.constData(), edit.values, edit.ids);
    // The timestamp put in first by `applyBatchMetadata`; `std::get` throws if anything but text
    // stands there.
    const QString now = std::get<QString>(edit.values.front());
    if (!edit.tagsToAdd.isEmpty()) {
        SQLite::Statement link(db, sql::kLinkTrackToTag);
        for (const QString& name : edit.tagsToAdd) {
            const Result<QString> tagId = findOrCreateTag(db, name, now);
            if (!tagId) {
                return fail(tagId.error());
            }
            for (const QString& id : edit.ids) {
                // One prepared statement serves every pair of tag and track, and SQLite refuses
                // new bindings on a statement that has run until it is reset.
                link.reset();
                storage::bindValues(link, {id, *tagId});
                link.exec();
            }
        }
    }
    if (!edit.tagsToRemove.isEmpty()) {
        const QStringList tagIds = tagIdsNamed(db, edit.tagsToRemove);
        // None of the names exists as a tag, so there is nothing to unlink and no tag can have
        // become unused.
        if (tagIds.isEmpty()) {
            return {};
        }
        // Both lists are chunked, so each pair of chunks gets its own DELETE: 1,200 tracks in
        // chunks of 500, 500 and 200 with two tags make three.
        storage::forEachIdChunk(tagIds, [&](const QStringList& tagChunk) {
            storage::forEachIdChunk(edit.ids, [&](const QStringList& idChunk) {
                SQLite::Statement unlink(db, "DELETE FROM track_tags WHERE track_id IN (" +
                                                 storage::placeholders(idChunk.size()) + ") AND tag_id IN (" +
                                                 storage::placeholders(tagChunk.size()) + ")");
                storage::bindTexts(unlink, idChunk);
                // Parameters count from 1 and the track ids come first: after 200 of them the tag
                // ids start at 201.
                storage::bindTexts(unlink, tagChunk, static_cast<int>(idChunk.size()) + 1);
                unlink.exec();
            });
        });
        // Has to follow the unlinking, since only then can a removed tag have lost its last track.
        execute(db, sql::kDeleteUnusedTags);
    }
    return {};
}

}  // namespace

// Returns the number of distinct ids asked for, or 0 when there were none, nothing was to change
// or the write failed. `stored` is called only after a successful write, before the lists and tags
// are brought up to date.
QCoro::Task<qint64> LibraryViewModel::applyBatchMetadata(QStringList trackIds, BatchFieldDecision<QString> label,
                                                         BatchFieldDecision<QString> genre,
                                                         BatchFieldDecision<qint64> year,
                                                         BatchFieldDecision<QString> mixType, QStringList tagsToAdd,
                                                         QStringList tagsToRemove,
                                                         std::function<void(qint64)> stored)
{
    OperationScope scope(*this);
    BatchEdit edit;
    edit.ids = trackIds;
    edit.ids.sort();
    // `std::unique` drops only neighbouring duplicates, hence the sort: b, a, b becomes a, b and
    // counts as 2.
    edit.ids.erase(std::unique(edit.ids.begin(), edit.ids.end()), edit.ids.end());
    if (edit.ids.isEmpty()) {
        co_return 0;
    }
    const QStringList adding = normalisedTagNames(tagsToAdd);
    const QStringList removing = normalisedTagNames(tagsToRemove);
    // A name in both lists cancels out. Adding A and B while removing B and C links A, unlinks C
    // and leaves B as it is on each track.
    edit.tagsToAdd = without(adding, removing);
    edit.tagsToRemove = without(removing, adding);

    const QString now = isoNow();
    // Must stay the first assignment, with its value first in `values`.
    edit.assignments << QStringLiteral("updated_at = ?");
    edit.values.emplace_back(now);
    addTextDecision(edit, "label", &Track::label, label);
    addTextDecision(edit, "genre", &Track::genre, genre);
    addTextDecision(edit, "mix_type", &Track::mixType, mixType);
    if (year.kind == BatchFieldDecision<qint64>::Kind::Set) {
        edit.assignments << QStringLiteral("year = ?");
        edit.values.emplace_back(year.value);
        edit.stores.emplace_back([value = year.value](Track& track) { track.year = value; });
    } else if (year.kind == BatchFieldDecision<qint64>::Kind::Clear) {
        edit.assignments << QStringLiteral("year = NULL");
        edit.stores.emplace_back([](Track& track) { track.year.reset(); });
    }
    const bool tagChanges = !edit.tagsToAdd.isEmpty() || !edit.tagsToRemove.isEmpty();
    // A single assignment is the timestamp alone. Without tag changes nothing is written, so
    // updated_at does not move; a change of tags alone does move it.
    if (edit.assignments.size() == 1 && !tagChanges) {
        co_return 0;
    }

    auto write = writeDb([edit](SQLite::Database& db) { return applyBatch(db, edit); });
    const Result<void> written = co_await write;
    if (!written) {
        Logger::database().logError(texts::kStageBatchMetadataUpdate, written.error());
        co_return 0;
    }
    const auto updated = static_cast<qint64>(edit.ids.size());
    if (stored) {
        stored(updated);
    }
    // The entries take what was stored, as a read of the rows would give them: 2,800 rows
    // read back took longer than the write.
    patchListedTracks(edit.ids, now, [&edit](Track& track) {
        for (const std::function<void(Track&)>& store : edit.stores) {
            store(track);
        }
    });
    // The stores carry only column values, so tag changes need their own reload.
    if (tagChanges) {
        co_await reloadTags();
    }
    co_return updated;
}

// Reads the given tracks again and swaps their entries in the live and trashed lists. Ids in
// neither list are skipped, so this never reads a track that is not shown.
QCoro::Task<> LibraryViewModel::republishTracks(QStringList trackIds)
{
    OperationScope scope(*this);
    std::vector<storage::TrackId> ids;
    ids.reserve(static_cast<size_t>(trackIds.size()));
    for (const QString& id : trackIds) {
        if (m_tracks->contains(id) || m_trashedTracks->contains(id)) {
            ids.push_back(storage::TrackId{id});
        }
    }
    if (ids.empty()) {
        co_return;
    }
    auto read = readDb([ids](SQLite::Database& db) { return storage::Track::fetchLightByIds(db, ids); });
    const Result<std::vector<storage::Track>> rows = co_await read;
    if (!rows) {
        // The edit is stored; the next full load shows it.
        Logger::database().logError(texts::kStageTracksLoad, rows.error());
        co_return;
    }
    // One change per list: its listeners follow the whole batch in one pass.
    std::vector<storage::Track> live;
    std::vector<storage::Track> trashed;
    for (const storage::Track& row : *rows) {
        (m_tracks->contains(row.id.value) ? live : trashed).push_back(row);
    }
    m_tracks->replaceMany(live);
    m_trashedTracks->replaceMany(trashed);
}

}  // namespace quelto::library
